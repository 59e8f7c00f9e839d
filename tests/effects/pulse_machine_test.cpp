// The main scene's pulse machine: its window edges, the panel count's course over many beats,
// and a missed window stopping it for good.
#include "frame_replay.h"
#include "main_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// A phase in a failure message by its name.
void PrintTo(PulsePhase phase, std::ostream* out) {
    const char* names[] = {"WaitingForBeat", "PulseRunning", "CountStepped"};
    const int value = static_cast<int>(phase);
    *out << (value >= 0 && value <= 2 ? names[value] : "PulsePhase(" + std::to_string(value) + ")");
}

namespace {

constexpr PulsePhase waiting = PulsePhase::WaitingForBeat;
constexpr PulsePhase running = PulsePhase::PulseRunning;
constexpr PulsePhase stepped = PulsePhase::CountStepped;

// The float just below or at x, and the float just above x.
float atOrBelow(double x) {
    float f = static_cast<float>(x);
    return static_cast<double>(f) > x ? std::nextafter(f, -1e30f) : f;
}
float above(double x) {
    float f = static_cast<float>(x);
    return static_cast<double>(f) <= x ? std::nextafter(f, 1e30f) : f;
}

MainSceneState stateWith(PulsePhase phase, float beat = 30.0f) {
    MainSceneState s;
    s.beatTime = beat;
    s.phase = phase;
    s.panelCount = 3;
    s.countStep = 1;
    s.pulseScale = 9.0f;  // a value the machine never sets, to see whether rule 4 ran
    return s;
}

bool sameState(const MainSceneState& a, const MainSceneState& b) {
    return a.beatTime == b.beatTime && a.phase == b.phase && a.panelCount == b.panelCount &&
           a.countStep == b.countStep && a.pulseScale == b.pulseScale;
}

}  // namespace

TEST(PulseMachine, RulesAtTheWindowEdges) {
    const double b = 30.0;
    struct Case {
        const char* what;
        PulsePhase phaseBefore;
        float t;
        PulsePhase phase;  // expected after the step
        int panelCount;    // expected after the step
        bool rearmed;      // beatTime moved to t + 3
        bool scaled;       // rule 4 set pulseScale
    };
    const Case cases[] = {
        {"t = B: nothing", waiting, static_cast<float>(b), waiting, 3, false, false},
        {"just after B: pulse starts", waiting, above(b), running, 3, false, true},
        {"B + 0.25: pulse runs", waiting, static_cast<float>(b + 0.25), running, 3, false, true},
        {"B + 0.5, pulse running: rule 3 leaves it, rule 4 scales", running,
         static_cast<float>(b + 0.5), running, 3, false, true},
        {"B + 0.5, stepped: re-arms", stepped, static_cast<float>(b + 0.5), waiting, 3, true, false},
        {"B + 0.5, waiting: nothing", waiting, static_cast<float>(b + 0.5), waiting, 3, false, false},
        {"at or below B + 0.55: still rule 3", running, atOrBelow(b + 0.55), running, 3, false, true},
        {"above B + 0.55: steps the count", running, above(b + 0.55), stepped, 4, false, true},
        {"B + 0.75, already stepped: no second step", stepped, static_cast<float>(b + 0.75), stepped, 3,
         false, true},
        {"below B + 1: steps the count", running, atOrBelow(b + 1.0 - 1e-6), stepped, 4, false, true},
        {"B + 1, stepped: re-arms", stepped, static_cast<float>(b + 1.0), waiting, 3, true, false},
        {"B + 1, pulse never stepped: only scales", running, static_cast<float>(b + 1.0), running, 3,
         false, true},
        {"last float within B + 1.05f: re-arms", stepped, atOrBelow(b + static_cast<double>(1.05f)),
         waiting, 3, true, false},
        {"first float past B + 1.05f: nothing", stepped, above(b + static_cast<double>(1.05f)), stepped,
         3, false, false},
        {"before B: nothing", waiting, static_cast<float>(b - 0.25), waiting, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainSceneState s = stateWith(c.phaseBefore, static_cast<float>(b));
        stepPulseMachine(c.t, s);
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.panelCount, c.panelCount);
        EXPECT_EQ(s.countStep, 1);
        EXPECT_EQ(s.beatTime, c.rearmed ? c.t + 3.0f : static_cast<float>(b));
        if (c.scaled)
            EXPECT_EQ(s.pulseScale, 2.0f - 4.0f * (c.t - s.beatTime));
        else
            EXPECT_EQ(s.pulseScale, 9.0f);
    }
}

TEST(PulseMachine, EqualityAtTheEndOfTheWindowActs) {
    // With B = 0 the window's end B + 1.05f is a float itself, so t can equal it.
    MainSceneState s = stateWith(stepped, 0.0f);
    stepPulseMachine(1.05f, s);
    EXPECT_EQ(s.phase, waiting);
    EXPECT_EQ(s.beatTime, 1.05f + 3.0f);
}

TEST(PulseMachine, CountRunsUpToSevenDownToMinusOneAndBack) {
    // A 60-frames-a-second run from the start of the main scene: one step per beat.
    MainSceneState s = initialMainSceneState(30.0f);
    std::vector<int> counts;
    std::vector<float> beats{s.beatTime};
    for (long k = 1800; k < 1800 + 60L * 80; ++k) {
        const float t = static_cast<float>(k / 60.0);
        const int before = s.panelCount;
        const float beat = s.beatTime;
        stepPulseMachine(t, s);
        if (s.panelCount != before) counts.push_back(s.panelCount);
        if (s.beatTime != beat) beats.push_back(s.beatTime);
        // The ring's scale never leaves [-2, 2].
        ASSERT_LE(std::fabs(s.pulseScale), 2.0f + 1e-5f) << "t = " << t;
    }
    const std::vector<int> expected = {2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, -1, 0, 1, 2, 3, 4};
    ASSERT_GE(counts.size(), expected.size());
    counts.resize(expected.size());
    EXPECT_EQ(counts, expected);
    for (size_t i = 1; i < beats.size(); ++i) {
        EXPECT_GE(beats[i] - beats[i - 1], 4.0f - 1e-4f);
        EXPECT_LE(beats[i] - beats[i - 1], 4.05f + 1e-4f);
    }
}

TEST(PulseMachine, PulsesThroughTheWholeMainScene) {
    // The first beat opens the main scene (second 30); beats 4 to 4.05 s apart then give 15
    // pulses, each with its one step, before the demo ends at second 90.
    MainSceneState s = initialMainSceneState(30.0f);
    int steps = 0;
    for (long k = 1800; k < 5400; ++k) {
        const int before = s.panelCount;
        stepPulseMachine(static_cast<float>(k / 60.0), s);
        steps += s.panelCount != before;
    }
    EXPECT_EQ(steps, 15);
    EXPECT_GT(s.beatTime, 89.0f);  // still re-arming at the very end

    // The replay used by the frame tool agrees: at 30.75 the first step has been made.
    const MainSceneState early = replayMainSceneState(30.75f);
    EXPECT_EQ(early.panelCount, 2);
    EXPECT_EQ(early.phase, stepped);
}

TEST(PulseMachine, MissedWindowStopsItForGood) {
    const float b = 30.0f;
    struct Case {
        const char* what;
        std::vector<float> frames;  // the frames before the gap
        float resume;               // the first frame after the gap
    };
    const Case cases[] = {
        {"no frame in the first half second", {29.9f}, b + 0.6f},
        {"no frame in (B + 0.55, B + 1)", {b + 0.1f, b + 0.5f}, b + 1.02f},
        {"no frame in [B + 1, B + 1.05]", {b + 0.1f, b + 0.7f, b + 0.98f}, b + 1.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainSceneState s = initialMainSceneState(b);
        for (float t : c.frames) stepPulseMachine(t, s);
        stepPulseMachine(c.resume, s);
        stepPulseMachine(b + 1.06f, s);  // the first frame past the window
        const MainSceneState stuck = s;
        for (float t = b + 1.07f; t < 90.0f; t += 1.0f / 60.0f) stepPulseMachine(t, s);
        EXPECT_TRUE(sameState(s, stuck));
        EXPECT_LT(s.beatTime, b + 0.01f);
    }
}
