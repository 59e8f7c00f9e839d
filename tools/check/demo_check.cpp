// demo-check: checks a data folder the way the demo will load it and says, one line a file,
// what the demo will make of each of its files and which files in the folder it never reads.
//
//   demo-check [--json] [DIR]
//
// DIR defaults to the working folder, where the demo reads its files. Status 0 when the demo
// will run as the maker meant, 3 when something shows otherwise (warnings), 1 when a file will
// stop the demo or the folder cannot be read, 2 on a bad command line. The release scripts run
// it before they pack a folder and stop on 1.
#include "command_line.h"
#include "folder_check.h"

#include <cstdio>
#include <string>

namespace {

const char* kProgram = "demo-check";

const char* usage =
    "usage: demo-check [--json] [DIR]\n"
    "  Checks the data folder DIR (default: the working folder) the way the demo will load it:\n"
    "  one line for each of the demo's files (present or missing and what the demo shows\n"
    "  instead; pictures decoded, their size, format and damage, and whether one will stop the\n"
    "  demo; models with the faults its reader repairs; the music's format, links and length),\n"
    "  and one for each file in the folder that the demo never reads, with the name nearest to it.\n"
    "  --json  one JSON document on standard output instead\n"
    "  Status: 0 the demo runs as meant, 3 warnings, 1 a file will stop the demo (or the folder\n"
    "  cannot be read), 2 a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    std::string dir = ".";
    CLI::App app("", kProgram);
    setUpCommand(app, usage);
    app.add_flag("--json", json);
    app.add_option("DIR", dir);
    int status = kSuccess;
    if (endsAtParse(parseCommandLine(app, argc, argv), status)) return status;

    const FolderCheck check = checkFolder(dir, [](const std::string& file) {
        progress(file.empty() ? "" : "checking " + file);
    });
    progress("");
    if (!check.error.empty()) fail(kProgram, check.error);
    std::fputs((json ? checkJson(check) : checkText(check)).c_str(), stdout);
    return checkStatus(check);
}
