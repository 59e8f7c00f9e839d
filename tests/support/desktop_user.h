// The user a test's desktop runs as. A compositor such as sway refuses to run as root, and
// tests run as root on CI: there the desktop, its clients and the programs under test run as an
// unprivileged user ("nobody", or one made for the tests when the machine has none), switched to
// by setpriv; run by anyone else, everything runs as the caller.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class DesktopUser {
public:
    DesktopUser();  // finds (or makes) the user; ok() false, with error(), when it cannot
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    // Whether programs are switched to another user than the caller.
    bool switched() const { return switched_; }

    // `argv` as a command that runs it as this user (setpriv in front when switched).
    std::vector<std::string> command(const std::vector<std::string>& argv) const;
    // Hands `path` (made by the caller) to this user; true when it is theirs.
    bool own(const std::string& path) const;

private:
    std::string name_, error_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool switched_ = false;
};
