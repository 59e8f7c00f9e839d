// Build tool: synthesizes the demo's soundtrack and writes it as Ogg Vorbis.
// Usage: make_music <output.ogg>. Exit status 1 when the file cannot be written, 2 on a bad
// command line (exit_status.h).
#include "exit_status.h"
#include "ogg_encoder.h"
#include "synth_song.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music <output.ogg>\n");
        return kUsage;
    }
    std::vector<int16_t> pcm = synth::renderSong();
    size_t frames = pcm.size() / 2;
    if (!encodeOggVorbis(argv[1], pcm.data(), frames, 2, synth::sampleRate, synth::songOggQuality)) return kFailure;
    std::printf("%s: %.1f s of music\n", argv[1], static_cast<double>(frames) / synth::sampleRate);
    return kSuccess;
}
