// A small software synthesizer for the demo's music: notes on instrument tracks, rendered into
// a stereo mix with echo and reverb sends, then mastered to clean 16-bit PCM.
// Everything is deterministic: no clock, no global random state, fixed noise seeds per note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace synth {

constexpr int sampleRate = 44100;

// One note: start and length in seconds, key as a MIDI note number (69 is A4 at 440 Hz),
// velocity 0 to 1. Drums sound for their own time whatever the length, and only the tom takes a
// pitch from the key; the riser swells over the length and ignores the key. Pitched notes ring
// on after their length for their instrument's release.
struct Note {
    double start;
    double length;
    float key;
    float velocity;
};

enum class Instrument { Pad, Pluck, Bass, Lead, Kick, Snare, ClosedHat, OpenHat, Crash, Tom, Riser };

// A track plays its notes on one instrument. pan runs from −1 (left) to 1 (right); the sends
// feed the shared echo (a ping-pong delay) and the shared reverb.
struct Track {
    Instrument instrument;
    float gain = 1.0f;
    float pan = 0.0f;
    float echoSend = 0.0f;
    float reverbSend = 0.0f;
    std::vector<Note> notes;
};

float keyToHz(float key);

// The mix of a whole piece. Tracks add into it in any order; master() then runs the effects and
// the master chain. Whatever reaches past the end of the piece, notes, echoes or reverb, is
// faded out over 10 ms rather than cut.
class Mixer {
public:
    // seconds: the length of the piece; echoDelay: seconds between the echo's repeats.
    Mixer(double seconds, double echoDelay);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void add(const Track& track);

    // Sets a master gain curve as (time, gain) points; gain is interpolated between them with
    // smooth (raised-cosine) steps, held before the first and after the last point.
    void setMasterCurve(std::vector<std::pair<double, float>> points);

    // Echo and reverb, a high-pass that removes DC and rumble, the master curve, a look-ahead
    // peak limiter and a final scale to peakDb (dBFS). Returns interleaved stereo samples.
    // Call it once, after the last add(): it works on the mix in place.
    std::vector<int16_t> master(float peakDb);

private:
    size_t frameCount;
    double echoDelay;
    std::vector<float> left, right;  // dry stereo mix
    std::vector<float> echoIn;       // mono echo send
    std::vector<float> reverbIn;     // mono reverb send
    std::vector<std::pair<double, float>> masterCurve;
};

}  // namespace synth
