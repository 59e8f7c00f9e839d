// DesktopUser: the user from the password database; useradd makes one only when "nobody" is
// missing, as a system account without a home or a login shell.
#include "desktop_user.h"

#include "scratch_dir.h"

#include <pwd.h>
#include <unistd.h>

namespace {
// Chooses the account a desktop runs as and adapts commands and files to it. For a caller other
// than root that is the caller, and command() and own() change nothing. For root, two names are
// looked up in turn and the second is created if both are missing; switched_ records this case.
const char kUser[] = "nobody";
const char kMadeUser[] = "demo-test-desktop";
}  // namespace

DesktopUser::DesktopUser() {
    const passwd* entry = nullptr;
    if (geteuid() != 0) {
        entry = getpwuid(geteuid());
    } else {
        switched_ = true;
        entry = getpwnam(kUser);
        if (!entry) entry = getpwnam(kMadeUser);
        if (!entry) {
            ScratchDir outputs;
            const ProgramRun made = runInFolder(outputs, "/", "useradd",
                                                {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kMadeUser});
            // The database decides, not useradd's status, so an account that another process made
            // meanwhile is accepted.
            entry = getpwnam(kMadeUser);
            if (!entry) error_ = std::string("no user ") + kUser + ", and useradd could not make " + kMadeUser + ": " + made.err;
        }
    }
    if (!entry) {
        if (error_.empty()) error_ = "the caller's user is not in the password database";
        return;
    }
    name_ = entry->pw_name;
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
}

std::vector<std::string> DesktopUser::command(const std::vector<std::string>& argv) const {
    if (!switched_) return argv;
    // Changing uid and gid alone would keep root's supplementary groups, so they are cleared as
    // well.
    std::vector<std::string> all{"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                 "--clear-groups", "--"};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

bool DesktopUser::own(const std::string& path) const {
    return !switched_ || chown(path.c_str(), uid_, gid_) == 0;
}
