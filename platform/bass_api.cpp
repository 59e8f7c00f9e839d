// The audio-library calls on SDL2 and libvorbisfile. One SDL output device; its callback, on
// SDL's audio thread, decodes every playing stream straight into the output buffer and mixes
// them. The calls themselves only change state under the device lock, so a caller never waits
// longer than one buffer fill.
#include "bass_api.h"

#include "regular_file.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 2;
// 46 ms at 44100 Hz: the demo has nothing to keep in step with the sound, so a long buffer that
// rides out a busy frame loop is worth more than low latency.
constexpr Uint16 kBufferFrames = 2048;
constexpr double kFadeSeconds = 0.010;

double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// One Ogg Vorbis file being played. Lives on the heap and never moves: libvorbisfile keeps
// pointers into its own state.
struct Stream {
    OggVorbis_File file{};
    bool fileOpen = false;
    int sourceRate = 0;
    int sourceChannels = 0;
    ogg_int64_t sourceFrames = 0;      // the file's length in its own sample frames
    SDL_AudioStream* converter = nullptr;  // null when the file is already in the output format
    bool playing = false;
    bool sourceEnded = false;  // nothing more comes from the file
    bool ended = false;        // nothing more comes from the stream

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (converter) SDL_FreeAudioStream(converter);
        if (fileOpen) ov_clear(&file);
    }

    // Decodes up to `bytes` bytes (whole frames) of output-format sound into `out`; returns how
    // many it wrote. Fewer than asked only at the end of the stream.
    int read(Uint8* out, int bytes, uint64_t& holes);
    // Decodes raw file samples into `out`: bytes written, 0 at the end or on damage.
    int readSource(char* out, int bytes, uint64_t& holes);
};

int Stream::readSource(char* out, int bytes, uint64_t& holes) {
    for (;;) {
        int section = 0;
        long n = ov_read(&file, out, bytes, 0, 2, 1, &section);
        if (n == OV_HOLE) {
            ++holes;
            continue;
        }
        if (n <= 0) return 0;
        // A chained file whose next link changes rate or channel count is not one stream.
        vorbis_info* info = ov_info(&file, section);
        if (!info || info->channels != sourceChannels || info->rate != sourceRate) return 0;
        return static_cast<int>(n);
    }
}

int Stream::read(Uint8* out, int bytes, uint64_t& holes) {
    if (ended) return 0;
    int got = 0;
    if (!converter) {
        while (got < bytes && !sourceEnded) {
            int n = readSource(reinterpret_cast<char*>(out) + got, bytes - got, holes);
            if (n == 0) sourceEnded = true;
            got += n;
        }
    } else {
        char chunk[4096];
        while (SDL_AudioStreamAvailable(converter) < bytes && !sourceEnded) {
            int want = static_cast<int>(sizeof chunk) / (2 * sourceChannels) * (2 * sourceChannels);
            int n = readSource(chunk, want, holes);
            if (n == 0) {
                sourceEnded = true;
                SDL_AudioStreamFlush(converter);
            } else if (SDL_AudioStreamPut(converter, chunk, n) != 0) {
                sourceEnded = true;
            }
        }
        got = std::max(0, SDL_AudioStreamGet(converter, out, bytes));
    }
    got -= got % kFrameBytes;
    if (got < bytes && sourceEnded) ended = true;
    return got;
}

struct Output {
    SDL_AudioDeviceID device = 0;
    int rate = 0;
    int bufferFrames = 0;
    bool started = false;  // the device left its initial pause
    std::vector<std::unique_ptr<Stream>> streams;  // handle = index + 1
    std::vector<Uint8> decoded;
    std::vector<int32_t> mix;

    // Fade-out at process end, counted in frames; the callback counts the silent buffers after it.
    bool fading = false;
    int fadeFrames = 0;
    int fadeLeft = 0;
    int silentAfterFade = 0;

    bass_test::OutputFigures figures{};
    double lastFillStart = 0;
};

// Never destroyed: the audio thread may still run while static objects go away.
Output& output() {
    static Output* o = new Output;
    return *o;
}

Stream* findStream(Output& o, DWORD handle) {
    if (handle == 0 || handle > o.streams.size()) return nullptr;
    return o.streams[handle - 1].get();
}

void SDLCALL fillBuffer(void*, Uint8* out, int len) {
    Output& o = output();
    double start = secondsNow();
    if (o.lastFillStart > 0) {
        double gap = start - o.lastFillStart;
        o.figures.longestGapSeconds = std::max(o.figures.longestGapSeconds, gap);
        if (gap > 2 * o.figures.bufferSeconds) ++o.figures.lateBuffers;
    }
    o.lastFillStart = start;

    int16_t* samples = reinterpret_cast<int16_t*>(out);
    int totalFrames = len / kFrameBytes;
    bool allEnded = true;
    for (int done = 0; done < totalFrames;) {
        int frames = std::min(totalFrames - done, o.bufferFrames);
        std::fill(o.mix.begin(), o.mix.begin() + frames * kChannels, 0);
        int delivered = 0;
        for (auto& s : o.streams) {
            if (!s->playing || s->ended) continue;
            int got = s->read(o.decoded.data(), frames * kFrameBytes, o.figures.holes);
            const int16_t* d = reinterpret_cast<const int16_t*>(o.decoded.data());
            for (int i = 0; i < got / 2; ++i) o.mix[i] += d[i];
            delivered = std::max(delivered, got / kFrameBytes);
            if (!s->ended) allEnded = false;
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

    double busy = secondsNow() - start;
    ++o.figures.buffers;
    o.figures.busySeconds += busy;
    o.figures.longestFillSeconds = std::max(o.figures.longestFillSeconds, busy);
}

// Closes the output at process end. A stream that is still sounding is faded out first, so the
// music ends without a click: once a silent buffer has followed the faded one, the fade has
// gone to the device (whose close lets what it holds drain). The wait is bounded.
void closeAtExit() {
    Output& o = output();
    if (!o.device || !SDL_WasInit(SDL_INIT_AUDIO)) return;
    SDL_LockAudioDevice(o.device);
    bool sounding = o.started && std::any_of(o.streams.begin(), o.streams.end(), [](const auto& s) {
        return s->playing && !s->ended;
    });
    if (sounding) {
        o.fadeFrames = std::max(1, static_cast<int>(o.rate * kFadeSeconds));
        o.fadeLeft = o.fadeFrames;
        o.silentAfterFade = 0;
        o.fading = true;
    }
    SDL_UnlockAudioDevice(o.device);
    if (sounding) {
        double deadline = secondsNow() + 4 * o.figures.bufferSeconds + 0.1;
        for (;;) {
            SDL_LockAudioDevice(o.device);
            bool done = o.silentAfterFade >= 1;
            SDL_UnlockAudioDevice(o.device);
            if (done || secondsNow() > deadline) break;
            SDL_Delay(1);
        }
    }
    SDL_CloseAudioDevice(o.device);
    o.device = 0;
    o.streams.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    Output& o = output();
    if (o.device || device < 1 || freq < 8000 || freq > 192000) return FALSE;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;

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
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }

    // The device starts paused; the callback touches none of this until BASS_StreamPlay.
    o.device = id;
    o.rate = have.freq;
    o.bufferFrames = have.samples;
    o.decoded.assign(static_cast<size_t>(o.bufferFrames) * kFrameBytes, 0);
    o.mix.assign(static_cast<size_t>(o.bufferFrames) * kChannels, 0);
    o.figures = {};
    o.figures.bufferSeconds = static_cast<double>(have.samples) / have.freq;
    static bool exitHandlerSet = false;
    if (!exitHandlerSet) exitHandlerSet = std::atexit(closeAtExit) == 0;
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
    Output& o = output();
    if (!o.device || mem || !file || offset != 0 || length != 0) return 0;

    auto s = std::make_unique<Stream>();
    // Only a regular file: a FIFO or a directory in its place fails like a missing file.
    std::FILE* source = openRegularFile(static_cast<const char*>(file));
    if (!source) return 0;
    if (ov_open(source, &s->file, nullptr, 0) != 0) {
        std::fclose(source);  // ov_open keeps the file only when it succeeds
        return 0;
    }
    s->fileOpen = true;
    vorbis_info* info = ov_info(&s->file, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > 1000000) return 0;
    s->sourceRate = static_cast<int>(info->rate);
    s->sourceChannels = info->channels;
    s->sourceFrames = std::max<ogg_int64_t>(0, ov_pcm_total(&s->file, -1));
    if (s->sourceRate != o.rate || s->sourceChannels != kChannels) {
        s->converter = SDL_NewAudioStream(AUDIO_S16LSB, static_cast<Uint8>(s->sourceChannels),
                                          s->sourceRate, AUDIO_S16SYS, kChannels, o.rate);
        if (!s->converter) return 0;
    }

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
    SDL_LockAudioDevice(o.device);
    BOOL result = FALSE;
    if (Stream* s = findStream(o, handle)) {
        // The output frame, then the file's own frame that sounds at that moment.
        // Past 2^40 frames (years of sound) every file has ended; below it nothing overflows.
        QWORD frame = std::min<QWORD>(position / kFrameBytes, QWORD(1) << 40);
        ogg_int64_t sourceFrame = static_cast<ogg_int64_t>(
            s->converter ? frame * static_cast<QWORD>(s->sourceRate) / static_cast<QWORD>(o.rate)
                         : frame);
        if (sourceFrame >= s->sourceFrames) {
            s->sourceEnded = s->ended = true;
        } else if (ov_pcm_seek(&s->file, sourceFrame) == 0) {
            if (s->converter) SDL_AudioStreamClear(s->converter);
            s->sourceEnded = s->ended = false;
            result = TRUE;
        }
    }
    SDL_UnlockAudioDevice(o.device);
    return result;
}

bass_test::OutputFigures bass_test::outputFigures() {
    Output& o = output();
    if (!o.device) return o.figures;
    SDL_LockAudioDevice(o.device);
    OutputFigures f = o.figures;
    SDL_UnlockAudioDevice(o.device);
    return f;
}
