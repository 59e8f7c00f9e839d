// ForkedCall: the child's output read through poll while it runs, so that neither a full pipe
// nor a hang holds the caller past the time limit.
#include "forked_call.h"

#include "monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ForkedCall::ForkedCall(const std::function<int()>& body, double timeLimitSeconds) {
    int out[2], err[2];
    if (pipe(out) != 0) return;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    std::fflush(nullptr);  // what the caller buffered is written once, by the caller
    deadline_ = monotonicSeconds() + timeLimitSeconds;
    pid_ = fork();
    if (pid_ == 0) {
        close(out[0]);
        close(err[0]);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[1]);
        close(err[1]);
        std::exit(body());
    }
    close(out[1]);
    close(err[1]);
    if (pid_ < 0) {
        close(out[0]);
        close(err[0]);
        return;
    }
    out_ = out[0];
    err_ = err[0];
}

ForkedCall::~ForkedCall() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

ForkedEnd ForkedCall::finish() {
    ForkedEnd end;
    if (pid_ <= 0) return end;
    // Both pipes until the child closes them (it ends) or the time runs out.
    int* const fds[2] = {&out_, &err_};
    std::string* const into[2] = {&end.out, &end.err};
    char buffer[4096];
    while (out_ >= 0 || err_ >= 0) {
        const double left = deadline_ - monotonicSeconds();
        if (left <= 0) break;
        pollfd polled[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const int ready = poll(polled, 2, static_cast<int>(std::min(left * 1000 + 1, 1000.0)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (*fds[i] < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(*fds[i], buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(*fds[i]);
                *fds[i] = -1;
            }
        }
    }
    // Its end, once it has closed its output (a grandchild may still hold the pipes).
    int st = 0;
    rusage usage{};
    bool reaped = false;
    for (;;) {
        const pid_t r = wait4(pid_, &st, WNOHANG, &usage);
        if (r == pid_) {
            end.ended = reaped = true;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        if (monotonicSeconds() >= deadline_) {
            kill(pid_, SIGKILL);
            reaped = wait4(pid_, &st, 0, &usage) == pid_;
            break;
        }
        usleep(1000);
    }
    pid_ = -1;
    if (!reaped) return end;
    end.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    end.peakKilobytes = usage.ru_maxrss;
    return end;
}

ForkedEnd runForked(const std::function<int()>& body, double timeLimitSeconds) {
    return ForkedCall(body, timeLimitSeconds).finish();
}
