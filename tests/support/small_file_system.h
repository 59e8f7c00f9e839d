// A file system nearly full, for tests of what tools do when a disk fills up under them: a
// small tmpfs mounted on a scratch folder for the object's lifetime, mostly taken by a filler
// file. Mounting needs root (CAP_SYS_ADMIN); without it the object says why, for a skip.
#pragma once

#include "scratch_dir.h"

#include <string>

class SmallFileSystem {
public:
    // A tmpfs of `bytes` with a filler file that leaves `freeBytes` of it free (whole pages).
    SmallFileSystem(long bytes, long freeBytes);
    // Unmounts it (lazily, should a program still hold a file there) before the folder goes.
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool ok() const { return mounted_ && why_.empty(); }
    // Why it is not there (mount refused, filler not written); empty when ok().
    const std::string& why() const { return why_; }
    // The mounted folder, and a name in it.
    const std::string& dir() const { return folder_.dir(); }
    std::string path(const std::string& name) const { return folder_.path(name); }
    // The filler's name in the folder, to be left out when looking for what a tool wrote.
    static const char* filler() { return "filler"; }

private:
    ScratchDir folder_;
    bool mounted_ = false;
    std::string why_;
};
