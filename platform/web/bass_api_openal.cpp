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
    if (!decoder.ok() || decoder.channels() < 1 || decoder.channels() > 2) return 0;
    // Decoded a second at a time until ten silent seconds in a row (read() gives silence past
    // the end) or the longest stream kept, then trimmed of its trailing silence: the same
    // sound as the file's, whatever silences it holds.
    std::vector<int16_t> samples;
    const size_t channels = static_cast<size_t>(decoder.channels());
    const size_t piece = static_cast<size_t>(decoder.rate());
    std::vector<int16_t> chunk(piece * channels);
    for (int silentPieces = 0, pieces = 0; silentPieces < 10 && pieces < kLongestSeconds; ++pieces) {
        decoder.read(chunk.data(), piece);
        bool silent = true;
        for (int16_t s : chunk) silent = silent && s == 0;
        silentPieces = silent ? silentPieces + 1 : 0;
        samples.insert(samples.end(), chunk.begin(), chunk.end());
    }
    while (!samples.empty() && samples.back() == 0) samples.pop_back();
    samples.resize(samples.size() / channels * channels);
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

void stopMusic() {
    if (output.source) alSourceStop(output.source);
}

namespace bass_test {
OutputFigures outputFigures() {
    OutputFigures figures{};
    figures.streamsEnded = !output.started;
    return figures;
}
}  // namespace bass_test
