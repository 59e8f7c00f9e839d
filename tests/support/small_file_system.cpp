// SmallFileSystem: mount(2) and umount2(2) on a ScratchDir, the filler written in one go.
#include "small_file_system.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <vector>

SmallFileSystem::SmallFileSystem(long bytes, long freeBytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder_.dir().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("cannot mount a tmpfs (root is needed): ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    // The filler takes the difference: 1048576 bytes with 65536 to stay free writes 983040.
    // freeBytes must not exceed bytes, as a negative difference would become a huge size.
    if (!writeBytes(path(filler()), std::vector<uint8_t>(static_cast<size_t>(bytes - freeBytes), 0)))
        why_ = "cannot write the filler file";
}

SmallFileSystem::~SmallFileSystem() {
    // mounted_ decides here, not ok(): a mount whose filler failed must be undone too.
    if (mounted_) umount2(folder_.dir().c_str(), MNT_DETACH);
}
