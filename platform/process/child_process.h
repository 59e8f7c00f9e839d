// Another program run as a child process: its descriptors, folder, environment and process group
// set as asked, and its end waited for, signalled or forced. Everything the child needs is made
// before the fork, so a parent with threads is safe; the exec's own failure reaches the parent.
// For the tools and the tests; the demo starts no program.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// An open descriptor owned by the object (closed with it); -1 when the open failed.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // `path` read-only.
    static FileDescriptor forReading(const std::string& path);
    // `path` for writing, made when missing: emptied first, or written at its end with `append`
    // (so two descriptors on one file, or a log kept over several runs, never overwrite).
    static FileDescriptor forWriting(const std::string& path, bool append = false);

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// How a child process is started.
struct ChildSetup {
    // The child's descriptors by number, each a descriptor of the caller's (which keeps
    // it); 0, 1 and 2 are /dev/null unless named here. No other descriptor is inherited.
    std::map<int, int> descriptors;
    std::string workDir;                      // empty: the caller's
    std::map<std::string, std::string> setEnv;  // added to, or replacing, the caller's
    std::vector<std::string> unsetEnv;          // removed (before setEnv is applied)
    bool ownProcessGroup = false;  // a terminal's Ctrl-C reaches only the caller
    bool newSession = false;       // no controlling terminal at all (implies its own group)
    int parentDeathSignal = 0;     // sent to the child when the caller dies; 0: none
};

class ChildProcess {
public:
    using Setup = ChildSetup;

    // Starts argv[0] (found on PATH when it has no '/'; a relative path is taken from the
    // caller's folder, whatever setup.workDir says) with the rest as its arguments. Every
    // signal starts with its default action and unblocked. started() is false, with the
    // reason in error(), when the program cannot be run.
    explicit ChildProcess(const std::vector<std::string>& argv, const Setup& setup = {});
    // A child still running is killed (with its group, when it has one of its own) and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    bool running() const { return pid_ > 0; }

    // Waits up to `seconds` (a negative number: as long as it takes) for the end; true once it
    // has ended (or never started).
    bool wait(double seconds = -1);
    // Sends `sig` to the child, if it is still running.
    void signal(int sig);
    // Sends `sig`, waits up to `seconds`, then kills it (and its own group) and waits.
    void stop(int sig, double seconds);
    // Kills it at once, and everything in its group when it has one of its own (a script's own
    // children too), and waits for it. Works on a stopped (SIGSTOP) child as well.
    void killNow();

    // Known once wait() has seen the end: the exit status, or minus the signal that ended it.
    int status() const { return status_; }
    // Processor seconds (user and system) and peak resident kilobytes the child used.
    double cpuSeconds() const { return cpuSeconds_; }
    long peakKilobytes() const { return peakKilobytes_; }

    // The full path of `program` on PATH (as given when it holds a '/'); empty when there is none.
    static std::string findOnPath(const std::string& program);

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    bool started_ = false;
    bool ownGroup_ = false;
    int status_ = -1;
    double cpuSeconds_ = 0;
    long peakKilobytes_ = 0;
    std::string error_;
};
