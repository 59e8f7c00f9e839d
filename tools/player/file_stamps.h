// How each file of the demo's set looked when the player last loaded it (which file, its size,
// its times), to find the files saved since then when the file watch lost track of them (its
// queue overflowed while many other files were written).
#pragma once

#include <map>
#include <string>
#include <vector>

class FileStamps {
public:
    // Notes how the file `name` looks now; a missing file is a look too.
    void note(const std::string& name);
    // Those of `names` that look otherwise now than when last noted (or were never noted),
    // each noted anew.
    std::vector<std::string> changed(const std::vector<std::string>& names);

private:
    struct Stamp {
        bool exists = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Stamp& other) const;
    };
    static Stamp stampOf(const std::string& name);
    std::map<std::string, Stamp> stamps_;
};
