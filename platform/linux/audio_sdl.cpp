// The audio-library calls on SDL2 and libsoxr, the files decoded by MusicDecoder. One SDL
// output device whose callback, on SDL's audio thread, only copies and mixes: a decoder thread
// of our own decodes every stream ahead into the stream's ring buffer, resampled with libsoxr
// when the file has another rate, so a decode that waits for a processor never reaches the
// output. Both threads ask for a raised priority where the system grants it and carry on
// quietly where it doesn't. BASS_Free fades a sounding stream out before it closes the output.
//
// Locks: the device lock (SDL's) guards what the callback reads besides the rings; the decoder
// lock guards the files and resamplers, which the decoder thread works on and the calls use to
// create and move streams. A ring has one writer at a time (whoever holds the decoder lock) and
// one reader (the callback), and needs no lock.
//
// Sections, in file order:
//   Stream                  one file's decoder, resampler and ring (convert, decode, seek, take)
//   Output                  the device, its streams and figures; findStream, CallerLock
//   Threads                 decodeAhead (the decoder thread), fillBuffer (SDL's callback)
//   then the calls of bass_api.h in its order (BASS_Init to BASS_Free, then those of the SDL
//   back end only: position, pause, free) and last the figures of bass_test.
#include "bass_api.h"

#include "library_messages.h"
#include "monotonic_clock.h"
#include "music_decoder.h"

#include <SDL.h>
#include <soxr.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 2;
// 46 ms at 44100 Hz, chosen with music_dropout_bench: from BASS_StreamPlay to the first sample
// at a PulseAudio sink it measured 49 to 58 ms (a buffer in SDL and one in the server), and no
// gap in the 90 s under load once the callback only copied and its thread ran in real time.
// 4096 frames measured up to 153 ms, past the 100 ms that keep sound and picture together.
constexpr Uint16 kBufferFrames = 2048;
// How far the decoder thread works ahead: 1.5 s at 44100 Hz, longer than any wait for a
// processor seen on a loaded machine. A power of two, so that positions wrap by masking.
constexpr uint64_t kRingFrames = 65536;
// The decoder's unit of work: about 0.1 s of output.
constexpr int kChunkFrames = 4096;
// When the decoder has nothing to do but a ring may drain, it looks again this often even if
// no wake-up reaches it (the callback's wake-up may come before the decoder waits).
constexpr auto kDecoderPoll = std::chrono::milliseconds(50);
// Real-time priority for the audio thread when the system lets us set it ourselves: below
// a sound server's own (PulseAudio's default is 5), above every ordinary thread.
constexpr int kRealtimePriority = 4;
constexpr double kFadeSeconds = 0.010;

// One Ogg Vorbis file being played. Lives on the heap and never moves: the callback and the
// decoder thread work on it while the list of streams grows.
struct Stream {
    explicit Stream(const char* path) : source(path) {}
    Stream(const uint8_t* bytes, size_t size) : source(bytes, size) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (resampler) soxr_delete(resampler);
    }

    // The file and its conversion: decoder lock.
    MusicDecoder source;
    soxr_t resampler = nullptr;    // null when the file is at the output rate
    int convertChannels = 0;       // what the resampler works on: 1 for a mono file, else 2
    bool sourceEnded = false;      // nothing more comes from the file
    bool resamplerDrained = false; // nothing more comes from the resampler either
    std::vector<int16_t> pending;  // file samples not yet taken by the resampler
    size_t pendingAt = 0;          // frames of `pending` already taken
    std::vector<int16_t> converted;
    std::vector<int16_t> piece;    // output frames on their way to the ring

    // The ring of output frames: written by the decoder lock's holder, read by the callback.
    std::vector<int16_t> ring = std::vector<int16_t>(kRingFrames * kChannels);
    std::atomic<uint64_t> written{0}, taken{0};  // frames since the last move
    uint64_t origin = 0;  // the output frame at written = 0 (decoder lock)
    std::atomic<bool> complete{false};  // the stream's last frame is in the ring

    // Device lock.
    bool playing = false;
    bool ended = false;  // nothing more comes from the stream
    // Where the output last took from the stream (output frames) and when, and the frame the
    // stream was last moved to, for BASS_ChannelGetPosition.
    uint64_t fillFrom = 0, fillTo = 0, movedTo = 0;
    double fillTime = 0;

    // Decoder side: decodes up to `frames` output frames into the ring, as far as it has room;
    // returns how many. Sets `complete` at the end of the stream.
    int produce(int frames);
    // Decoder side: decodes up to `frames` output frames into `out`; fewer only at the end.
    int decode(int16_t* out, int frames);
    // Decoder side: the decoding goes on from output frame `frame`; false when that is at or
    // past the end, or the file cannot seek (nothing more comes then).
    bool seek(uint64_t frame, int outputRate);
    // Decoder side, with the callback held off (device lock): the ring holds only `frames`,
    // from output frame `at` on.
    void restart(uint64_t at, const int16_t* frames, int count);
    // Decoder side, with the callback held off: moves the stream to output frame `at` within
    // what the ring still holds, decoded; false when it holds no such frame.
    bool rewind(uint64_t at);
    // Callback side: copies up to `frames` frames from the ring; returns how many.
    int take(int16_t* out, int frames);

private:
    int convert(int16_t* out, int frames);
    bool finished() const;  // nothing more comes from the decoding
    void append(const int16_t* frames, int count);
};

int Stream::convert(int16_t* out, int frames) {
    const size_t ch = static_cast<size_t>(convertChannels);
    converted.resize(static_cast<size_t>(frames) * ch);
    size_t done = 0;
    while (done < static_cast<size_t>(frames) && !resamplerDrained) {
        if (pendingAt * ch == pending.size() && !sourceEnded) {
            pending.resize(static_cast<size_t>(kChunkFrames) * ch);
            const int n = static_cast<int>(source.read(pending.data(), kChunkFrames, convertChannels));
            pending.resize(static_cast<size_t>(n) * ch);
            pendingAt = 0;
            if (n == 0) sourceEnded = true;
        }
        const size_t left = pending.size() / ch - pendingAt;
        size_t used = 0, made = 0;
        // No input at all tells the resampler that the file has ended: it gives out the rest.
        soxr_error_t error = soxr_process(resampler, left ? pending.data() + pendingAt * ch : nullptr, left,
                                          &used, converted.data() + done * ch, frames - done, &made);
        pendingAt += used;
        done += made;
        // Nothing made from no input: the end. Nothing taken or made from input: damage.
        if (error || (made == 0 && (left == 0 || used == 0))) resamplerDrained = true;
    }
    if (ch == 1) {
        for (size_t f = 0; f < done; ++f) out[2 * f] = out[2 * f + 1] = converted[f];
    } else {
        std::memcpy(out, converted.data(), done * kFrameBytes);
    }
    return static_cast<int>(done);
}

void Stream::append(const int16_t* frames, int count) {
    uint64_t at = written.load(std::memory_order_relaxed);
    for (int done = 0; done < count;) {
        const uint64_t slot = (at + done) & (kRingFrames - 1);
        const int run = static_cast<int>(std::min<uint64_t>(count - done, kRingFrames - slot));
        std::memcpy(ring.data() + slot * kChannels, frames + static_cast<size_t>(done) * kChannels,
                    static_cast<size_t>(run) * kFrameBytes);
        done += run;
    }
    written.store(at + count, std::memory_order_release);
}

int Stream::decode(int16_t* out, int frames) {
    int got = 0;
    if (!resampler) {
        while (got < frames && !sourceEnded) {
            const int n = static_cast<int>(
                source.read(out + static_cast<size_t>(got) * kChannels, static_cast<size_t>(frames - got), kChannels));
            if (n == 0) sourceEnded = true;
            got += n;
        }
    } else {
        got = convert(out, frames);
    }
    return got;
}

bool Stream::finished() const { return resampler ? resamplerDrained : sourceEnded; }

int Stream::produce(int frames) {
    if (complete.load(std::memory_order_relaxed)) return 0;
    const uint64_t room = kRingFrames - (written.load(std::memory_order_relaxed) -
                                         taken.load(std::memory_order_acquire));
    const int want = static_cast<int>(std::min<uint64_t>(room, static_cast<uint64_t>(frames)));
    if (want <= 0) return 0;
    piece.resize(static_cast<size_t>(want) * kChannels);
    const int got = decode(piece.data(), want);
    append(piece.data(), got);
    if (finished()) complete.store(true, std::memory_order_release);
    return got;
}

bool Stream::seek(uint64_t frame, int outputRate) {
    pending.clear();
    pendingAt = 0;
    if (resampler) soxr_clear(resampler);
    // The file's own frame that sounds at that output frame.
    const int64_t sourceFrame = static_cast<int64_t>(
        resampler ? frame * static_cast<uint64_t>(source.rate()) / static_cast<uint64_t>(outputRate) : frame);
    const bool ok = source.seek(sourceFrame);
    sourceEnded = resamplerDrained = !ok;
    return ok;
}

void Stream::restart(uint64_t at, const int16_t* frames, int count) {
    origin = at;
    written.store(0, std::memory_order_relaxed);
    taken.store(0, std::memory_order_relaxed);
    append(frames, count);
    complete.store(finished(), std::memory_order_release);
}

bool Stream::rewind(uint64_t at) {
    // A frame's slot is written over once the ring has gone a whole turn past it.
    const uint64_t end = written.load(std::memory_order_relaxed);
    if (at < origin || at - origin > end || at - origin + kRingFrames < end) return false;
    taken.store(at - origin, std::memory_order_relaxed);
    return true;
}

int Stream::take(int16_t* out, int frames) {
    const uint64_t from = taken.load(std::memory_order_relaxed);
    const uint64_t available = written.load(std::memory_order_acquire) - from;
    const int count = static_cast<int>(std::min<uint64_t>(available, static_cast<uint64_t>(frames)));
    for (int done = 0; done < count;) {
        const uint64_t slot = (from + done) & (kRingFrames - 1);
        const int run = static_cast<int>(std::min<uint64_t>(count - done, kRingFrames - slot));
        std::memcpy(out + static_cast<size_t>(done) * kChannels, ring.data() + slot * kChannels,
                    static_cast<size_t>(run) * kFrameBytes);
        done += run;
    }
    taken.store(from + count, std::memory_order_release);
    return count;
}

struct Output {
    SDL_AudioDeviceID device = 0;
    int rate = 0;
    int bufferFrames = 0;
    bool started = false;  // the device left its initial pause
    // Grows under both locks; handle = index + 1.
    std::vector<std::unique_ptr<Stream>> streams;

    // Callback side (device lock).
    std::vector<int16_t> taken;
    std::vector<int32_t> mix;
    bool realTime = false;  // the output is a device, whose thread asks for real time
    bool priorityAsked = false;
    // Fade-out at BASS_Free, counted in frames; the callback counts the silent buffers after it.
    bool fading = false;
    int fadeFrames = 0;
    int fadeLeft = 0;
    int silentAfterFade = 0;
    bass_test::OutputFigures figures{};
    double lastFillStart = 0;

    // The decoder thread.
    std::mutex decoderLock;
    std::condition_variable wake;
    std::atomic<int> callersWaiting{0};  // calls waiting for the decoder lock
    bool quit = false;
    std::thread decoder;
    double decodeSeconds = 0;  // decoder lock
};

// Never destroyed: in a process that ends without BASS_Free the audio thread may still run
// while static objects go away.
Output& output() {
    static Output* o = new Output;
    return *o;
}

Stream* findStream(Output& o, DWORD handle) {
    if (handle == 0 || handle > o.streams.size()) return nullptr;
    return o.streams[handle - 1].get();
}

// The decoder lock for a call: the decoder thread steps aside between two pieces of work.
class CallerLock {
public:
    explicit CallerLock(Output& o) : o_(o) {
        ++o_.callersWaiting;
        lock_ = std::unique_lock<std::mutex>(o_.decoderLock);
        --o_.callersWaiting;
    }
    ~CallerLock() {
        lock_.unlock();
        o_.wake.notify_all();
    }
    CallerLock(const CallerLock&) = delete;
    CallerLock& operator=(const CallerLock&) = delete;

private:
    Output& o_;
    std::unique_lock<std::mutex> lock_;
};

// Enough for the first callbacks after a move, decoded by the caller itself so that the stream
// sounds on at once, whatever the decoder thread is waiting for.
int prefillFrames(const Output& o) { return 2 * o.bufferFrames; }

void decodeAhead() {
    Output& o = output();
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);  // refused quietly where not allowed
    std::unique_lock<std::mutex> lock(o.decoderLock);
    while (!o.quit) {
        bool worked = false, draining = false;
        // By index: a call that takes its turn in between may add a stream.
        for (size_t i = 0; i < o.streams.size(); ++i) {
            if (!o.streams[i]) continue;  // freed
            Stream& s = *o.streams[i];
            double start = monotonicSeconds();
            if (s.produce(kChunkFrames) > 0) {
                worked = true;
                o.decodeSeconds += monotonicSeconds() - start;
            }
            draining = draining || !s.complete.load(std::memory_order_relaxed);
            if (o.callersWaiting.load())
                o.wake.wait(lock, [&o] { return o.callersWaiting.load() == 0; });
        }
        if (worked) continue;
        if (draining)
            o.wake.wait_for(lock, kDecoderPoll);
        else
            o.wake.wait(lock);
    }
}

// On SDL's audio thread, once: real time when SDL could not get it (it asks rtkit, given the
// hint) and the system lets us set it ourselves; else the highest nice level SDL can get.
void raiseAudioThreadPriority() {
#ifdef __linux__
    const int policy = sched_getscheduler(0);
    if (policy == SCHED_RR || policy == SCHED_FIFO) return;
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return;
    SDL_LinuxSetThreadPriority(static_cast<Sint64>(syscall(SYS_gettid)), -20);
#endif
}

void SDLCALL fillBuffer(void*, Uint8* out, int len) {
    Output& o = output();
    double start = monotonicSeconds();
    if (o.realTime && !o.priorityAsked) {
        o.priorityAsked = true;
        raiseAudioThreadPriority();
    }
    if (o.lastFillStart > 0) {
        double gap = start - o.lastFillStart;
        o.figures.longestGapSeconds = std::max(o.figures.longestGapSeconds, gap);
        if (gap > 2 * o.figures.bufferSeconds) ++o.figures.lateBuffers;
    }
    o.lastFillStart = start;

    int16_t* samples = reinterpret_cast<int16_t*>(out);
    int totalFrames = len / kFrameBytes;
    bool allEnded = true, wakeDecoder = false;
    for (int done = 0; done < totalFrames;) {
        int frames = std::min(totalFrames - done, o.bufferFrames);
        std::fill(o.mix.begin(), o.mix.begin() + frames * kChannels, 0);
        int delivered = 0;
        for (auto& s : o.streams) {
            if (!s || !s->playing || s->ended) continue;
            allEnded = false;
            s->fillFrom = s->origin + s->taken.load(std::memory_order_relaxed);
            s->fillTime = start;
            int got = s->take(o.taken.data(), frames);
            s->fillTo = s->fillFrom + static_cast<uint64_t>(got);
            for (int i = 0; i < got * kChannels; ++i) o.mix[i] += o.taken[i];
            delivered = std::max(delivered, got);
            if (got < frames) {
                if (s->complete.load(std::memory_order_acquire) &&
                    s->taken.load(std::memory_order_relaxed) == s->written.load(std::memory_order_acquire))
                    s->ended = true;
                else
                    ++o.figures.underruns;
            }
            if (s->written.load(std::memory_order_relaxed) - s->taken.load(std::memory_order_relaxed) <
                kRingFrames / 2)
                wakeDecoder = true;
        }
        o.figures.framesPlayed += static_cast<uint64_t>(delivered);

        int16_t* dst = samples + done * kChannels;
        bool silent = true;
        for (int f = 0; f < frames; ++f) {
            int gainNum = 1, gainDen = 1;
            if (o.fading) {
                gainNum = o.fadeLeft;
                gainDen = o.fadeFrames;
                if (o.fadeLeft > 0) --o.fadeLeft;
            }
            for (int c = 0; c < kChannels; ++c) {
                int32_t v = o.mix[f * kChannels + c];
                if (gainNum != gainDen) v = static_cast<int32_t>(int64_t(v) * gainNum / gainDen);
                v = std::clamp<int32_t>(v, -32768, 32767);
                dst[f * kChannels + c] = static_cast<int16_t>(v);
                if (v != 0) silent = false;
            }
        }
        if (o.fading && o.fadeLeft == 0 && silent) ++o.silentAfterFade;
        done += frames;
    }
    std::memset(out + totalFrames * kFrameBytes, 0, static_cast<size_t>(len % kFrameBytes));
    o.figures.streamsEnded = allEnded;
    // A wake-up that comes before the decoder waits is lost; its poll covers that.
    if (wakeDecoder) o.wake.notify_all();

    double busy = monotonicSeconds() - start;
    ++o.figures.buffers;
    o.figures.busySeconds += busy;
    o.figures.longestFillSeconds = std::max(o.figures.longestFillSeconds, busy);
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    Output& o = output();
    if (o.device || device < 1 || freq < 8000 || freq > 192000) return FALSE;
    // SDL looks for an output through the sound libraries, which speak for themselves; a
    // failure is the audio library's own error.
    holdLibraryMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        endLibraryMessageHold();
        return FALSE;
    }
    // SDL's audio thread asks for real time (through rtkit on a desktop) rather than only the
    // highest nice level; the user's own setting of the hint wins. Not for SDL's file and
    // silent outputs, which need no priority: told not to wait, they never block, and a
    // real-time thread that never blocks is ended by the system (RLIMIT_RTTIME).
    const char* driver = SDL_GetCurrentAudioDriver();
    o.realTime = driver && std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0;
    if (o.realTime) SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1", SDL_HINT_DEFAULT);

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(freq);
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = fillBuffer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the callback always
    // sees exactly this format.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    endLibraryMessageHold();
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }

    // The device starts paused; the callback touches none of this until BASS_StreamPlay.
    o.device = id;
    o.rate = have.freq;
    o.bufferFrames = have.samples;
    o.taken.assign(static_cast<size_t>(o.bufferFrames) * kChannels, 0);
    o.mix.assign(static_cast<size_t>(o.bufferFrames) * kChannels, 0);
    o.figures = {};
    o.figures.bufferSeconds = static_cast<double>(have.samples) / have.freq;
    o.quit = false;
    o.decoder = std::thread(decodeAhead);
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
    Output& o = output();
    if (!o.device || !file || offset != 0 || (!mem && length != 0)) return 0;

    auto s = mem ? std::make_unique<Stream>(static_cast<const uint8_t*>(file), length)
                 : std::make_unique<Stream>(static_cast<const char*>(file));
    if (!s->source.ok()) return 0;
    if (s->source.rate() != o.rate) {
        // The whole file through one resampler, never in separate pieces: the rate stays exact.
        s->convertChannels = s->source.channels() == 1 ? 1 : kChannels;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        soxr_io_spec_t exact = io;
        exact.flags |= SOXR_NO_DITHER;  // the same samples on every run
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        s->resampler = soxr_create(s->source.rate(), o.rate, static_cast<unsigned>(s->convertChannels), &error,
                                   &exact, &quality, nullptr);
        if (!s->resampler || error) return 0;
    }

    // The whole ring at once, before the stream can play: a sound server may ask for up to its
    // whole buffer (a second, when the user sets it so) in one go when the stream starts.
    while (s->produce(kChunkFrames) > 0) {
    }
    CallerLock lock(o);
    SDL_LockAudioDevice(o.device);
    o.streams.push_back(std::move(s));
    HSTREAM handle = static_cast<HSTREAM>(o.streams.size());
    SDL_UnlockAudioDevice(o.device);
    return handle;
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL, DWORD) {
    Output& o = output();
    if (!o.device) return FALSE;
    SDL_LockAudioDevice(o.device);
    Stream* s = findStream(o, handle);
    if (s) s->playing = true;
    SDL_UnlockAudioDevice(o.device);
    if (s && !o.started) {
        o.started = true;
        SDL_PauseAudioDevice(o.device, 0);
    }
    return s ? TRUE : FALSE;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position) {
    Output& o = output();
    if (!o.device) return FALSE;
    CallerLock lock(o);
    // The streams grow only under the decoder lock, which this call holds.
    Stream* s = findStream(o, handle);
    if (!s) return FALSE;
    // Past 2^40 frames (years of sound) every file has ended; below it nothing overflows.
    const uint64_t frame = std::min<QWORD>(position / kFrameBytes, QWORD(1) << 40);
    // A move within what is decoded (as when the stream is moved to its start just after it
    // began to play) only changes where the callback reads.
    SDL_LockAudioDevice(o.device);
    bool moved = s->rewind(frame);
    if (moved) {
        s->ended = false;
        s->fillFrom = s->fillTo = s->movedTo = frame;
        s->fillTime = monotonicSeconds();
    }
    const bool atEnd = moved && s->complete.load() && frame - s->origin == s->written.load();
    SDL_UnlockAudioDevice(o.device);
    if (moved) return atEnd ? FALSE : TRUE;
    // Elsewhere the opening from the new position is decoded before the ring changes, so the
    // stream sounds on without a break: first what it held, then the new position.
    const bool ok = s->seek(frame, o.rate);
    std::vector<int16_t> opening(static_cast<size_t>(prefillFrames(o)) * kChannels);
    const int count = s->decode(opening.data(), prefillFrames(o));
    SDL_LockAudioDevice(o.device);
    s->restart(frame, opening.data(), count);
    s->ended = false;
    s->fillFrom = s->fillTo = s->movedTo = frame;
    s->fillTime = monotonicSeconds();
    SDL_UnlockAudioDevice(o.device);
    return ok ? TRUE : FALSE;
}

BOOL BASS_Free() {
    Output& o = output();
    if (!o.device) return FALSE;
    // A stream that is still sounding is faded out first, so the music ends without a click:
    // once a silent buffer has followed the faded one, the fade has gone to the device (whose
    // close lets what it holds drain). The wait is bounded.
    SDL_LockAudioDevice(o.device);
    const bool sounding = SDL_WasInit(SDL_INIT_AUDIO) && o.started && std::any_of(o.streams.begin(), o.streams.end(), [](const auto& s) {
        return s && s->playing && !s->ended;
    });
    if (sounding) {
        o.fadeFrames = std::max(1, static_cast<int>(o.rate * kFadeSeconds));
        o.fadeLeft = o.fadeFrames;
        o.silentAfterFade = 0;
        o.fading = true;
    }
    SDL_UnlockAudioDevice(o.device);
    if (sounding) {
        const double deadline = monotonicSeconds() + 4 * o.figures.bufferSeconds + 0.1;
        for (;;) {
            SDL_LockAudioDevice(o.device);
            const bool done = o.silentAfterFade >= 1;
            SDL_UnlockAudioDevice(o.device);
            if (done || monotonicSeconds() > deadline) break;
            SDL_Delay(1);
        }
    }
    SDL_CloseAudioDevice(o.device);
    o.device = 0;
    {
        CallerLock lock(o);
        o.quit = true;
    }
    if (o.decoder.joinable()) o.decoder.join();
    o.streams.clear();
    o.started = o.fading = o.priorityAsked = false;
    o.lastFillStart = 0;
    o.decodeSeconds = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return TRUE;
}

namespace {

// The output frame of the stream being heard now (BASS_ChannelGetPosition), with the device
// lock held.
uint64_t heardFrame(const Output& o, const Stream& s) {
    double frame = static_cast<double>(s.fillFrom);
    if (s.playing && !s.ended) frame += (monotonicSeconds() - s.fillTime) * o.rate;
    frame = std::min(frame, static_cast<double>(s.fillTo)) - o.bufferFrames;
    return static_cast<uint64_t>(std::max(frame, static_cast<double>(s.movedTo)));
}

}  // namespace

QWORD BASS_ChannelGetPosition(DWORD handle) {
    Output& o = output();
    if (!o.device) return QWORD(-1);
    SDL_LockAudioDevice(o.device);
    const Stream* s = findStream(o, handle);
    const QWORD bytes = s ? heardFrame(o, *s) * kFrameBytes : QWORD(-1);
    SDL_UnlockAudioDevice(o.device);
    return bytes;
}

BOOL BASS_ChannelPause(DWORD handle) {
    Output& o = output();
    if (!o.device) return FALSE;
    SDL_LockAudioDevice(o.device);
    Stream* s = findStream(o, handle);
    if (s) {
        // The position stands where the sound stopped being heard.
        s->movedTo = s->fillFrom = s->fillTo = heardFrame(o, *s);
        s->playing = false;
    }
    SDL_UnlockAudioDevice(o.device);
    return s ? TRUE : FALSE;
}

BOOL BASS_StreamFree(HSTREAM handle) {
    Output& o = output();
    if (!o.device) return FALSE;
    std::unique_ptr<Stream> freed;
    {
        CallerLock lock(o);
        SDL_LockAudioDevice(o.device);
        if (findStream(o, handle)) freed = std::move(o.streams[handle - 1]);
        SDL_UnlockAudioDevice(o.device);
    }
    return freed ? TRUE : FALSE;  // the file closes here, outside both locks
}

bass_test::OutputFigures bass_test::outputFigures() {
    Output& o = output();
    if (!o.device) return o.figures;
    SDL_LockAudioDevice(o.device);
    OutputFigures f = o.figures;
    SDL_UnlockAudioDevice(o.device);
    CallerLock lock(o);
    f.decodeSeconds = o.decodeSeconds;
    f.holes = 0;
    for (const auto& s : o.streams)
        if (s) f.holes += s->source.holes();
    return f;
}
