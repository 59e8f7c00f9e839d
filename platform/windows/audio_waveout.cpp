// The audio-library calls on Windows: waveOut (winmm, part of every Windows), the files decoded
// by MusicDecoder. Each stream has its own waveOut device opened in the file's own rate, 16-bit,
// mono for a mono file and stereo for the rest (mixed down by MusicDecoder), and its own feeding
// thread that decodes into a ring of buffers; Windows mixes the devices and converts them to
// what the hardware takes. The calls change a stream only under its lock, so a caller never
// waits longer than one buffer's decoding.
#include "bass_api.h"

#include "music_decoder.h"

#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kBuffers = 8;
// 186 ms at 44100 Hz a buffer, 1.5 s queued: the demo has nothing to keep in step with the
// sound, so a deep queue that rides out a busy frame loop is worth more than low latency.
constexpr int kBufferFrames = 8192;

// One Ogg Vorbis file and the device it plays on. Lives on the heap and never moves: the
// device and the feeding thread keep pointers into it.
struct Stream {
    MusicDecoder source;
    int channels = 0;  // what the device gets: 1 for a mono file, else 2
    int64_t queueStart = 0;  // the file frame at which the device's queue began

    HWAVEOUT device = nullptr;
    HANDLE bufferDone = nullptr;  // signalled by the device whenever it hands a buffer back
    HANDLE thread = nullptr;
    CRITICAL_SECTION lock;
    WAVEHDR headers[kBuffers]{};
    std::vector<int16_t> data[kBuffers];
    bool playing = false;
    bool ended = false;    // the file has nothing more to give
    bool closing = false;  // the output is closing: the thread stops feeding

    explicit Stream(const char* path) : source(path) { InitializeCriticalSection(&lock); }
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
        DeleteCriticalSection(&lock);
    }

    // Fills every buffer that the device has handed back and queues it again. Under `lock`.
    void feed();
};

void Stream::feed() {
    if (!playing || closing) return;
    for (int i = 0; i < kBuffers && !ended; ++i) {
        WAVEHDR& h = headers[i];
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) continue;  // still queued
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &h, sizeof h);
        const size_t room = data[i].size() / static_cast<size_t>(channels);
        const size_t frames = source.read(data[i].data(), room, channels);
        if (frames < room) ended = true;
        if (frames == 0) break;
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<char*>(data[i].data());
        h.dwBufferLength = static_cast<DWORD>(frames * channels * 2);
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

// Never destroyed: in a process that ends without BASS_Free a feeding thread may still run
// while static objects go away.
Output& output() {
    static Output* o = new Output;
    return *o;
}

Stream* findStream(DWORD handle) {
    Output& o = output();
    if (handle == 0 || handle > o.streams.size()) return nullptr;
    return o.streams[handle - 1].get();
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    Output& o = output();
    if (o.open || device < 1 || freq < 8000 || freq > 192000) return FALSE;
    if (waveOutGetNumDevs() == 0) return FALSE;
    o.open = true;
    o.rate = freq;
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
    Output& o = output();
    if (!o.open || mem || !file || offset != 0 || length != 0) return 0;

    auto s = std::make_unique<Stream>(static_cast<const char*>(file));
    if (!s->source.ok()) return 0;
    s->channels = s->source.channels() == 1 ? 1 : 2;
    for (auto& d : s->data) d.resize(static_cast<size_t>(kBufferFrames) * s->channels);

    s->bufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!s->bufferDone) return 0;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(s->channels);
    format.nSamplesPerSec = static_cast<DWORD>(s->source.rate());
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

BOOL BASS_ChannelPause(DWORD handle) {
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    EnterCriticalSection(&s->lock);
    s->playing = false;
    waveOutPause(s->device);
    LeaveCriticalSection(&s->lock);
    return TRUE;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position) {
    Output& o = output();
    Stream* s = findStream(handle);
    if (!s) return FALSE;
    // The output frame (4 bytes at the rate given to BASS_Init), then the file's own frame that
    // sounds at that moment. Past 2^40 frames (years of sound) every file has ended.
    QWORD frame = std::min<QWORD>(position / 4, QWORD(1) << 40);
    const int64_t fileFrame =
        static_cast<int64_t>(frame * static_cast<QWORD>(s->source.rate()) / static_cast<QWORD>(o.rate));
    EnterCriticalSection(&s->lock);
    // Moving to where the queue began (as right after BASS_StreamPlay, when the demo asks for
    // the start) keeps the queue: dropping what the device has already started would cut the
    // sound, and at most the first moments would differ.
    if (fileFrame == s->queueStart && fileFrame < s->source.frames()) {
        LeaveCriticalSection(&s->lock);
        return TRUE;
    }
    // What is queued was decoded from the old position: drop it, then queue from the new one.
    waveOutReset(s->device);
    for (WAVEHDR& h : s->headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(s->device, &h, sizeof h);
    s->queueStart = fileFrame;
    if (!s->playing) waveOutPause(s->device);
    const BOOL result = s->source.seek(fileFrame) ? TRUE : FALSE;
    s->ended = !result;
    s->feed();
    LeaveCriticalSection(&s->lock);
    return result;
}

BOOL BASS_Free() {
    Output& o = output();
    if (!o.open) return FALSE;
    // The feeding threads stop first; then the devices close with their streams.
    for (auto& s : o.streams) {
        EnterCriticalSection(&s->lock);
        s->closing = true;
        LeaveCriticalSection(&s->lock);
        if (s->thread) {
            SetEvent(s->bufferDone);
            WaitForSingleObject(s->thread, INFINITE);  // it ends after at most one buffer's decoding
            CloseHandle(s->thread);
            s->thread = nullptr;
        }
    }
    o.streams.clear();
    o.open = false;
    return TRUE;
}
