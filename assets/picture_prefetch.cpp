// PicturePrefetch: one decoding thread over the listed JPEG files, their pictures handed over
// one by one; the process-wide pointer to the living prefetch that Texture asks.
#include "picture_prefetch.h"

#include "texture.h"

#include <atomic>

namespace {
std::atomic<PicturePrefetch*> living{nullptr};
}  // namespace

// std::thread and std::mutex come with libstdc++'s threads (Linux); MinGW's win32 threading
// model and the browser build without pthreads have none, and there nothing is decoded ahead.
#if defined(_GLIBCXX_HAS_GTHREADS)

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct PicturePrefetch::Shared {
    struct Entry {
        std::string path;
        std::unique_ptr<Image> image;
        bool done = false;
    };
    std::vector<Entry> entries;
    std::mutex lock;
    std::condition_variable decoded;
    bool stop = false;
    std::thread thread;

    void decodeAll() {
        for (Entry& entry : entries) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (stop) break;
            }
            // The same read and decode as the demo's loader, told instead of written: only a
            // picture decoded whole and without a word is kept.
            auto image = std::make_unique<Image>();
            std::string error;
            JpegFacts facts;
            const bool clean = checkJpegFile(entry.path.c_str(), image.get(), PictureLimits(), error, facts) &&
                               facts.warnings == 0;
            std::lock_guard<std::mutex> hold(lock);
            if (clean) entry.image = std::move(image);
            entry.done = true;
            decoded.notify_all();
        }
        // Whatever was not reached is read by its loader.
        std::lock_guard<std::mutex> hold(lock);
        for (Entry& entry : entries) entry.done = true;
        decoded.notify_all();
    }
};

PicturePrefetch::PicturePrefetch(const std::vector<const char*>& paths) : shared_(std::make_unique<Shared>()) {
    for (const char* path : paths)
        if (path && !isPngPath(path)) shared_->entries.push_back(Shared::Entry{path, nullptr, false});
    living = this;
    shared_->thread = std::thread([shared = shared_.get()] { shared->decodeAll(); });
}

PicturePrefetch::~PicturePrefetch() {
    PicturePrefetch* self = this;
    living.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stop = true;
    }
    shared_->thread.join();
}

std::unique_ptr<Image> PicturePrefetch::take(const char* path) {
    std::unique_lock<std::mutex> hold(shared_->lock);
    for (Shared::Entry& entry : shared_->entries) {
        if (entry.path != path) continue;
        shared_->decoded.wait(hold, [&entry] { return entry.done; });
        if (entry.image) return std::move(entry.image);
    }
    return nullptr;
}

#else

struct PicturePrefetch::Shared {};

PicturePrefetch::PicturePrefetch(const std::vector<const char*>&) { living = this; }

PicturePrefetch::~PicturePrefetch() {
    PicturePrefetch* self = this;
    living.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<Image> PicturePrefetch::take(const char*) { return nullptr; }

#endif

std::unique_ptr<Image> takePrefetchedPicture(const char* path, const PictureLimits& limits) {
    PicturePrefetch* prefetch = living;
    if (!prefetch) return nullptr;
    std::unique_ptr<Image> image = prefetch->take(path);
    char reason[160];
    if (image && pictureRefusal(image->width, image->height, 3, limits, reason, sizeof reason)) return nullptr;
    return image;
}
