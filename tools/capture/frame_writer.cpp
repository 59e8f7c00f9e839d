// FrameWriter: buffers in a ring; the oldest queued one is always the next to write.
#include "frame_writer.h"

// The thread starts in the initialiser list, which is sound because thread_ is the last member
// declared: the ring, the mutex and the flags exist before run() touches them.
FrameWriter::FrameWriter(EncoderProcess& encoder, size_t frameBytes, int buffers)
    : encoder_(encoder),
      buffers_(static_cast<size_t>(buffers < 1 ? 1 : buffers), std::vector<uint8_t>(frameBytes)),
      thread_(&FrameWriter::run, this) {}

FrameWriter::~FrameWriter() {
    {
        // The flag is set under the lock, or the writer could test it, miss the notice and sleep
        // on while join() waits for ever.
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

uint8_t* FrameWriter::nextBuffer() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || queued_ < buffers_.size(); });
    return failed_ ? nullptr : buffers_[filling_].data();
}

void FrameWriter::submit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filling_ = (filling_ + 1) % buffers_.size();
        ++queued_;
    }
    changed_.notify_all();
}

bool FrameWriter::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || queued_ == 0; });
    return !failed_;
}

void FrameWriter::run() {
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return queued_ > 0 || closing_; });
            if (queued_ == 0 || failed_) return;
            // The oldest queued buffer lies queued_ places behind filling_: with 3 buffers,
            // filling_ 1 and queued_ 2 it is (1 + 3 - 2) % 3 = 2.
            index = (filling_ + buffers_.size() - queued_) % buffers_.size();
        }
        // Written without the lock, so drawing goes on; the buffer still counts in queued_, which
        // keeps nextBuffer() from handing it out.
        const bool ok = encoder_.writeVideo(buffers_[index].data(), buffers_[index].size());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ok) {
                --queued_;
            } else {
                failed_ = true;
            }
        }
        changed_.notify_all();
        if (!ok) return;
    }
}
