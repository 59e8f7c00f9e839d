// The install as a user gets it: `cmake --install` into a scratch root (DESTDIR) under a prefix
// with a space in it, the installed command run by its path from an unrelated folder under its
// own X server; the Debian package, packed by CPack, listed by dpkg-deb, checked by lintian; and
// a maker's package of their own files under another name, installed beside it.
#include "demo_process.h"
#include "makers_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string kPackage = PACKAGE_NAME;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

struct CommandRun {
    int status = -1;     // the exit status; -1 when the program could not run or was killed
    std::string output;  // standard output and error together
};

// Runs a program found on PATH with extra environment variables, in `workDir` when one is
// given, and waits for it.
CommandRun runCommand(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                      const std::string& workDir = "") {
    ScratchDir scratch;
    const std::string outputPath = scratch.path("output");
    FileDescriptor output = FileDescriptor::forWriting(outputPath);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, output.get()}, {2, output.get()}};
    setup.setEnv = env;
    setup.workDir = workDir;
    ChildProcess child(args, setup);
    CommandRun run;
    if (child.wait() && child.status() >= 0) run.status = child.status();
    if (!child.started()) run.output = child.error() + "\n";
    const std::vector<uint8_t> bytes = readBytes(outputPath);
    run.output.append(bytes.begin(), bytes.end());
    return run;
}

// `cmake --install` of this build into a scratch root, as DESTDIR stages a package.
struct InstalledTree {
    ScratchDir root;
    const std::string prefix = "/opt/ring pulse";  // a space in every installed path
    // The one component everything installs as; a plain install would overwrite the user's
    // list of installed files in the build folder.
    CommandRun install = runCommand({CMAKE_PROGRAM, "--install", buildDir(), "--prefix", prefix,
                                     "--component", kPackage},
                                    {{"DESTDIR", root.dir()}});
    std::string path(const std::string& relative) const { return root.dir() + prefix + "/" + relative; }
};

// The parts of the installed tree that desktops, `man` and the command itself rely on.
TEST(Install, PutsEachPartWhereItIsLookedFor) {
    InstalledTree tree;
    ASSERT_EQ(tree.install.status, 0) << tree.install.output;
    std::vector<std::string> expected = {
        "bin/" + kPackage,
        "libexec/" + kPackage + "/demo",
        "share/applications/" + kPackage + ".desktop",
        "share/doc/" + kPackage + "/copyright",
        "share/doc/" + kPackage + "/data-folder.md",
        "share/doc/" + kPackage + "/ebr-format.md",
    };
    for (const std::string& command : split(INSTALLED_COMMANDS, ','))
        for (const std::string& file : {"bin/" + command, "share/man/man1/" + command + ".1.gz"})
            expected.push_back(file);
    for (const std::string& file : split(INSTALLED_DATA_FILES, ','))
        expected.push_back("share/" + kPackage + "/" + file);
    for (const char* size : {"32x32", "48x48", "64x64", "128x128", "256x256"})
        expected.push_back(std::string("share/icons/hicolor/") + size + "/apps/" + kPackage + ".png");
    for (const std::string& file : expected) EXPECT_TRUE(fs::is_regular_file(tree.path(file))) << file;
    // Each man page points makers to the documents installed beside the copyright.
    for (const std::string& command : split(INSTALLED_COMMANDS, ',')) {
        const CommandRun page = runCommand({"zcat", tree.path("share/man/man1/" + command + ".1.gz")});
        EXPECT_NE(page.output.find("data-folder.md"), std::string::npos) << command;
        EXPECT_NE(page.output.find("ebr-format.md"), std::string::npos) << command;
    }
    EXPECT_GE(split(INSTALLED_DATA_FILES, ',').size(), 17u);

    const std::vector<uint8_t> entry = readBytes(tree.path("share/applications/" + kPackage + ".desktop"));
    const std::string text(entry.begin(), entry.end());
    EXPECT_NE(text.find("\nExec=" + kPackage + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=" + kPackage + "\n"), std::string::npos) << text;
}

// The screen `seconds` after the demo's window showed; then Escape, and the demo's end. Empty,
// with a test failure, when it did not start, show its window or end.
std::vector<uint8_t> screenThenEscape(DemoProcess& demo, double seconds) {
    WindowInfo w;
    if (!demo.started() || !demo.findWindow("Demo", 20.0, &w)) {
        ADD_FAILURE() << "no window: " << demo.err();
        return {};
    }
    const double shown = demo.secondsSinceStart();
    while (demo.secondsSinceStart() < shown + seconds) usleep(50000);
    int width = 0, height = 0;
    std::vector<uint8_t> screen = demo.screenshot(&width, &height);
    demo.key("Escape", true, true);
    if (!demo.waitExit(10.0)) {
        ADD_FAILURE() << "still running after Escape";
        return {};
    }
    return screen;
}

enum class Start { ByPath, ThroughSymlink };

class InstalledDemo : public ::testing::TestWithParam<Start> {};

// Started from an empty folder, the installed command finds the data beside itself (also when
// reached through a link elsewhere), shows the intro and ends cleanly on Escape.
TEST_P(InstalledDemo, FindsItsDataFromAnyFolderAndEndsCleanlyOnEscape) {
    InstalledTree tree;
    ASSERT_EQ(tree.install.status, 0) << tree.install.output;
    ScratchDir elsewhere;
    std::string command = tree.path("bin/" + kPackage);
    if (GetParam() == Start::ThroughSymlink) {
        const std::string link = elsewhere.path("start demo");
        ASSERT_EQ(symlink(command.c_str(), link.c_str()), 0);
        command = link;
    }

    DemoProcess demo(command, elsewhere.dir(), {{"DEMO_STATS", "1"}});
    const std::vector<uint8_t> screen = screenThenEscape(demo, 3.0);
    ASSERT_FALSE(screen.empty());

    EXPECT_EQ(demo.status(), 0);
    // Every missing or unreadable data file would be a message here.
    EXPECT_EQ(demo.err(), "");
    EXPECT_NE(demo.out().find("frames: intro "), std::string::npos) << demo.out();
    // The textured knot and the stars light part of the screen; without data it stays black.
    const long lit = std::count_if(screen.begin(), screen.end(), [](uint8_t v) { return v > 40; });
    EXPECT_GT(lit, static_cast<long>(screen.size() / 50)) << "the intro looks empty";
    // The demo writes nothing into the folder it was started from.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.dir()), fs::directory_iterator()),
              GetParam() == Start::ThroughSymlink ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, InstalledDemo, ::testing::Values(Start::ByPath, Start::ThroughSymlink),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return info.param == Start::ByPath ? "ByPath" : "ThroughSymlink";
                         });

// A tree without its data folder: one line naming the folder it looked for, status 1.
TEST(InstalledDemo, WithoutItsDataSaysWhereItLooked) {
    InstalledTree tree;
    ASSERT_EQ(tree.install.status, 0) << tree.install.output;
    fs::remove_all(tree.path("share/" + kPackage));
    const CommandRun run = runCommand({tree.path("bin/" + kPackage)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kPackage + ": cannot enter the data folder " +
                              tree.path("bin/../share/" + kPackage) + ": No such file or directory\n");
}

// --help and --version answer without starting anything (here there is nothing it could start),
// and the demo takes no other argument.
TEST(InstalledDemo, AnswersHelpAndVersionAndRefusesOtherArguments) {
    InstalledTree tree;
    ASSERT_EQ(tree.install.status, 0) << tree.install.output;
    fs::remove_all(tree.path("share/" + kPackage));
    fs::remove_all(tree.path("libexec/" + kPackage));
    const std::string command = tree.path("bin/" + kPackage);
    struct Case {
        const char* arg;
        int status;
        std::string output;  // its start, on one line
    } cases[] = {
        {"--help", 0, "usage: " + kPackage + " [--aa | --no-aa] [--window] [--help | --version]: "},
        {"--version", 0, kPackage + " " PACKAGE_VERSION "\n"},
        {"--fullscreen", 2, kPackage + ": unknown option --fullscreen: the demo takes --aa, --no-aa and --window"},
        {"fullscreen", 2, kPackage + ": unknown argument fullscreen: the demo takes --aa, --no-aa and --window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const CommandRun run = runCommand({command, c.arg});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
}

// The installed frame tool started in a folder without the demo's files draws the installed
// demo, the same picture as the build's tool in the build's data folder, and says where it
// read (the folder's own path, resolved); the build's tool in such a folder keeps to it, and so
// finds nothing to draw.
TEST(InstalledTools, ReadTheInstalledDataWhereTheWorkingFolderHasNone) {
    InstalledTree tree;
    ASSERT_EQ(tree.install.status, 0) << tree.install.output;
    ScratchDir elsewhere, built, fromBuildTree;
    const CommandRun installed = runCommand({tree.path("bin/demo-frames"), "--out", ".", "41.2"}, {}, elsewhere.dir());
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(installed.output, "demo-frames: no long.ogg here; reading the installed data in " +
                                    fs::canonical(tree.path("share/" + kPackage)).string() +
                                    " (--data names another folder)\n");
    const CommandRun reference = runCommand({buildDir() + "/demo-frames", "--out", built.dir(), "41.2"}, {},
                                            buildDir() + "/data");
    ASSERT_EQ(reference.status, 0) << reference.output;
    EXPECT_EQ(readBytes(elsewhere.path("frame_41.2.png")), readBytes(built.path("frame_41.2.png")));

    const CommandRun plain = runCommand({buildDir() + "/demo-frames", "--out", ".", "41.2"}, {}, fromBuildTree.dir());
    EXPECT_EQ(plain.output.find("installed data"), std::string::npos) << plain.output;
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.output.find("demo-frames: no demo data in "), std::string::npos) << plain.output;
}

// This build's .deb, packed by CPack into `folder`; empty, with a test failure, when it fails.
std::string packThisBuild(const std::string& folder) {
    const CommandRun pack = runCommand({CPACK_PROGRAM, "-G", "DEB", "-B", folder, "--config",
                                        buildDir() + "/CPackConfig.cmake"});
    EXPECT_EQ(pack.status, 0) << pack.output;
    std::vector<std::string> debs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".deb") debs.push_back(entry.path().string());
    EXPECT_EQ(debs.size(), 1u) << pack.output;
    return debs.size() == 1 ? debs[0] : "";
}

// lintian on a package: nothing it counts as an error. Its warnings are printed for the log.
void expectLintianClean(const std::string& deb) {
    const CommandRun lint = runCommand({"lintian", "--tag-display-limit", "0", deb});
    std::cout << "lintian:\n" << lint.output;
    EXPECT_EQ(lint.status, 0) << lint.output;
    for (const std::string& line : split(lint.output, '\n'))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

// The paths a package holds, as dpkg-deb lists them ("./usr/bin/..."), folders left out.
std::set<std::string> filesOf(const std::string& deb) {
    const CommandRun contents = runCommand({"dpkg-deb", "--contents", deb});
    EXPECT_EQ(contents.status, 0) << contents.output;
    std::set<std::string> files;
    for (const std::string& line : split(contents.output, '\n')) {
        const size_t at = line.find(" ./");
        if (line[0] != 'd' && at != std::string::npos) files.insert(line.substr(at + 1));
    }
    return files;
}

// The .deb as a friend would get it: the files in their places, dependencies found from the
// programs, and nothing lintian counts as an error.
TEST(Package, HoldsTheProgramsDataDesktopEntryAndManPagesAndPassesLintian) {
    ScratchDir scratch;
    const std::string deb = packThisBuild(scratch.dir());
    ASSERT_NE(deb, "");

    const CommandRun contents = runCommand({"dpkg-deb", "--contents", deb});
    ASSERT_EQ(contents.status, 0) << contents.output;
    std::vector<std::string> expected = {
        "./usr/libexec/" + kPackage + "/demo",
        "./usr/share/applications/" + kPackage + ".desktop",
        "./usr/share/icons/hicolor/48x48/apps/" + kPackage + ".png",
        "./usr/share/doc/" + kPackage + "/copyright",
        "./usr/share/doc/" + kPackage + "/changelog.gz",
        "./usr/share/doc/" + kPackage + "/data-folder.md",
        "./usr/share/doc/" + kPackage + "/ebr-format.md",
    };
    for (const std::string& command : split(INSTALLED_COMMANDS, ',')) {
        expected.push_back("./usr/bin/" + command);
        expected.push_back("./usr/share/man/man1/" + command + ".1.gz");
    }
    for (const std::string& file : split(INSTALLED_DATA_FILES, ','))
        expected.push_back("./usr/share/" + kPackage + "/" + file);
    for (const std::string& file : expected)
        EXPECT_NE(contents.output.find(" " + file + "\n"), std::string::npos) << file;

    const CommandRun fields = runCommand({"dpkg-deb", "--field", deb, "Package", "Version", "Depends", "Suggests"});
    ASSERT_EQ(fields.status, 0) << fields.output;
    EXPECT_NE(fields.output.find("Package: " + kPackage + "\n"), std::string::npos) << fields.output;
    EXPECT_NE(fields.output.find("Version: " PACKAGE_VERSION "\n"), std::string::npos) << fields.output;
    // What only the frame and capture tools use is offered, not required.
    EXPECT_NE(fields.output.find("Suggests: xvfb, ffmpeg\n"), std::string::npos) << fields.output;
    // Worked out from the programs: the libraries they load, and nothing only a build needs.
    std::vector<std::string> depends;  // the package names, alternatives included
    const size_t line = fields.output.find("Depends: ");
    ASSERT_NE(line, std::string::npos) << fields.output;
    std::string list = fields.output.substr(line + 9);
    list = list.substr(0, list.find('\n'));
    std::replace(list.begin(), list.end(), '|', ',');
    for (const std::string& item : split(list, ','))
        depends.push_back(split(item, ' ').at(0));
    auto has = [&](const std::string& name) { return std::count(depends.begin(), depends.end(), name) > 0; };
    for (const char* library : {"libc6", "libsdl2-2.0-0", "libvorbisfile3", "libjpeg62-turbo", "libpng16-16", "libgl1"})
        EXPECT_TRUE(has(library)) << library << " in " << list;
    for (const std::string& name : depends) {
        EXPECT_EQ(name.find("-dev"), std::string::npos) << name;
        for (const char* buildOnly : {"cmake", "gcc", "g++", "libgtest", "xvfb", "pkg-config", "clang"})
            EXPECT_NE(name, buildOnly);
    }

    expectLintianClean(deb);
}

// A maker's release under a name of its own (scripts/package.sh --data DIR --name mydemo
// --maintainer ...): the maker's files under that name, the maker as its maintainer,
// lintian-clean, sharing no file with ringpulse's package so that both install into one root,
// and its command shows the maker's picture.
TEST(Package, UnderAMakersNameInstallsBesideRingpulseAndShowsTheMakersFiles) {
    MakersFolder makers;
    makers.paintRed("tvshop.jpg");
    ScratchDir scratch, root;
    const ProgramRun made = runInFolder(scratch, std::getenv("DEMO_SOURCE_DIR"), "bash",
                                        {"scripts/package.sh", "--data", makers.dir(), "--name", "mydemo",
                                         "--maintainer", "Ann Maker <ann@example.org>"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<std::string> lines = split(made.out, '\n');
    const std::string deb = lines.empty() ? "" : lines.back();  // the path, printed last
    ASSERT_EQ(fs::path(deb).filename().string().rfind("mydemo_" PACKAGE_VERSION "_", 0), 0u) << made.out;
    expectLintianClean(deb);

    const std::set<std::string> mine = filesOf(deb);
    for (const char* file : {"./usr/bin/mydemo", "./usr/libexec/mydemo/demo", "./usr/share/mydemo/tvshop.jpg",
                                    "./usr/share/applications/mydemo.desktop",
                                    "./usr/share/icons/hicolor/48x48/apps/mydemo.png",
                                    "./usr/share/man/man1/mydemo.1.gz", "./usr/share/doc/mydemo/copyright"})
        EXPECT_EQ(mine.count(file), 1u) << file;
    // The demo alone: the makers' tools come with ringpulse.
    EXPECT_EQ(mine.count("./usr/bin/demo-frames"), 0u);
    const std::string ringpulseDeb = packThisBuild(scratch.dir());
    ASSERT_NE(ringpulseDeb, "");
    for (const std::string& file : filesOf(ringpulseDeb)) EXPECT_EQ(mine.count(file), 0u) << "both hold " << file;
    for (const std::string& package : {ringpulseDeb, deb})
        ASSERT_EQ(runCommand({"dpkg-deb", "--extract", package, root.dir()}).status, 0) << package;
    EXPECT_EQ(readBytes(root.path("usr/share/mydemo/tvshop.jpg")), readBytes(makers.path("tvshop.jpg")));
    EXPECT_EQ(runCommand({"dpkg-deb", "--field", deb, "Maintainer"}).output, "Ann Maker <ann@example.org>\n");
    const CommandRun changelog = runCommand({"zcat", root.path("usr/share/doc/mydemo/changelog.gz")});
    EXPECT_NE(changelog.output.find("\n -- Ann Maker <ann@example.org>  "), std::string::npos) << changelog.output;
    const std::string entry = readText(root.path("usr/share/applications/mydemo.desktop"));
    for (const char* line : {"\nName=Mydemo\n", "\nExec=mydemo\n", "\nIcon=mydemo\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << entry;
    const CommandRun page = runCommand({"zcat", root.path("usr/share/man/man1/mydemo.1.gz")});
    EXPECT_EQ(page.output.find("ringpulse"), std::string::npos) << page.output;

    ScratchDir elsewhere;
    DemoProcess demo(root.path("usr/bin/mydemo"), elsewhere.dir());
    const std::vector<uint8_t> screen = screenThenEscape(demo, kRedBoxSeconds);
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(demo.status(), 0);
    EXPECT_EQ(demo.err(), "");
    EXPECT_GT(redShare(screen), kRedBoxShare) << "the maker's red picture is not on the screen";
}

}  // namespace
