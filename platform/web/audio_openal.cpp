// The audio-library calls of bass_api.h for the browser: Emscripten's OpenAL, which plays
// through the page's Web Audio. A stream is the whole file, decoded once by the one music
// decoder when it is created (before the click that starts the demo, so starting costs
// nothing) into one buffer at the file's own rate; Web Audio converts it to the output's rate.
// Browsers let sound start only from a user's gesture: the page's click starts the demo.
#include "bass_api.h"

#include "music_decoder.h"
#include "web_page.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
    ALuint source = 0;
    double seconds = 0.0;  // the stream's length
    DWORD rate = 44100;    // the output's rate, for byte positions
    bool started = false;
};
Output output;

constexpr HSTREAM kStream = 1;
// The longest stream kept, in seconds: a bound on the memory a file can take.
constexpr int kLongestSeconds = 20 * 60;

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    if (device < 1 || freq == 0 || output.device) return FALSE;
    output.rate = freq;
    output.device = alcOpenDevice(nullptr);
    if (!output.device) return FALSE;
    output.context = alcCreateContext(output.device, nullptr);
    if (!output.context || !alcMakeContextCurrent(output.context)) {
        if (output.context) alcDestroyContext(output.context);
        alcCloseDevice(output.device);
        output = Output{};
        return FALSE;
    }
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
    if (!output.context || mem || offset || length || !file || output.source) return 0;
    MusicDecoder decoder(static_cast<const char*>(file));
    if (!decoder.ok()) return 0;
    // The whole sound decoded at once into one buffer (OpenAL's source then plays and seeks
    // it), in the file's own channels, or mixed down to stereo from more.
    const int channels = decoder.channels() <= 2 ? decoder.channels() : 2;
    const int64_t frames = std::min<int64_t>(decoder.frames(),
                                             static_cast<int64_t>(kLongestSeconds) * decoder.rate());
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    samples.resize(decoder.read(samples.data(), static_cast<size_t>(frames), channels) * channels);
    if (samples.empty()) samples.assign(channels, 0);
    alGenBuffers(1, &output.buffer);
    alBufferData(output.buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)),
                 decoder.rate());
    alGenSources(1, &output.source);
    alSourcei(output.source, AL_BUFFER, static_cast<ALint>(output.buffer));
    output.seconds = static_cast<double>(samples.size() / channels) / decoder.rate();
    return alGetError() == AL_NO_ERROR ? kStream : 0;
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL, DWORD) {
    if (handle != kStream || !output.source) return FALSE;
    alSourcePlay(output.source);
    output.started = true;
    return TRUE;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position) {
    if (handle != kStream || !output.source) return FALSE;
    const double seconds = static_cast<double>(position / 4) / output.rate;
    if (seconds >= output.seconds) {
        alSourceStop(output.source);
        return FALSE;
    }
    alSourcef(output.source, AL_SEC_OFFSET, static_cast<ALfloat>(seconds));
    return TRUE;
}

BOOL BASS_Free() {
    if (!output.device) return FALSE;
    if (output.source) {
        alSourceStop(output.source);
        alDeleteSources(1, &output.source);
    }
    if (output.buffer) alDeleteBuffers(1, &output.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(output.context);
    alcCloseDevice(output.device);
    output = Output{};
    return TRUE;
}

BOOL BASS_ChannelPause(DWORD handle) {
    if (handle != kStream || !output.source) return FALSE;
    alSourcePause(output.source);
    return TRUE;
}

namespace bass_test {
OutputFigures outputFigures() {
    OutputFigures figures{};
    figures.streamsEnded = !output.started;
    return figures;
}
}  // namespace bass_test
