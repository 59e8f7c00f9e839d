// FileStamps on stat(2), through links: a link pointed elsewhere is a change of the file.
#include "file_stamps.h"

#include <sys/stat.h>

bool FileStamps::Stamp::operator==(const Stamp& other) const {
    // Device and inode tell a file renamed into place from the one it replaced, even with equal
    // size and modification time.
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified && changed == other.changed;
}

FileStamps::Stamp FileStamps::stampOf(const std::string& name) {
    Stamp stamp;
    struct stat st {};
    // Any failed stat gives the default stamp, so a file that stays missing compares equal and is
    // not found again.
    if (stat(name.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

void FileStamps::note(const std::string& name) { stamps_[name] = stampOf(name); }

std::vector<std::string> FileStamps::changed(const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& name : names) {
        const Stamp now = stampOf(name);
        auto it = stamps_.find(name);
        if (it != stamps_.end() && it->second == now) continue;
        // Stored at once, so a later call or a repeat in `names` finds it only after another
        // change.
        stamps_[name] = now;
        found.push_back(name);
    }
    return found;
}
