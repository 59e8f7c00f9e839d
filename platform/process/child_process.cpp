// ChildProcess: fork, then only system calls in the child; a close-on-exec pipe tells the
// parent whether the exec happened, and if not, why.
#include "child_process.h"

#include "monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with chosen descriptors, environment, folder and process group, then follows it
// until it has been waited for. The constructor looks the program up and builds its argument and
// environment arrays before the fork, then blocks until the child has either become the program or
// reported a failure. From then on pid_ is the shared state: reap() sets it to -1 once there is
// nothing left to wait for, and the other calls test it before they signal or wait. Destroying the
// object kills a child that is still running.
extern char** environ;

namespace {

// What the child sends back when it cannot become the program.
struct StartFailure {
    int step;  // kEnterFolder or kExec
    int error;
};
constexpr int kEnterFolder = 1;
constexpr int kExec = 2;

// The caller's environment with the setup's changes, as "NAME=value" strings.
std::vector<std::string> childEnvironment(const ChildProcess::Setup& setup) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool unset = std::find(setup.unsetEnv.begin(), setup.unsetEnv.end(), name) != setup.unsetEnv.end();
        // A name in setEnv is dropped here so that the entry added below is its only one. A name
        // in both unsetEnv and setEnv therefore ends up set.
        if (!unset && !setup.setEnv.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : setup.setEnv) env.push_back(name + "=" + value);
    return env;
}

// Marks every descriptor from `first` on close-on-exec.
void closeOnExecFrom(int first) {
    // The flag marks the descriptors instead of closing them, so the child can still use its
    // copies and the report pipe until the exec.
    if (close_range(static_cast<unsigned>(first), ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Kernels before 5.11: one by one, up to a bound that keeps this quick.
    const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = first; fd < limit; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

[[noreturn]] void failInChild(int report, int step) {
    // errno is saved before write() can change it.
    const StartFailure failure{step, errno};
    ssize_t written = write(report, &failure, sizeof failure);
    (void)written;
    // _exit, not exit: the child holds copies of the parent's stdio buffers and exit handlers,
    // which must not run a second time.
    _exit(step == kExec ? 127 : 126);
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far before taking over the other's; without the
        // self-check, a self-assignment would close the one it should keep.
        reset();
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor FileDescriptor::forReading(const std::string& path) {
    return FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

FileDescriptor FileDescriptor::forWriting(const std::string& path, bool append) {
    const int mode = append ? O_APPEND : O_TRUNC;
    return FileDescriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644));
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string ChildProcess::findOnPath(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound includes dirs.size() so that a trailing colon still counts as an empty entry: for
    // "/bin:" start becomes 5, the size, and the last round looks in the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        // Folders can pass the X_OK test too, hence the check for a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Setup& setup) {
    const std::string name = argv.empty() ? "" : argv[0];
    std::string program = findOnPath(name);
    if (program.empty()) {
        error_ = (name.empty() ? std::string("no program") : name) + " not found on PATH";
        return;
    }
    // A relative path names the program from the caller's folder, not the child's.
    if (program[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (here) program = std::string(here) + "/" + program;
        std::free(here);
    }
    std::vector<char*> args;
    // These pointers borrow the strings of argv and env, which must stay unchanged until the fork.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> env = childEnvironment(setup);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // Where the child's descriptors come from, and a number above all of them and the ones
    // it gets, to move them through so that none overwrites another.
    FileDescriptor quiet(open("/dev/null", O_RDWR | O_CLOEXEC));
    std::vector<std::pair<int, int>> places;  // (child's number, source)
    for (int fd = 0; fd <= 2; ++fd)
        if (!setup.descriptors.count(fd)) places.emplace_back(fd, quiet.get());
    for (const auto& [target, source] : setup.descriptors) places.emplace_back(target, source);
    int above = 3;
    // With 0 and 1 taken from descriptor 5 and 2 from descriptor 7, above becomes 8: copies made
    // from 8 up collide with no source and no target.
    for (const auto& [target, source] : places) above = std::max({above, target + 1, source + 1});

    int report[2];
    if (!quiet.ok() || pipe2(report, O_CLOEXEC) != 0) {
        error_ = "cannot start " + name + ": " + std::strerror(errno);
        return;
    }
    FileDescriptor reportIn(report[0]), reportOut(report[1]);
    std::vector<int> moved(places.size(), -1);  // made here: the child allocates nothing
    // setsid() also makes the child a group leader, so in both cases the group's number is the
    // child's pid.
    ownGroup_ = setup.ownProcessGroup || setup.newSession;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        if (setup.newSession) setsid();
        else if (setup.ownProcessGroup) setpgid(0, 0);
        if (setup.parentDeathSignal) {
            prctl(PR_SET_PDEATHSIG, setup.parentDeathSignal);
            // The death signal covers only a parent that ends after the prctl; a changed parent
            // pid shows that it ended before.
            if (getppid() != parent) _exit(127);
        }
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        // Ignored signals and the blocked mask would survive the exec, so both are reset.
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);

        const int reportFd = fcntl(reportOut.get(), F_DUPFD_CLOEXEC, above);
        for (size_t i = 0; i < places.size(); ++i) moved[i] = fcntl(places[i].second, F_DUPFD_CLOEXEC, above);
        closeOnExecFrom(0);
        // dup2 leaves close-on-exec clear on the target, so after the marking above just these
        // numbers stay open in the program.
        for (size_t i = 0; i < places.size(); ++i)
            if (moved[i] < 0 || dup2(moved[i], places[i].first) < 0) failInChild(reportFd, kExec);
        if (!setup.workDir.empty() && chdir(setup.workDir.c_str()) != 0) failInChild(reportFd, kEnterFolder);
        execve(program.c_str(), args.data(), envp.data());
        failInChild(reportFd, kExec);
    }
    reportOut.reset();  // the child holds the only write end: the exec closes it
    if (pid_ < 0) {
        error_ = "cannot start " + name + ": " + std::strerror(errno);
        return;
    }
    // The pipe closes at the exec; a message on it means the child never got there.
    StartFailure failure{};
    ssize_t n;
    do {
        n = read(reportIn.get(), &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    reportIn.reset();
    if (n == static_cast<ssize_t>(sizeof failure)) {
        // Collects the child, which exits right after its report, so that no zombie remains.
        reap(true);
        error_ = failure.step == kEnterFolder
                     ? "cannot enter " + setup.workDir + ": " + std::strerror(failure.error)
                     : "cannot start " + name + ": " + std::strerror(failure.error);
        return;
    }
    started_ = true;
}

ChildProcess::~ChildProcess() { killNow(); }

void ChildProcess::killNow() {
    if (pid_ <= 0) return;
    // A negative pid addresses the whole group. Both kills come before the reap, after which the
    // number may belong to another process.
    if (ownGroup_) kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    reap(true);
}

bool ChildProcess::reap(bool block) {
    int st = 0;
    rusage usage{};
    pid_t r;
    do {
        r = wait4(pid_, &st, block ? 0 : WNOHANG, &usage);
    } while (r < 0 && errno == EINTR);
    // Only the non-blocking call returns 0: the child is still running.
    if (r == 0) return false;
    if (r == pid_) {
        // An exit code of 3 is stored as 3, an end by SIGKILL (9) as -9.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
        cpuSeconds_ = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec * 1e-6;
        peakKilobytes_ = usage.ru_maxrss;
    }
    pid_ = -1;  // ended, or not ours to wait for (ECHILD)
    return true;
}

// Negative seconds wait without limit; 0 checks once. Otherwise it polls every 5 ms, so it can
// return slightly after the deadline.
bool ChildProcess::wait(double seconds) {
    if (pid_ <= 0) return true;
    if (seconds < 0) return reap(true);
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
        if (reap(false)) return true;
        if (monotonicSeconds() >= deadline) return false;
        usleep(5000);
    }
}

void ChildProcess::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

// The signal goes to the child alone; its group is killed only if the child outlasts the given
// seconds.
void ChildProcess::stop(int sig, double seconds) {
    if (pid_ <= 0) return;
    kill(pid_, sig);
    if (!wait(seconds)) killNow();
}
