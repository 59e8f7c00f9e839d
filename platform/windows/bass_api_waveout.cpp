// The audio-library calls on Windows: waveOut (winmm, part of every Windows) and libvorbisfile.
// Each stream has its own waveOut device opened in the file's own rate, 16-bit, with one or
// two channels, and its own feeding thread that decodes into a ring of buffers; Windows mixes
// the devices and converts them to what the hardware takes. The calls change a stream only
// under its lock, so a caller never waits longer than one buffer's decoding.
#include "bass_api.h"

#include <mmsystem.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kBuffers = 8;
// 186 ms at 44100 Hz a buffer, 1.5 s queued: the demo has nothing to keep in step with the
// sound, so a deep queue that rides out a busy frame loop is worth more than low latency.
constexpr int kBufferFrames = 8192;

// One Ogg Vorbis file and the device it plays on. Lives on the heap and never moves:
// libvorbisfile and the feeding thread keep pointers into it.
struct Stream {
    OggVorbis_File file{};
    bool fileOpen = false;
    int rate = 0;
    int fileChannels = 0;
    int channels = 0;  // what the device gets: the file's first two channels at most
    ogg_int64_t frames = 0;
    ogg_int64_t queueStart = 0;  // the file frame at which the device's queue began

    HWAVEOUT device = nullptr;
    HANDLE bufferDone = nullptr;  // signalled by the device whenever it hands a buffer back
    HANDLE thread = nullptr;
    CRITICAL_SECTION lock;
    WAVEHDR headers[kBuffers]{};
    std::vector<char> data[kBuffers];
    bool playing = false;
    bool ended = false;    // the file has nothing more to give
    bool closing = false;  // the process is ending: the thread stops feeding

    Stream() { InitializeCriticalSection(&lock); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (device) {
            waveOutReset(device);
            for (WAVEHDR& h : headers)
                if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &h, sizeof h);
            waveOutClose(device);
        }
        if (bufferDone) CloseHandle(bufferDone);
        if (fileOpen) ov_clear(&file);
        DeleteCriticalSection(&lock);
    }

    // Decodes up to `bytes` bytes (whole device frames) into `out`; fewer only at the end.
    int decode(char* out, int bytes);
    // Fills every buffer that the device has handed back and queues it again. Under `lock`.
    void feed();
};

int Stream::decode(char* out, int bytes) {
    int got = 0;
    const int fileFrameBytes = 2 * fileChannels;
    std::vector<char> wide;
    while (got < bytes && !ended) {
        int section = 0;
        long n;
        if (fileChannels == channels) {
            n = ov_read(&file, out + got, bytes - got, 0, 2, 1, &section);
        } else {
            // More than two channels: decode whole file frames, keep the first two of each.
            int want = (bytes - got) / (2 * channels) * fileFrameBytes;
            wide.resize(static_cast<size_t>(want));
            n = ov_read(&file, wide.data(), want, 0, 2, 1, &section);
            if (n > 0) {
                long framesRead = n / fileFrameBytes;
                for (long f = 0; f < framesRead; ++f)
                    std::copy_n(&wide[static_cast<size_t>(f * fileFrameBytes)], 4, out + got + f * 4);
                n = framesRead * 4;
            }
        }
        if (n == OV_HOLE) continue;  // a gap in the file is skipped
        // A chained file whose next link changes rate or channel count is not one stream.
        vorbis_info* info = n > 0 ? ov_info(&file, section) : nullptr;
        if (n <= 0 || !info || info->channels != fileChannels || info->rate != rate) {
            ended = true;
            break;
        }
        got += static_cast<int>(n);
    }
    return got - got % (2 * channels);
}

void Stream::feed() {
    if (!playing || closing) return;
    for (int i = 0; i < kBuffers && !ended; ++i) {
        WAVEHDR& h = headers[i];
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) continue;  // still queued
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &h, sizeof h);
        int bytes = decode(data[i].data(), static_cast<int>(data[i].size()));
        if (bytes == 0) break;
        h = WAVEHDR{};
        h.lpData = data[i].data();
        h.dwBufferLength = static_cast<DWORD>(bytes);
        if (waveOutPrepareHeader(device, &h, sizeof h) != MMSYSERR_NOERROR ||
            waveOutWrite(device, &h, sizeof h) != MMSYSERR_NOERROR) {
            ended = true;  // the device is gone: nothing more can play
            break;
        }
    }
}

DWORD WINAPI feedingThread(void* arg) {
    Stream* s = static_cast<Stream*>(arg);
    for (;;) {
        WaitForSingleObject(s->bufferDone, 50);
        EnterCriticalSection(&s->lock);
        bool closing = s->closing;
        if (!closing) s->feed();
        LeaveCriticalSection(&s->lock);
        if (closing) return 0;
    }
}

struct Output {
    bool open = false;
    DWORD rate = 0;
    std::vector<std::unique_ptr<Stream>> streams;  // handle = index + 1
};

// Never destroyed: a feeding thread may still run while static objects go away.
Output& output() {
    static Output* o = new Output;
    return *o;
}

Stream* findStream(DWORD handle) {
    Output& o = output();
    if (handle == 0 || handle > o.streams.size()) return nullptr;
    return o.streams[handle - 1].get();
}

// At process end the feeding threads stop and the devices close, before the runtime goes.
void closeAtExit() {
    for (auto& s : output().streams) {
        EnterCriticalSection(&s->lock);
        s->closing = true;
        LeaveCriticalSection(&s->lock);
        if (s->thread) {
            SetEvent(s->bufferDone);
            WaitForSingleObject(s->thread, 1000);
            CloseHandle(s->thread);
            s->thread = nullptr;
        }
    }
    output().streams.clear();
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    Output& o = output();
    if (o.open || device < 1 || freq < 8000 || freq > 192000) return FALSE;
    if (waveOutGetNumDevs() == 0) return FALSE;
    o.open = true;
    o.rate = freq;
    static bool exitHandlerSet = false;
    if (!exitHandlerSet) exitHandlerSet = std::atexit(closeAtExit) == 0;
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
    Output& o = output();
    if (!o.open || mem || !file || offset != 0 || length != 0) return 0;

    auto s = std::make_unique<Stream>();
    if (ov_fopen(static_cast<const char*>(file), &s->file) != 0) return 0;
    s->fileOpen = true;
    vorbis_info* info = ov_info(&s->file, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > 1000000) return 0;
    s->rate = static_cast<int>(info->rate);
    s->fileChannels = info->channels;
    s->channels = std::min(info->channels, 2);
    s->frames = std::max<ogg_int64_t>(0, ov_pcm_total(&s->file, -1));
    for (auto& d : s->data) d.resize(static_cast<size_t>(kBufferFrames) * 2 * s->channels);

    s->bufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!s->bufferDone) return 0;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(s->channels);
    format.nSamplesPerSec = static_cast<DWORD>(s->rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * s->channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (waveOutOpen(&s->device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(s->bufferDone), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        s->device = nullptr;
        return 0;
    }
    waveOutPause(s->device);  // stopped at its start until BASS_StreamPlay
    o.streams.push_back(std::move(s));
    return static_cast<HSTREAM>(o.streams.size());
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL, DWORD) {
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    EnterCriticalSection(&s->lock);
    bool start = !s->playing;
    s->playing = true;
    s->feed();
    waveOutRestart(s->device);
    LeaveCriticalSection(&s->lock);
    if (start && !s->thread) s->thread = CreateThread(nullptr, 0, feedingThread, s, 0, nullptr);
    return TRUE;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position) {
    Output& o = output();
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    // The output frame (4 bytes at the rate given to BASS_Init), then the file's own frame that
    // sounds at that moment. Past 2^40 frames (years of sound) every file has ended.
    QWORD frame = std::min<QWORD>(position / 4, QWORD(1) << 40);
    ogg_int64_t fileFrame =
        static_cast<ogg_int64_t>(frame * static_cast<QWORD>(s->rate) / static_cast<QWORD>(o.rate));
    EnterCriticalSection(&s->lock);
    // Moving to where the queue began (as right after BASS_StreamPlay, when the demo asks for
    // the start) keeps the queue: dropping what the device has already started would cut the
    // sound, and at most the first moments would differ.
    if (fileFrame == s->queueStart && fileFrame < s->frames) {
        LeaveCriticalSection(&s->lock);
        return TRUE;
    }
    // What is queued was decoded from the old position: drop it, then queue from the new one.
    waveOutReset(s->device);
    for (WAVEHDR& h : s->headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(s->device, &h, sizeof h);
    s->queueStart = fileFrame;
    if (!s->playing) waveOutPause(s->device);
    BOOL result = FALSE;
    if (fileFrame >= s->frames) {
        s->ended = true;
    } else if (ov_pcm_seek(&s->file, fileFrame) == 0) {
        s->ended = false;
        result = TRUE;
    }
    s->feed();
    LeaveCriticalSection(&s->lock);
    return result;
}
