// What the demo will make of a data folder, file by file: each of the demo's files read by the
// demo's own readers and told as a maker needs it (what it is, what the demo shows instead of
// a missing or broken one, what will stop the demo), and the files in the folder that the demo
// never reads, each with the demo's name nearest to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How a file stands: the demo shows it as the maker meant, shows it otherwise or not at all
// (a warning), or stops at it (an error).
enum class FileStanding { Fine, Warning, Error };

struct FileCheck {
    std::string file;  // its name in the folder
    // "model", "JPEG", "PNG", "music" (by the name, as the demo chooses its reader), or
    // "unused" for a file the demo never reads.
    std::string kind;
    bool present = false;
    FileStanding standing = FileStanding::Fine;
    std::string what;                   // what it holds, when it could be read: "JPEG 512 x 512, colour"
    std::vector<std::string> notes;     // how the demo takes it, nothing wrong: "rescaled to 1024 x 512"
    std::vector<std::string> findings;  // each warning or error, with what the demo then does
    std::string nearest;                // for an unused file, the demo's file its name is nearest to
};

struct FolderCheck {
    std::string folder;
    std::string error;              // the folder cannot be read: then there are no files
    std::vector<FileCheck> files;   // the demo's files in load order, then the unused ones by name
    int warnings = 0, errors = 0;   // files of each standing
};

// Checks the folder `dir` as the demo, started there, would load it. `progress` is told the
// file being read (for a status line); it may be empty.
FolderCheck checkFolder(const std::string& dir, const std::function<void(const std::string&)>& progress = {});

// The check as text, one line a file and a closing count, and as one JSON document.
std::string checkText(const FolderCheck& check);
std::string checkJson(const FolderCheck& check);

// Exit statuses of demo-check beside the tools' own: 0 every file as meant, kFaultyFile (3)
// warnings only, kFailure (1) a file that will stop the demo or a folder that cannot be read.
int checkStatus(const FolderCheck& check);
