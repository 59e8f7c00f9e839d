// A function of the caller's run in a forked copy of the process, with a time limit, and how
// that copy ended: for the tests and benchmarks whose work may crash, hang, end the process or
// open what opens once per process (the audio output).
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// How a forked call ended.
struct ForkedEnd {
    bool ended = false;       // it ended by itself within the time limit
    int status = -1;          // its exit status, or minus the signal that ended it (-SIGKILL
                              // when the time limit ran out); -1 when it never started
    long peakKilobytes = 0;   // its peak resident memory
    std::string out;          // what it wrote to its standard output
    std::string err;          // what it wrote to its standard error
    // The status as a shell reports it: 128 + the signal that ended it, or the exit status.
    int shellStatus() const { return status < 0 ? 128 - status : status; }
};

class ForkedCall {
public:
    // Flushes the caller's streams, forks and runs `body` in the child, which then ends through
    // std::exit(body()): the cleanups registered with atexit run (a body that must skip them
    // ends itself with _exit). The child's standard output and error go to pipes that finish()
    // reads; its other descriptors, signal handlers and memory are the caller's. Several may
    // run at once (each forked from the caller's thread).
    ForkedCall(const std::function<int()>& body, double timeLimitSeconds);
    // A child not yet finished is killed and waited for.
    ~ForkedCall();
    ForkedCall(const ForkedCall&) = delete;
    ForkedCall& operator=(const ForkedCall&) = delete;

    bool started() const { return pid_ > 0; }
    // The read end of the child's standard output, for a caller that reads it while the child
    // runs (-1 when it never started); finish() reads what is left.
    int outputFd() const { return out_; }
    // Reads the child's output until it is closed, then waits for the child's end, until the
    // time limit (counted from the fork) runs out; then kills it. A process the child started
    // that keeps its output open holds the reading up to the limit.
    ForkedEnd finish();

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;  // read ends of the child's standard output and error
    double deadline_ = 0;
};

// `body` run in a ForkedCall and waited for.
ForkedEnd runForked(const std::function<int()>& body, double timeLimitSeconds);
