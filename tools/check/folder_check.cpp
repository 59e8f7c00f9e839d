// The folder check: each of the demo's files (core/demo_assets.h, the one list) read by the
// reader the demo reads it with, the folder's other files matched to the demo's names, and
// the result written as text or JSON.
#include "folder_check.h"

#include "command_line.h"
#include "demo_assets.h"
#include "ebr_info.h"
#include "jpeg_reader.h"
#include "json_text.h"
#include "music_decoder.h"
#include "music_player.h"
#include "picture_limits.h"
#include "png_bind.h"
#include "regular_file.h"
#include "texture.h"
#include "timeline.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace {

// Whether `path` names anything at all, a broken link included: a present file the demo cannot
// read is told as such, not as missing.
bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A finding that leaves the demo running otherwise than meant; one that stops it.
void warn(FileCheck& f, const std::string& finding) {
    // Each finding is kept, in the order found, but the standing only rises: a file already marked
    // Error stays so when a warning follows.
    f.findings.push_back(finding);
    if (f.standing == FileStanding::Fine) f.standing = FileStanding::Warning;
}

void stop(FileCheck& f, const std::string& finding) {
    f.findings.push_back(finding);
    f.standing = FileStanding::Error;
}

std::string inQuotes(const std::string& message) { return "\"" + message + "\""; }

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// The kinds of the demo's files, by the list they are in and, for a picture, by the name as
// the demo chooses its reader.
bool isModel(const char* name) {
    for (const DemoMeshSlot& slot : demoMeshSlots)
        if (std::strcmp(slot.file, name) == 0) return true;
    return false;
}

// The picture test comes last because it takes any name: whatever is neither the music nor a model
// is a JPEG unless isPngPath says otherwise. The words returned here are compared again in
// withoutIt, checkFolder and checkJson, so a change to one must be made in all of them.
std::string kindOf(const char* name) {
    if (std::strcmp(name, musicFile) == 0) return "music";
    if (isModel(name)) return "model";
    return isPngPath(name) ? "PNG" : "JPEG";
}

// What the demo does without the file, as docs/data-folder.md tells it.
std::string withoutIt(const std::string& kind) {
    if (kind == "model") return "the model is not drawn; the demo shows " + inQuotes("Error: .ebr file not found");
    if (kind == "JPEG") return "what it covers is drawn plain white; the demo shows " + inQuotes("Unable to load JPG File!");
    if (kind == "PNG") return "what it covers is drawn plain white";
    return "the demo runs in silence; it shows " + inQuotes("BASS error, file not found?");
}

// Goes from the worst case to the mildest: a file that cannot be examined or is refused outright
// gets one finding and no description, while one with faults is still measured and described.
// Nothing here stops the demo, so a model ends as Fine or Warning.
void checkModel(FileCheck& f, const std::string& path) {
    const EbrFileInfo info = examineEbrFile(path);
    // Matched on the exact wording of examineEbrFile's error; if that text changes there, such a
    // file falls through to the general "cannot be read" finding below.
    if (info.error == "not an .ebr file") {
        warn(f, "not an .ebr file: its first part asks for more than the file holds, so the demo draws nothing of it");
        return;
    }
    if (!info.error.empty()) {
        warn(f, "cannot be read (" + info.error + "): " + withoutIt(f.kind));
        return;
    }
    if (!info.report.refused.empty()) {
        warn(f, "the demo refuses it unread and draws nothing: " + inQuotes(info.report.refused));
        return;
    }
    // Quotes the first fault and passes the number of the others: with 3 faults listed and
    // moreFaults at 2, that is 3 - 1 + 2 = 4. The list is not empty here, so front() is valid and
    // the count cannot be negative.
    if (!info.report.faults.empty())
        warn(f, "the demo draws the parts it can read and says " +
                    inQuotes(malformedLine(f.file, info.report.faults.front(),
                                         static_cast<long>(info.report.faults.size()) - 1 + info.report.moreFaults)));
    for (const std::string& fault : info.modelFaults) warn(f, fault);
    if (info.triangles == 0) warn(f, "no triangles: nothing of it is drawn");
    char what[200];
    std::snprintf(what, sizeof what, "model, %zu part(s), %ld vertices, %ld triangles, ", info.parts.size(),
                  info.bounds.vertices, info.triangles);
    f.what = what;
    // The count of triangles is tested first, so that a model without faces is not called open or
    // closed; a room is named only when no edge is open.
    f.what += info.triangles == 0        ? "no faces"
              : info.openEdgesOfAll != 0 ? "open"
              : info.room                ? "closed, a room (every face points inward, seen from inside)"
                                         : "closed";
    if (info.bounds.vertices > 0) {
        std::snprintf(what, sizeof what, ", radius %g about its origin", static_cast<double>(info.bounds.radius));
        f.what += what;
    }
}

// A picture's sides as the upload rounds them up to powers of two: a note when they change.
void noteRescale(FileCheck& f, int64_t width, int64_t height) {
    // A picture of 300 x 256 gives 512 x 256 and so a note; one of 512 x 256 gives none. It is a
    // note and not a finding, so the file's standing does not change.
    const int64_t w = roundUpToPowerOfTwo(width), h = roundUpToPowerOfTwo(height);
    if (w != width || h != height)
        f.notes.push_back("rescaled to " + std::to_string(w) + " x " + std::to_string(h) +
                          " when uploaded (powers of two), a little blurred");
}

// Three outcomes: refused (a warning), not decodable (an error, the only one this check gives to a
// single file) and decoded, perhaps with damage. The description and the rescaling note are
// written only for a decoded picture.
void checkJpeg(FileCheck& f, const std::string& path) {
    Image image;
    std::string error;
    JpegFacts facts;
    const bool ok = checkJpegFile(path.c_str(), &image, textureLimits(), error, facts);
    // Only the facts are reported, so the pixels are let go before the texts are made.
    image.clear();
    // Must come before the plain failure below: ok is false in both cases, and a refused picture
    // would otherwise be reported as one that ends the demo.
    if (!ok && facts.refused) {
        warn(f, error + ": the demo draws what it covers plain white");
        return;
    }
    if (!ok) {
        stop(f, "not a JPEG the demo can decode: the demo ends at start-up with status 1, after " +
                    inQuotes(f.file + ": JPEG file cannot be decoded:") + " and libjpeg's " + inQuotes(error));
        return;
    }
    if (facts.warnings > 0)
        warn(f, "damaged: the demo draws what it decodes and says " +
                    inQuotes(f.file + ": JPEG file damaged; decoded as far as it goes:") + " and libjpeg's " +
                    inQuotes(facts.firstWarning) +
                    (facts.warnings > 1 ? " (" + std::to_string(facts.warnings) + " warnings in all)" : ""));
    f.what = "JPEG " + std::to_string(facts.width) + " x " + std::to_string(facts.height) + ", " +
             (facts.components == 1 ? "greyscale" : facts.components == 4 ? "CMYK" : "colour") + ", " +
             (facts.progressive ? "progressive" : "baseline");
    noteRescale(f, facts.width, facts.height);
}

const char* pngColour(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
    case PNG_COLOR_TYPE_PALETTE: return "palette";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGB with alpha";
    default: return "unknown colour type";
    }
}

void checkPng(FileCheck& f, const std::string& path) {
    PngImage image;
    PngFacts facts;
    const bool ok = checkPngFile(path.c_str(), &image, textureLimits(), facts);
    // Taken before the result is looked at, so that libpng's warnings are listed even for a
    // picture that then fails to load, ahead of the finding that says so.
    for (const std::string& warning : facts.warnings) warn(f, "libpng warns " + inQuotes(warning));
    if (!ok) {
        warn(f, "not loaded (" + inQuotes("libpng error: " + facts.error) + "): " + withoutIt(f.kind));
        return;
    }
    f.what = "PNG " + std::to_string(facts.width) + " x " + std::to_string(facts.height) + ", " +
             std::to_string(facts.depth) + "-bit " + pngColour(facts.colorType) +
             (facts.interlaced ? ", interlaced" : "");
    // Goes by the channels of the decoded image, not by the colour type in the file, which is what
    // the description above names.
    if (image.channels == 4) f.notes.push_back("its alpha is loaded but nothing is drawn transparent");
    noteRescale(f, facts.width, facts.height);
}

void checkMusic(FileCheck& f, const std::string& path) {
    MusicDecoder music(path.c_str());
    if (!music.ok()) {
        warn(f, "not Ogg Vorbis of 1 to 8 channels at up to 384 kHz: " + withoutIt(f.kind));
        return;
    }
    const int rate = music.rate(), channels = music.channels();
    // Frames are samples per channel, so the channel count does not enter: 441000 frames at 44100
    // Hz are 10.0 s.
    const double length = static_cast<double>(music.frames()) / rate;
    f.what = "Ogg Vorbis, " + std::to_string(rate) + " Hz, " +
             (channels == 1 ? std::string("mono") : channels == 2 ? "stereo" : std::to_string(channels) + " channels") +
             ", " + seconds(length);
    if (music.linksCut() > 0)
        warn(f, "chained: its last " + std::to_string(music.linksCut()) + " of " + std::to_string(music.links()) +
                    " links are not heard, the music ends at " + seconds(length) +
                    ", where a link of another rate or channel count begins");
    // Decoded as far as the demo plays it: damage ends the music where it is met.
    const int64_t heard = std::min<int64_t>(music.frames(), static_cast<int64_t>(timelineSeconds * rate));
    std::vector<int16_t> piece(4096 * static_cast<size_t>(channels));
    int64_t decoded = 0;
    // The limit is tested before each read, so the last piece may run past it: with heard at 10000
    // and full pieces, decoded goes 4096, 8192, 12288 and the loop ends. A read of 0 ends it
    // early, which leaves decoded below heard. The samples themselves are overwritten piece by
    // piece; only their number matters.
    for (size_t got; decoded < heard && (got = music.read(piece.data(), 4096, channels)) > 0;)
        decoded += static_cast<int64_t>(got);
    // Damage and shortness exclude each other: music that breaks off is reported by where it
    // stops, and its full length is compared with the demo's only when all of it could be decoded.
    if (decoded < heard)
        warn(f, "damaged at " + seconds(static_cast<double>(decoded) / rate) + ": the music stops there");
    else if (length < timelineSeconds)
        warn(f, seconds(length) + " long, shorter than the demo's " + seconds(timelineSeconds) +
                    ": silence after it");
    if (music.holes() > 0) warn(f, std::to_string(music.holes()) + " gap(s) in its data, skipped");
    if (rate != musicOutputRate) f.notes.push_back("resampled to " + std::to_string(musicOutputRate) + " Hz");
    if (channels == 1) f.notes.push_back("sounds on both sides");
    if (channels > 2) f.notes.push_back("mixed down to stereo");
    if (length > timelineSeconds) f.notes.push_back("cut off at the demo's end, " + seconds(timelineSeconds));
}

// Edits (insert, delete, replace a character) from one name to the other, letters compared
// without case.
size_t nameDistance(const std::string& a, const std::string& b) {
    // Levenshtein distance kept in a single row: after pass i, row[j] is the distance from the
    // first i characters of a to the first j of b. The starting row is that from an empty name, j
    // insertions. "cat" to "Cart" gives 1: the case of the C costs nothing, the r is one
    // insertion.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The casts matter for bytes above 127, such as those of UTF-8 names: tolower is
            // undefined for negative values other than EOF.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            // row[j] still holds the value of the pass before, which the next column needs as its
            // diagonal; it must be saved before it is overwritten.
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

// The demo's file whose name is nearest to `name`, when near enough to be a slip (at most 3
// edits, and fewer than half the name), else "".
std::string nearestDemoFile(const std::string& name) {
    std::string best;
    // One more than the 3 edits allowed, since the test below is strict. That also means that of
    // two equally near names the first in demoDataFiles is kept.
    size_t bestDistance = 4;
    for (const char* file : demoDataFiles) {
        const size_t d = nameDistance(name, file);
        // For a name of 6 characters 2 edits pass (4 < 6) and 3 do not (6 < 6 fails), so very
        // short names are not matched to something unrelated.
        if (d < bestDistance && 2 * d < name.size()) {
            best = file;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

FolderCheck checkFolder(const std::string& dir, const std::function<void(const std::string&)>& progress) {
    FolderCheck check;
    check.folder = dir;
    DIR* listing = opendir(dir.c_str());
    if (!listing) {
        check.error = dir + ": cannot read the folder: " + std::strerror(errno);
        return check;
    }
    // A sorted set, so the unused files are reported in the same order whatever order readdir
    // gives, and a name can be struck out directly. Subfolders are taken in like files.
    std::set<std::string> others;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") others.insert(name);
    }
    closedir(listing);

    // The demo's own files come first, in the order of their list, each with an entry even when
    // missing. The second loop relies on this: it looks among these entries for the missing file
    // that a misspelt name was meant to be.
    for (const char* name : demoDataFiles) {
        if (progress) progress(name);
        FileCheck f;
        f.file = name;
        f.kind = kindOf(name);
        const std::string path = dir + "/" + name;
        f.present = exists(path);
        // Struck out by exact name. A file that differs only in case stays among the others and is
        // later matched to this name at distance 0.
        others.erase(name);
        const std::string refusal = f.present ? regularFileRefusal(path.c_str()) : "";
        // The order matters: the readers are tried only on a file that is there and that
        // regularFileRefusal has nothing against. A broken link counts as present and so is not
        // called missing.
        if (!f.present) warn(f, "missing: " + withoutIt(f.kind));
        else if (!refusal.empty()) warn(f, "cannot be read (" + refusal + "): " + withoutIt(f.kind));
        else if (f.kind == "model") checkModel(f, path);
        else if (f.kind == "JPEG") checkJpeg(f, path);
        else if (f.kind == "PNG") checkPng(f, path);
        else checkMusic(f, path);
        check.files.push_back(std::move(f));
    }
    if (progress) progress("");
    for (const std::string& name : others) {
        FileCheck f;
        f.file = name;
        f.kind = "unused";
        f.present = true;
        f.nearest = nearestDemoFile(name);
        warn(f, f.nearest.empty() ? "the demo never reads it"
                                  : "the demo never reads it; the nearest of its names is " + f.nearest);
        // A missing file of that name says where its slip of a name lies.
        for (FileCheck& missing : check.files)
            if (missing.file == f.nearest && !missing.present)
                missing.findings.front() += " (" + name + " is there: a slip in the name?)";
        check.files.push_back(std::move(f));
    }
    // Counts files, not findings: a file with three warnings adds 1, and one with an error is not
    // counted among the warnings too. It runs last, when every standing is settled, and takes in
    // the unused files.
    for (const FileCheck& f : check.files) {
        check.warnings += f.standing == FileStanding::Warning;
        check.errors += f.standing == FileStanding::Error;
    }
    return check;
}

namespace {

const char* standingWord(FileStanding s) {
    return s == FileStanding::Error ? "error" : s == FileStanding::Warning ? "warning" : "fine";
}

}  // namespace

// A folder that could not be read gives no text at all; its reason is in check.error, which the
// caller has to report.
std::string checkText(const FolderCheck& check) {
    if (!check.error.empty()) return "";
    std::string text;
    for (const FileCheck& f : check.files) {
        // Findings go before the description and the notes, so the reason for a "warning" or
        // "error" follows that word directly, as in "name: warning: finding; description; note". A
        // file that is fine has no standing word.
        std::vector<std::string> parts = f.findings;
        if (!f.what.empty()) parts.push_back(f.what);
        parts.insert(parts.end(), f.notes.begin(), f.notes.end());
        text += f.file + ": ";
        if (f.standing != FileStanding::Fine) text += std::string(standingWord(f.standing)) + ": ";
        for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
        text += "\n";
    }
    text += check.folder + ": " + std::to_string(check.errors) + " error(s), " + std::to_string(check.warnings) +
            " warning(s)" +
            (check.errors ? ": the demo will stop" : check.warnings ? ": the demo runs, but not as meant"
                                                                    : ": the demo runs as meant") +
            "\n";
    return text;
}

namespace {

std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + jsonString(items[i]);
    return out + "]";
}

}  // namespace

// The status in the document comes from checkStatus, the same function that gives the program's
// exit status, so the two agree. For an unreadable folder the object ends after the error, without
// counts or a list of files.
std::string checkJson(const FolderCheck& check) {
    std::string o = "{\"folder\": " + jsonString(check.folder) + ", \"status\": " + std::to_string(checkStatus(check));
    if (!check.error.empty()) return o + ", \"error\": " + jsonString(check.error) + "}\n";
    o += ", \"errors\": " + std::to_string(check.errors) + ", \"warnings\": " + std::to_string(check.warnings) +
         ",\n \"files\": [";
    for (size_t i = 0; i < check.files.size(); ++i) {
        const FileCheck& f = check.files[i];
        o += (i ? ",\n  " : "\n  ");
        o += "{\"file\": " + jsonString(f.file) + ", \"kind\": " + jsonString(f.kind) +
             ", \"present\": " + (f.present ? "true" : "false") + ", \"standing\": \"" + standingWord(f.standing) +
             "\", \"what\": " + jsonString(f.what) + ", \"notes\": " + jsonList(f.notes) +
             ", \"findings\": " + jsonList(f.findings);
        // The key is there only for unused files, and is null when no name was near enough, so a
        // reader can tell "no match" from "does not apply".
        if (f.kind == "unused") o += ", \"nearest\": " + (f.nearest.empty() ? std::string("null") : jsonString(f.nearest));
        o += "}";
    }
    return o + "]}\n";
}

// Errors outrank warnings, and an unreadable folder counts as a failure though its counts are both
// 0. A single file that the demo never reads is enough for kFaultyFile, since it is a warning;
// notes alone leave kSuccess.
int checkStatus(const FolderCheck& check) {
    if (!check.error.empty() || check.errors > 0) return kFailure;
    return check.warnings > 0 ? kFaultyFile : kSuccess;
}
