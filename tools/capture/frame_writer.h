// Hands finished frames to the encoder from a thread of its own, so that drawing frame n + 1
// overlaps with the encoder taking frame n: a small ring of frame buffers, filled by the
// drawing thread and written out in order by the writer.
#pragma once

#include "encoder_process.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FrameWriter {
public:
    // `buffers` frames of `frameBytes` each may wait for the encoder at a time.
    FrameWriter(EncoderProcess& encoder, size_t frameBytes, int buffers = 3);
    // Waits for the frames handed over to be written (or for the writes to fail).
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A free buffer to draw the next frame into, waiting while all are queued; nullptr once a
    // write has failed (the encoder has gone, or a stop came: the writes watch for one).
    uint8_t* nextBuffer();
    // Queues the buffer last returned by nextBuffer for writing.
    void submit();
    // Waits until every queued frame is written; false when a write failed.
    bool drain();

private:
    void run();

    EncoderProcess& encoder_;
    std::vector<std::vector<uint8_t>> buffers_;
    size_t filling_ = 0;  // the next buffer the drawing side fills
    size_t queued_ = 0;   // buffers waiting to be written
    bool failed_ = false;
    bool closing_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};
