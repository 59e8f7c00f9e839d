// The folder check: each of the demo's files (core/demo_assets.h, the one list) read by the
// reader the demo reads it with, the folder's other files matched to the demo's names, and
// the result written as text or JSON.
#include "folder_check.h"

#include "command_line.h"
#include "demo_assets.h"
#include "json_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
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

void warn(FileCheck& f, const std::string& finding) {
    f.findings.push_back(finding);
    if (f.standing == FileStanding::Fine) f.standing = FileStanding::Warning;
}

// Edits (insert, delete, replace a character) from one name to the other, letters compared
// without case.
size_t nameDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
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
    size_t bestDistance = 4;
    for (const char* file : demoDataFiles) {
        const size_t d = nameDistance(name, file);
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
    std::set<std::string> others;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") others.insert(name);
    }
    closedir(listing);

    for (const char* name : demoDataFiles) {
        if (progress) progress(name);
        FileCheck f;
        f.file = name;
        f.kind = "file";
        f.present = exists(dir + "/" + name);
        others.erase(name);
        if (!f.present) warn(f, "missing");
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
        check.files.push_back(std::move(f));
    }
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

std::string checkText(const FolderCheck& check) {
    if (!check.error.empty()) return "";
    std::string text;
    for (const FileCheck& f : check.files) {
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
        if (f.kind == "unused") o += ", \"nearest\": " + (f.nearest.empty() ? std::string("null") : jsonString(f.nearest));
        o += "}";
    }
    return o + "]}\n";
}

int checkStatus(const FolderCheck& check) {
    if (!check.error.empty() || check.errors > 0) return kFailure;
    return check.warnings > 0 ? kFaultyFile : kSuccess;
}
