// The score: chords per bar, patterns per section, two lead phrases; turned into note lists.
// Time grid: 120 beats a minute, four beats a bar, so a beat is 0.5 s and a bar 2 s; bar 15
// (30 s) opens the main part, and every second bar from there carries the accent.
#include "synth_song.h"

#include <algorithm>

namespace synth {

namespace {

constexpr double beat = 0.5;
constexpr double bar = 4 * beat;
// Sections, by their first bar: intro, main part A, B, A again, outro, and the last chord.
constexpr int mainBar = static_cast<int>(songMainStart / bar);  // 30 s
static_assert(mainBar * bar == songMainStart, "the main part starts on a bar line");
constexpr int bBar = 23;       // 46 s
constexpr int repriseBar = 31; // 62 s
constexpr int outroBar = 39;   // 78 s
constexpr int endBar = 43;     // 86 s: the last accent, then the song rings out
constexpr double echoDelay = 0.75 * beat;  // dotted eighth

double at(int barIndex, double beats) { return barIndex * bar + beats * beat; }

struct Chord {
    float bass;      // root in the bass register
    float pad[4];    // voicing, also the arpeggio's tones an octave up
};

const Chord Am = {33, {57, 60, 64, 69}};
const Chord F = {41, {57, 60, 65, 69}};
const Chord C = {36, {55, 60, 64, 67}};
const Chord G = {31, {55, 59, 62, 67}};
const Chord Dm = {38, {57, 62, 65, 69}};
const Chord E = {40, {56, 59, 64, 68}};

// One chord per bar, from bar 0 to the final bar.
const Chord* const chords[endBar + 1] = {
    // intro: bars 0-14
    &Am, &Am, &F, &F, &C, &C, &G, &G, &Am, &Am, &F, &F, &Dm, &Dm, &E,
    // main A: bars 15-22
    &Am, &Am, &F, &F, &C, &C, &G, &G,
    // main B: bars 23-30
    &Dm, &Dm, &Am, &Am, &F, &F, &E, &E,
    // main A again, lead an octave up: bars 31-38
    &Am, &Am, &F, &F, &C, &C, &G, &G,
    // outro: bars 39-42, then the last chord
    &Am, &Am, &F, &F, &Am,
};

enum class Section { Intro, A, B, A2, Outro, End };

Section sectionOf(int b) {
    if (b < mainBar) return Section::Intro;
    if (b < bBar) return Section::A;
    if (b < repriseBar) return Section::B;
    if (b < outroBar) return Section::A2;
    if (b < endBar) return Section::Outro;
    return Section::End;
}

bool accentBar(int b) { return b >= mainBar && (b - mainBar) % 2 == 0; }

struct Phrase {
    float beats, length, key;
};

// Lead phrases, one bar a line: (beat in the phrase, length in beats, key).
const Phrase phraseA[] = {
    {0, 1, 69}, {1, 1, 72}, {2, 1.5f, 76}, {3.5f, 0.5f, 74},        // Am
    {4, 2, 72}, {6, 1, 71}, {7, 1, 69},                             // Am
    {8, 0.5f, 69}, {8.5f, 0.5f, 72}, {9, 2, 77}, {11, 1, 76},       // F
    {12, 1, 74}, {13, 1, 72}, {14, 2, 69},                          // F
    {16, 1, 67}, {17, 1, 72}, {18, 1, 76}, {19, 1, 79},             // C
    {20, 2, 76}, {22, 1, 74}, {23, 1, 72},                          // C
    {24, 1.5f, 74}, {25.5f, 0.5f, 71}, {26, 1, 67}, {27, 1, 71},    // G
    {28, 3, 74},                                                    // G
};

const Phrase phraseB[] = {
    {0, 1, 77}, {1, 0.5f, 76}, {1.5f, 0.5f, 74}, {2, 2, 81},        // Dm
    {4, 1, 79}, {5, 1, 77}, {6, 1, 76}, {7, 1, 74},                 // Dm
    {8, 1.5f, 76}, {9.5f, 0.5f, 72}, {10, 2, 69},                   // Am
    {12, 1, 72}, {13, 1, 76}, {14, 2, 81},                          // Am
    {16, 1, 81}, {17, 0.5f, 79}, {17.5f, 0.5f, 77}, {18, 2, 84},    // F
    {20, 1, 81}, {21, 1, 79}, {22, 1, 77}, {23, 1, 76},             // F
    {24, 2, 80}, {26, 1, 83}, {27, 1, 80},                          // E
    {28, 3, 76},                                                    // E
};

template <size_t n>
void addPhrase(Track& t, const Phrase (&phrase)[n], int firstBar, float transpose, float velocity) {
    for (const Phrase& p : phrase)
        t.notes.push_back({at(firstBar, p.beats), p.length * beat * 0.92, p.key + transpose, velocity});
}

Track pads() {
    Track t{Instrument::Pad, 0.22f, 0.0f, 0.0f, 0.55f, {}};
    for (int b = 0; b <= endBar;) {
        int e = b + 1;
        while (e <= endBar && chords[e] == chords[b]) ++e;
        double length = e > endBar ? songEnd - at(b, 0) : (e - b) * bar;
        float velocity = sectionOf(b) == Section::Intro ? 0.75f : 0.6f;
        for (float key : chords[b]->pad) t.notes.push_back({at(b, 0), length, key, velocity});
        // In the second half of the intro the pad reaches down to the root, before the bass comes.
        if (b >= 8 && b < mainBar) t.notes.push_back({at(b, 0), length, chords[b]->bass + 12.0f, 0.7f});
        b = e;
    }
    return t;
}

// Quarter notes in the intro and the outro, eighths in the main part, sixteenths in its reprise.
Track arpeggio() {
    Track t{Instrument::Pluck, 0.30f, -0.3f, 0.55f, 0.4f, {}};
    const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int b = 2; b < endBar; ++b) {
        Section s = sectionOf(b);
        int perBeat = s == Section::Intro || s == Section::Outro ? 1 : s == Section::A2 ? 4 : 2;
        float velocity = s == Section::Intro ? 0.55f : s == Section::Outro ? 0.5f : 0.4f;
        for (int i = 0; i < 4 * perBeat; ++i) {
            float key = chords[b]->pad[order[i % 8]] + 12.0f;
            double step = beat / perBeat;
            // A little accent on each beat keeps the faster patterns from sounding mechanical.
            float v = velocity * (i % perBeat == 0 ? 1.0f : 0.75f);
            t.notes.push_back({at(b, 0) + i * step, step * 0.8, key, v});
        }
    }
    for (float key : chords[endBar]->pad) t.notes.push_back({at(endBar, 0), 2.0, key + 12.0f, 0.4f});
    return t;
}

Track bassLine() {
    Track t{Instrument::Bass, 0.55f, 0.0f, 0.0f, 0.0f, {}};
    // Semitones above the root for each eighth of a bar; −1 rests.
    const int offbeat[8] = {-1, 0, -1, 0, -1, 0, -1, 12};
    const int rolling[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    const int driving[8] = {0, 12, 0, 12, 0, 12, 7, 12};
    for (int b = mainBar; b < endBar; ++b) {
        Section s = sectionOf(b);
        const int* pattern = s == Section::B ? rolling : s == Section::A2 ? driving : offbeat;
        for (int i = 0; i < 8; ++i) {
            // The accent's bar starts on the root, whatever the pattern.
            if (pattern[i] < 0 && !(i == 0 && accentBar(b))) continue;
            float v = i == 0 && accentBar(b) ? 1.0f : 0.8f;
            t.notes.push_back({at(b, i * 0.5), 0.2, chords[b]->bass + std::max(pattern[i], 0), v});
        }
    }
    t.notes.push_back({at(endBar, 0), songEnd - at(endBar, 0), chords[endBar]->bass, 1.0f});
    return t;
}

Track leadLine() {
    Track t{Instrument::Lead, 0.55f, 0.05f, 0.35f, 0.3f, {}};
    addPhrase(t, phraseA, mainBar, 0, 0.8f);
    addPhrase(t, phraseB, bBar, 0, 0.85f);
    // The reprise doubles the tune, the octave above leading.
    addPhrase(t, phraseA, repriseBar, 12, 0.7f);
    addPhrase(t, phraseA, repriseBar, 0, 0.45f);
    return t;
}

// The accent, every second bar of the main part: full kick and crash on its first beat.
Track kicks() {
    Track t{Instrument::Kick, 0.9f, 0.0f, 0.0f, 0.0f, {}};
    for (int b = mainBar; b < endBar; ++b) {
        for (int i = 0; i < 4; ++i) {
            float velocity = i == 0 && accentBar(b) ? 1.0f : 0.5f;
            t.notes.push_back({at(b, i), 0.5, 0, velocity});
        }
    }
    t.notes.push_back({at(endBar, 0), 0.5, 0, 1.0f});
    return t;
}

Track crashes() {
    Track t{Instrument::Crash, 0.5f, 0.1f, 0.0f, 0.25f, {}};
    for (int b = mainBar; b <= endBar; b += 2) t.notes.push_back({at(b, 0), 3.5, 0, 1.0f});
    return t;
}

// The last bar before B, the reprise and the outro ends with a snare and tom fill.
bool fillBar(int b) { return b == bBar - 1 || b == repriseBar - 1 || b == outroBar - 1; }

Track snares() {
    Track t{Instrument::Snare, 0.8f, -0.05f, 0.0f, 0.3f, {}};
    // From the main part's second accent on: beats two and four.
    for (int b = mainBar + 2; b < endBar; ++b) {
        t.notes.push_back({at(b, 1), 0.4, 0, 0.8f});
        if (fillBar(b)) {
            for (int i = 0; i < 4; ++i) t.notes.push_back({at(b, 2 + 0.25 * i), 0.4, 0, 0.35f + 0.08f * i});
        } else {
            t.notes.push_back({at(b, 3), 0.4, 0, 0.8f});
        }
    }
    return t;
}

Track toms() {
    Track t{Instrument::Tom, 0.8f, 0.15f, 0.0f, 0.3f, {}};
    const float keys[4] = {50, 47, 43, 40};
    for (int b = mainBar; b < endBar; ++b) {
        if (!fillBar(b)) continue;
        for (int i = 0; i < 4; ++i) t.notes.push_back({at(b, 3 + 0.25 * i), 0.5, keys[i], 0.6f + 0.05f * i});
    }
    return t;
}

Track closedHats() {
    Track t{Instrument::ClosedHat, 0.4f, 0.25f, 0.0f, 0.05f, {}};
    for (int b = mainBar; b < endBar; ++b) {
        Section s = sectionOf(b);
        if (s == Section::B) {
            for (int i = 0; i < 16; ++i) t.notes.push_back({at(b, 0.25 * i), 0.1, 0, i % 2 ? 0.45f : 0.75f});
        } else if (s == Section::A2) {
            for (int i = 0; i < 4; ++i) t.notes.push_back({at(b, i), 0.1, 0, 0.6f});
        } else {
            for (int i = 0; i < 4; ++i) t.notes.push_back({at(b, i + 0.5), 0.1, 0, 0.8f});
        }
    }
    return t;
}

Track openHats() {
    Track t{Instrument::OpenHat, 0.3f, 0.3f, 0.0f, 0.1f, {}};
    for (int b = repriseBar; b < outroBar; ++b)
        for (int i = 0; i < 4; ++i) t.notes.push_back({at(b, i + 0.5), 0.4, 0, 0.8f});
    return t;
}

// Four seconds of rising noise that lead the intro into the main part.
Track riser() {
    Track t{Instrument::Riser, 0.25f, 0.0f, 0.0f, 0.4f, {}};
    t.notes.push_back({at(mainBar - 2, 0), 2 * bar, 0, 1.0f});
    return t;
}

}  // namespace

std::vector<Track> songTracks() {
    return {pads(), arpeggio(), bassLine(), leadLine(), kicks(), crashes(),
            snares(), toms(), closedHats(), openHats(), riser()};
}

std::vector<int16_t> renderSong() {
    Mixer mixer(songSeconds, echoDelay);
    for (const Track& t : songTracks()) mixer.add(t);
    mixer.setMasterCurve({{85.5, 1.0f}, {songEnd - 0.2, 0.0f}});
    return mixer.master(-2.5f);
}

}  // namespace synth
