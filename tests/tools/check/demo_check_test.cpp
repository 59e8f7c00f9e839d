// demo-check run as a maker runs it: on the build's own data folder, which is as meant, and on
// copies of it with one file changed each, for the line that file gets and the status.
#include "audio_test_support.h"
#include "demo_process.h"
#include "ogg_encoder.h"
#include "scratch_dir.h"
#include "small_file_system.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The generated data folder (buildDir() is set by the test environment, so asked each time).
std::string dataDir() { return buildDir() + "/data"; }

// The folder to check is given only through args, so one helper serves the intact folder, a broken
// copy, a path with nothing there and an unknown option.
ProgramRun runCheck(const ScratchDir& scratch, const std::vector<std::string>& args) {
    return runInFolder(scratch, scratch.dir(), buildDir() + "/demo-check", args);
}

// The line of `out` that begins with "<file>: ", or "" when there is none.
std::string lineOf(const std::string& out, const std::string& file) {
    // Gives the first match. The two extra characters compared are the ": " after the name, which
    // stops one file name from matching a longer one that begins with it. A line shorter than that
    // is compared whole and simply differs, so it needs no length check.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, file.size() + 2, file + ": ") == 0) return line;
    // An empty result fails the callers' comparisons, so a file that got no line at all shows up
    // as a failure.
    return "";
}

// A copy of the generated data folder, to break one file of.
struct DataCopy {
    // Must stay above dir: members are initialised in the order they are declared, and dir's
    // initialiser calls scratch.path().
    ScratchDir scratch;
    std::string dir = scratch.path("data");
    DataCopy() {
        std::error_code error;
        // With no copy options this makes the target folder and copies the files directly in it,
        // but not subfolders. The error_code form reports a failure through the check below
        // instead of throwing, and that check is an EXPECT because ASSERT cannot be used in a
        // constructor.
        std::filesystem::copy(dataDir(), dir, error);
        EXPECT_FALSE(error) << error.message();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// Keeps the first `keep` bytes, so headers stay intact when `keep` reaches past them and the
// damage lies at the end.
void cutShort(const std::string& path, size_t keep) {
    std::vector<uint8_t> bytes = readBytes(path);
    // Without this, resize() would pad a shorter file with zeros rather than cut it. A failed
    // ASSERT leaves only this function: the failure is recorded, but the calling test goes on.
    ASSERT_GT(bytes.size(), keep);
    bytes.resize(keep);
    ASSERT_TRUE(writeBytes(path, bytes));
}

}  // namespace

TEST(DemoCheck, TheGeneratedFolderRunsAsMeant) {
    ScratchDir scratch;
    const ProgramRun run = runCheck(scratch, {dataDir()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // The markers are searched for with both colons, as they stand after a file's name, so the
    // bare word elsewhere in a line does not count.
    EXPECT_EQ(run.out.find(": warning:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(": error:"), std::string::npos) << run.out;
    // One line for each of the demo's 17 files and the count.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 18) << run.out;
    // The whole line is compared here, not just its beginning. The song is 93.0 s and the demo
    // 90.0 s, so its last 3.0 s are cut off, and that alone is no warning.
    EXPECT_EQ(lineOf(run.out, "long.ogg"), "long.ogg: Ogg Vorbis, 44100 Hz, stereo, 93.0 s; cut off at the demo's end, 90.0 s");
    // The room the main scene stands in is a room, and no fault.
    EXPECT_NE(lineOf(run.out, "okube.ebr").find("closed, a room (every face points inward, seen from inside)"),
              std::string::npos);
}

TEST(DemoCheck, EachBrokenFileGetsItsLineAndStatus) {
    // One row of the table. `change` takes the copy as const because it alters files on disk, not
    // the object. In these rows status 0 goes with a plain line, 3 with a warning and 1 with an
    // error.
    struct Case {
        const char* what;
        std::function<void(const DataCopy&)> change;
        const char* file;
        const char* line;  // how the file's line begins
        int status;
    };
    const Case cases[] = {
        {"a PNG under a JPEG's name ends the demo",
         [](const DataCopy& d) { std::filesystem::copy_file(d.path("red.png"), d.path("tvshop.jpg"),
                                                            std::filesystem::copy_options::overwrite_existing); },
         "tvshop.jpg",
         "tvshop.jpg: error: not a JPEG the demo can decode: the demo ends at start-up with status 1, after "
         "\"tvshop.jpg: JPEG file cannot be decoded:\" and libjpeg's \"Not a JPEG file: starts with 0x89 0x50\"",
         1},
        {"a JPEG cut short is drawn as far as it goes", [](const DataCopy& d) { cutShort(d.path("current2.jpg"), 20000); },
         "current2.jpg",
         "current2.jpg: warning: damaged: the demo draws what it decodes and says \"current2.jpg: JPEG file damaged; "
         "decoded as far as it goes:\" and libjpeg's \"Premature end of JPEG file\"",
         3},
        {"a JPEG wider than any texture is refused",
         [](const DataCopy& d) {
             // One channel, so 20000 * 8 bytes of a single grey. The width lies between 16384 and
             // 32768 and rounds up to the latter, over the limit; 8 is a power of two already and
             // stays.
             ASSERT_TRUE(writeBytes(d.path("blue.jpg"), encodeJpeg(20000, 8, 1, std::vector<uint8_t>(20000 * 8, 99))));
         },
         "blue.jpg",
         "blue.jpg: warning: picture 20000 x 8 refused: its sides round up to 32768 x 8, above 16384, the largest "
         "texture side: the demo draws what it covers plain white",
         3},
        {"a PNG cut short is not loaded", [](const DataCopy& d) { cutShort(d.path("red.png"), 300); }, "red.png",
         "red.png: warning: not loaded (\"libpng error: Read Error: file ends early\"): what it covers is drawn "
         "plain white",
         3},
        {"a missing model", [](const DataCopy& d) { std::filesystem::remove(d.path("hisphere.ebr")); },
         "hisphere.ebr",
         "hisphere.ebr: warning: missing: the model is not drawn; the demo shows \"Error: .ebr file not found\"", 3},
        {"a model cut short",
         [](const DataCopy& d) { cutShort(d.path("ledd.ebr"), 100); }, "ledd.ebr",
         "ledd.ebr: warning: the demo draws the parts it can read and says \"ledd.ebr: malformed .ebr file: file "
         "ends in part 0",
         3},
        {"a room in the knot's place is still a room, no fault",
         [](const DataCopy& d) { std::filesystem::copy_file(d.path("okube.ebr"), d.path("b2.ebr"),
                                                            std::filesystem::copy_options::overwrite_existing); },
         "b2.ebr",
         "b2.ebr: model, 1 part(s), 24 vertices, 12 triangles, closed, a room (every face points inward, seen from "
         "inside), radius",
         0},
        {"a 48 kHz 5-channel song of 60 s",
         [](const DataCopy& d) {
             // 60 * 48000 is 2,880,000 frames, which at 48000 Hz gives the 60.0 s in the expected
             // line, 30 s short of the demo's end.
             ASSERT_TRUE(writeOgg(d.path("long.ogg"), testTune(60 * 48000, 5, 48000), 5, 48000));
         },
         "long.ogg",
         "long.ogg: warning: 60.0 s long, shorter than the demo's 90.0 s: silence after it; Ogg Vorbis, 48000 Hz, "
         "5 channels, 60.0 s; resampled to 44100 Hz; mixed down to stereo",
         3},
        {"a chained song whose second link is mono",
         [](const DataCopy& d) {
             // The first link is 2 * 22050 stereo frames, 2.0 s, which is where the expected line
             // says the music ends. The second is one second of mono at the same rate, so only the
             // channel count changes.
             const std::string first = d.path("first.ogg"), second = d.path("second.ogg");
             ASSERT_TRUE(encodeOggVorbis(first.c_str(), testTune(2 * 22050, 2, 22050).data(), 2 * 22050, 2, 22050));
             // Links of a chained Ogg file need different serial numbers, hence the + 1.
             ASSERT_TRUE(encodeOggVorbis(second.c_str(), testTune(22050, 1, 22050).data(), 22050, 1, 22050, 0.5f,
                                         kOggSerial + 1));
             // Chaining in Ogg is plain concatenation: the second file's bytes follow the first's
             // with nothing between.
             std::vector<uint8_t> chained = readBytes(first), tail = readBytes(second);
             chained.insert(chained.end(), tail.begin(), tail.end());
             ASSERT_TRUE(writeBytes(d.path("long.ogg"), chained));
             // The two parts were only building material. Left behind, they would be extra files
             // the demo never reads, and the copy would differ in more than long.ogg.
             std::filesystem::remove(first);
             std::filesystem::remove(second);
         },
         "long.ogg",
         "long.ogg: warning: chained: its last 1 of 2 links are not heard, the music ends at 2.0 s, where a link of "
         "another rate or channel count begins",
         3},
        {"tvshop.jpeg beside a missing tvshop.jpg",
         [](const DataCopy& d) { std::filesystem::rename(d.path("tvshop.jpg"), d.path("tvshop.jpeg")); },
         "tvshop.jpeg", "tvshop.jpeg: warning: the demo never reads it; the nearest of its names is tvshop.jpg", 3},
        {"a folder in the music's place",
         [](const DataCopy& d) {
             // The song has to go first, as create_directory() cannot replace a file of that name.
             std::filesystem::remove(d.path("long.ogg"));
             std::filesystem::create_directory(d.path("long.ogg"));
         },
         "long.ogg",
         "long.ogg: warning: cannot be read (is a folder): the demo runs in silence; it shows \"BASS error, file not "
         "found?\"",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so one case's damage cannot reach the next. An ASSERT
        // failing inside `change` ends only that lambda; the check below still runs on whatever
        // the copy then holds.
        DataCopy copy;
        c.change(copy);
        const ProgramRun run = runCheck(copy.scratch, {copy.dir});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::string line = lineOf(run.out, c.file);
        // Compares only as many characters as the expected beginning has, so the rest of the line
        // may vary. A line that is missing or too short differs and fails.
        EXPECT_EQ(line.compare(0, std::string(c.line).size(), c.line), 0) << line;
    }
}

TEST(DemoCheck, TheMissingFileNamesItsSlipAndJsonTellsTheSame) {
    DataCopy copy;
    // One rename gives two findings: the old name is missing, and the new one is a file the demo
    // never reads.
    std::filesystem::rename(copy.path("tvshop.jpg"), copy.path("tvshop.jpeg"));
    const ProgramRun text = runCheck(copy.scratch, {copy.dir});
    EXPECT_EQ(lineOf(text.out, "tvshop.jpg"),
              "tvshop.jpg: warning: missing: what it covers is drawn plain white; the demo shows \"Unable to load JPG "
              "File!\" (tvshop.jpeg is there: a slip in the name?)");

    const ProgramRun json = runCheck(copy.scratch, {"--json", copy.dir});
    EXPECT_EQ(json.status, 3);
    // Written beside the data folder, not into it, so it never becomes one more file to check.
    ASSERT_TRUE(writeText(copy.scratch.path("check.json"), json.out));
    // Python's own parser reads the output, so it must be valid JSON and not merely contain the
    // right words. If parsing fails, read.out lacks the expected text and the traceback is shown
    // from read.err.
    const ProgramRun read = runInFolder(
        copy.scratch, copy.scratch.dir(), "/usr/bin/python3",
        {"-c",
         "import json, sys\n"
         "d = json.load(open(sys.argv[1]))\n"
         "bad = [(f['file'], f['kind'], f['present'], f['standing'], f.get('nearest')) for f in d['files']\n"
         "       if f['standing'] != 'fine']\n"
         "print(d['status'], d['warnings'], d['errors'], len(d['files']), bad)\n",
         copy.scratch.path("check.json")});
    // Status 3, two warnings, no errors, and 18 entries: the demo's 17 files, the missing one
    // included, plus tvshop.jpeg. The first None means that the missing file's entry has no
    // nearest name; only the stray file carries one.
    EXPECT_EQ(read.out,
              "3 2 0 18 [('tvshop.jpg', 'JPEG', False, 'warning', None), "
              "('tvshop.jpeg', 'unused', True, 'warning', 'tvshop.jpg')]\n")
        << read.err;
}

TEST(DemoCheck, AFolderThatCannotBeReadIsOneLineAndStatus1) {
    ScratchDir scratch;
    const ProgramRun run = runCheck(scratch, {scratch.path("nowhere")});
    // Status 1 also stands for a file that ends the demo, so the message and the empty output are
    // what tell this case apart. A wrong option gets its own status, 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "demo-check: " + scratch.path("nowhere") + ": cannot read the folder: No such file or directory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(runCheck(scratch, {"--bogus"}).status, 2);
}
