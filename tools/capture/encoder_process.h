// The encoder as a child process: the program reads pictures on its standard input and sound
// on a second pipe, and writes its messages to an unnamed scratch file read back on failure.
// It runs in a process group of its own, so that a Ctrl-C on the terminal reaches only the
// capture, which then ends it in order. Every wait on it (a write to a full pipe, its end)
// also watches a stop descriptor, so a stop is never held up by a program that has stopped
// reading.
#pragma once

#include "child_process.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class EncoderProcess {
public:
    // Starts command[0], found on PATH, with the sound pipe as descriptor `audioFd` (3 or
    // more), its messages kept in a scratch file in TMPDIR (or /tmp). ok() is false, with the
    // reason in error(), when it cannot be started or that file cannot be made. Writes
    // and finish() give up as soon as `stopFd` (if not -1) is readable.
    EncoderProcess(const std::vector<std::string>& command, int audioFd, int stopFd = -1);
    // Ends the program if it is still running and waits for it.
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    bool ok() const { return child_ && child_->started(); }
    // Writes all of the bytes to the picture or the sound pipe, from any thread. False when
    // the program has closed its end (it failed) or a stop came first.
    bool writeVideo(const void* data, size_t size) { return writeAll(video_.get(), data, size); }
    bool writeAudio(const void* data, size_t size) { return writeAll(audio_.get(), data, size); }
    // The end of the pictures or of the sound.
    void closeVideo();
    void closeAudio();

    // Closes the picture pipe and waits for the program; true when it exited with status 0.
    // False at once on a stop, the program still running. The sound pipe must have been
    // closed first (by whoever writes it).
    bool finish();
    // Ends the program and anything it started at once (SIGKILL: its output is to be thrown
    // away), even a stopped one, and waits for it; a write to either pipe then fails, so
    // threads writing to them come to their end. The pipes stay open until destruction.
    void stop();

    // Whether it wrote any message at all, for a program told to speak only of errors.
    bool spoke() const;
    // Why it failed: what went wrong in starting it, or how it ended when a signal ended it
    // ("ffmpeg was ended by signal 6 (SIGABRT)") followed by its last line of messages, or
    // that line alone when it exited with an error status.
    std::string error() const;
    // Processor seconds (user and system) the program used; known once it has ended.
    double cpuSeconds() const { return child_ ? child_->cpuSeconds() : 0.0; }

private:
    bool writeAll(int fd, const void* data, size_t size) const;
    bool stopped() const;

    std::string program_;
    int stopFd_ = -1;
    FileDescriptor messages_;  // the scratch file of its messages
    FileDescriptor video_;     // our (writing) ends of the two pipes
    FileDescriptor audio_;
    std::unique_ptr<ChildProcess> child_;  // declared last: ended before the pipes close
    std::string startError_;
};
