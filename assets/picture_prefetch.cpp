// PicturePrefetch: one decoding thread over the listed JPEG files, their pictures handed over
// one by one; the process-wide pointer to the living prefetch that Texture asks.
#include "picture_prefetch.h"

#include "texture.h"

#include <atomic>
#include <cstring>

// std::thread is there with libstdc++'s threads (Linux); MinGW's win32 threading model and the
// browser build without pthreads have none, and there the prefetch decodes nothing.
#if defined(_GLIBCXX_HAS_GTHREADS)
#include <thread>
struct PicturePrefetch::Worker {
    std::thread thread;
};
#else
struct PicturePrefetch::Worker {};
#endif

namespace {
std::atomic<PicturePrefetch*> living{nullptr};
}  // namespace

PicturePrefetch::PicturePrefetch(const std::vector<const char*>& paths) {
    for (const char* path : paths)
        if (path && !isPngPath(path)) entries_.push_back(Entry{path, nullptr, false});
    living = this;
#if defined(_GLIBCXX_HAS_GTHREADS)
    worker_ = std::make_unique<Worker>(Worker{std::thread([this] { decodeAll(); })});
#else
    for (Entry& entry : entries_) entry.done = true;
#endif
}

PicturePrefetch::~PicturePrefetch() {
    PicturePrefetch* self = this;
    living.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
#if defined(_GLIBCXX_HAS_GTHREADS)
    if (worker_ && worker_->thread.joinable()) worker_->thread.join();
#endif
}

void PicturePrefetch::decodeAll() {
    for (Entry& entry : entries_) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (stop_) break;
        }
        // The same read and decode as the demo's loader, told instead of written: only a
        // picture decoded whole and without a word is kept.
        auto image = std::make_unique<Image>();
        std::string error;
        JpegFacts facts;
        const bool clean = checkJpegFile(entry.path.c_str(), image.get(), PictureLimits(), error, facts) &&
                           facts.warnings == 0;
        std::lock_guard<std::mutex> hold(lock_);
        if (clean) entry.image = std::move(image);
        entry.done = true;
        decoded_.notify_all();
    }
    // Whatever was not reached is read by its loader.
    std::lock_guard<std::mutex> hold(lock_);
    for (Entry& entry : entries_) entry.done = true;
    decoded_.notify_all();
}

std::unique_ptr<Image> PicturePrefetch::take(const char* path) {
    std::unique_lock<std::mutex> hold(lock_);
    for (Entry& entry : entries_) {
        if (entry.path != path) continue;
        decoded_.wait(hold, [&entry] { return entry.done; });
        if (entry.image) return std::move(entry.image);
    }
    return nullptr;
}

std::unique_ptr<Image> takePrefetchedPicture(const char* path, const PictureLimits& limits) {
    PicturePrefetch* prefetch = living;
    if (!prefetch) return nullptr;
    std::unique_ptr<Image> image = prefetch->take(path);
    char reason[160];
    if (image && pictureRefusal(image->width, image->height, 3, limits, reason, sizeof reason)) return nullptr;
    return image;
}
