// The demo's soundtrack as a score for the synthesizer: a calm 30-second intro, then 60 seconds
// at 120 beats a minute whose strongest accents fall every 4 seconds, fading out by second 90.
#pragma once

#include "synth.h"
#include "timeline.h"

#include <cstdint>
#include <vector>

namespace synth {

constexpr double songMainStart = introSeconds;  // drums, bass and lead from here on
constexpr double songAccentPeriod = 4.0;  // crash and full kick at songMainStart + k · 4 s
constexpr double songEnd = timelineSeconds;     // silent from here on
constexpr double songSeconds = songEnd + 3.0;   // a little silence after the end of the timeline
constexpr float songOggQuality = 0.5f;  // Vorbis quality of the demo's file

// Every track of the song, notes in seconds.
std::vector<Track> songTracks();

// The whole song mixed and mastered: interleaved stereo at sampleRate, 16 bits, peaking at
// −2.5 dBFS, so that the encoded file, whose peaks move by up to 1 dB, stays under −1 dBFS.
// The same every time.
std::vector<int16_t> renderSong();

}  // namespace synth
