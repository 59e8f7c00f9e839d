// The synthesizer's instruments, effects and master chain.
// [SECTION] building blocks: noise, oscillators, filter, envelope
// [SECTION] instruments: each renders one note into a stereo voice buffer that starts at 0
// [SECTION] effects and master chain: echo, reverb, high-pass, limiter; then the Mixer itself
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace synth {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float sr = static_cast<float>(sampleRate);

// ---------------------------------------------------------------------------------------------
// [SECTION] building blocks

// xorshift32: the same seed gives the same noise on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    uint32_t state;
};

// Sine by table with linear interpolation; phase in cycles.
class SineTable {
public:
    SineTable() {
        for (int i = 0; i <= size; ++i) table[i] = static_cast<float>(std::sin(2.0 * pi * i / size));
    }
    float operator()(double phase) const {
        double p = (phase - std::floor(phase)) * size;
        int i = std::min(static_cast<int>(p), size - 1);  // a tiny negative phase rounds up to 1
        float f = static_cast<float>(p - i);
        return table[i] + (table[i + 1] - table[i]) * f;
    }

private:
    static constexpr int size = 4096;
    float table[size + 1];
};

const SineTable& sine() {
    static const SineTable table;
    return table;
}

// Band-limited sawtooth (polyBLEP), −1 to 1; phase in cycles, advanced by inc per sample.
float polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}

float saw(double& phase, double inc) {
    float v = static_cast<float>(2.0 * phase - 1.0) - polyBlep(phase, inc);
    phase += inc;
    if (phase >= 1.0) phase -= 1.0;
    return v;
}

// State-variable filter (trapezoidal integration): stays stable while its cutoff moves.
class Svf {
public:
    void set(float cutoff, float q) {
        cutoff = std::min(std::max(cutoff, 10.0f), sr * 0.45f);
        g = static_cast<float>(std::tan(pi * cutoff / sr));
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void process(float v0) {
        float v3 = v0 - ic2;
        band = a1 * ic1 + a2 * v3;
        low = ic2 + a2 * ic1 + a3 * v3;
        high = v0 - k * band - low;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
    }
    float low = 0, band = 0, high = 0;

private:
    float g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0, ic1 = 0, ic2 = 0;
};

// Attack (linear), decay (exponential toward sustain), release (linear to exactly zero).
// Returns the number of samples the note sounds: gate plus release.
size_t adsr(std::vector<float>& env, double gateSeconds, float attack, float decay, float sustain,
            float release) {
    size_t gate = static_cast<size_t>(std::max(gateSeconds, 0.0) * sr);
    size_t rel = static_cast<size_t>(release * sr) + 1;
    size_t total = gate + rel;
    env.resize(total);
    float attackStep = 1.0f / std::max(attack * sr, 1.0f);
    float decayMul = std::exp(-1.0f / std::max(decay * sr, 1.0f));
    float level = 0.0f, over = 0.0f;  // over: the part above sustain that decays away
    bool attacking = true;
    for (size_t i = 0; i < gate; ++i) {
        if (attacking) {
            level += attackStep;
            if (level >= 1.0f) {
                level = 1.0f;
                attacking = false;
                over = 1.0f - sustain;
            }
            env[i] = level;
        } else {
            over *= decayMul;
            env[i] = sustain + over;
        }
    }
    float from = gate > 0 ? env[gate - 1] : 0.0f;
    for (size_t i = 0; i < rel; ++i) env[gate + i] = from * (1.0f - static_cast<float>(i + 1) / rel);
    return total;
}

// Exponential decay with a short attack, faded to zero over its last fade seconds.
size_t percussive(std::vector<float>& env, float attack, float tau, float length, float fade) {
    size_t total = static_cast<size_t>(length * sr);
    size_t a = std::max<size_t>(static_cast<size_t>(attack * sr), 1);
    size_t f = std::max<size_t>(static_cast<size_t>(fade * sr), 1);
    env.resize(total);
    float mul = std::exp(-1.0f / (tau * sr)), level = 1.0f;
    for (size_t i = 0; i < total; ++i) {
        float e = level;
        if (i < a) e *= static_cast<float>(i) / a;
        if (i + f > total) e *= static_cast<float>(total - i) / f;
        env[i] = e;
        level *= mul;
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] instruments

struct Voice {
    std::vector<float> left, right, env;
    size_t length = 0;
    void resize(size_t n) {
        length = n;
        left.assign(n, 0.0f);
        right.assign(n, 0.0f);
    }
};

// Three detuned saws spread across the stereo field, softened by a slowly breathing low-pass.
void pad(Voice& v, const Note& n) {
    size_t total = adsr(v.env, n.length, 1.2f, 1.5f, 0.8f, 1.8f);
    v.resize(total);
    double f = keyToHz(n.key);
    const double detune[3] = {0.9948, 1.0, 1.0052};
    double phase[3] = {0.13, 0.57, 0.81}, inc[3];
    for (int o = 0; o < 3; ++o) inc[o] = f * detune[o] / sr;
    Svf fl, fr;
    for (size_t i = 0; i < total; ++i) {
        if (i % 32 == 0) {
            double t = n.start + static_cast<double>(i) / sr;
            float cutoff = 900.0f + 500.0f * static_cast<float>(std::sin(2.0 * pi * 0.11 * t)) +
                           900.0f * v.env[i] * n.velocity;
            fl.set(cutoff, 0.8f);
            fr.set(cutoff * 1.07f, 0.8f);
        }
        float s0 = saw(phase[0], inc[0]), s1 = saw(phase[1], inc[1]), s2 = saw(phase[2], inc[2]);
        fl.process(0.75f * s0 + 0.5f * s1);
        fr.process(0.75f * s2 + 0.5f * s1);
        v.left[i] = fl.low * v.env[i];
        v.right[i] = fr.low * v.env[i];
    }
}

// Two-operator FM bell: bright at the strike, mellow as it rings.
void pluck(Voice& v, const Note& n) {
    size_t total = adsr(v.env, n.length, 0.004f, 0.45f, 0.0f, 0.25f);
    v.resize(total);
    const SineTable& s = sine();
    double f = keyToHz(n.key), pc = 0.0, pm = 0.0, ic = f / sr, im = 2.0 * f / sr;
    float index = 1.3f * n.velocity, indexMul = std::exp(-1.0f / (0.25f * sr));
    for (size_t i = 0; i < total; ++i) {
        float m = s(pm) * index;
        float out = s(pc + m) * v.env[i];
        v.left[i] = v.right[i] = out;
        pc += ic;
        pm += im;
        if (pc >= 1.0) pc -= 1.0;
        if (pm >= 1.0) pm -= 1.0;
        index = 0.15f + (index - 0.15f) * indexMul;
    }
}

// Saw plus sine body through a low-pass whose cutoff snaps open at each note, gently saturated.
void bass(Voice& v, const Note& n) {
    size_t total = adsr(v.env, n.length, 0.003f, 0.25f, 0.7f, 0.03f);
    v.resize(total);
    const SineTable& s = sine();
    double f = keyToHz(n.key), ps = 0.0, pw = 0.25, inc = f / sr;
    Svf lp;
    float sweep = 1.0f, sweepMul = std::exp(-1.0f / (0.09f * sr));
    for (size_t i = 0; i < total; ++i) {
        if (i % 16 == 0) lp.set(static_cast<float>(f) * 1.5f + 1800.0f * sweep * n.velocity, 1.4f);
        lp.process(saw(ps, inc));
        float body = s(pw);
        pw += inc;
        if (pw >= 1.0) pw -= 1.0;
        float out = std::tanh(1.3f * (0.7f * lp.low + 0.6f * body)) * v.env[i];
        v.left[i] = v.right[i] = out;
        sweep *= sweepMul;
    }
}

// Two detuned saws with delayed vibrato through a low-pass: a singing lead.
void lead(Voice& v, const Note& n) {
    size_t total = adsr(v.env, n.length, 0.015f, 0.35f, 0.75f, 0.12f);
    v.resize(total);
    const SineTable& s = sine();
    double f = keyToHz(n.key), pa = 0.0, pb = 0.5, vib = 0.0;
    Svf lp;
    for (size_t i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / sr;
        float depth = std::min(std::max((t - 0.25f) / 0.4f, 0.0f), 1.0f) * 0.004f;
        double mod = 1.0 + depth * s(vib);
        vib += 5.5 / sr;
        if (i % 16 == 0) lp.set(2000.0f + 4000.0f * v.env[i] * n.velocity, 1.1f);
        float a = saw(pa, f * 0.9965 * mod / sr), b = saw(pb, f * 1.0035 * mod / sr);
        lp.process(0.5f * (a + b));
        v.left[i] = v.right[i] = lp.low * v.env[i];
    }
}

// A sine swept down from f0 to f1 with time constant tau (phase integrated exactly).
float sweptSine(float t, float f0, float f1, float tau) {
    double phase = f1 * t + (f0 - f1) * tau * (1.0 - std::exp(-t / tau));
    return static_cast<float>(std::sin(2.0 * pi * phase));
}

// A sine swept from 170 Hz down to 46 Hz with a short noise click on top, softly clipped.
void kick(Voice& v, Noise& noise) {
    size_t total = percussive(v.env, 0.0015f, 0.16f, 0.5f, 0.05f);
    v.resize(total);
    Svf click;
    click.set(3000.0f, 0.7f);
    for (size_t i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / sr;
        click.process(noise.next());
        float c = click.low * 0.5f * std::exp(-t / 0.006f);
        float out = (sweptSine(t, 170.0f, 46.0f, 0.035f) + c) * v.env[i];
        v.left[i] = v.right[i] = std::tanh(1.4f * out);
    }
}

// Band-passed noise over two short swept tones.
void snare(Voice& v, Noise& noise) {
    size_t total = percussive(v.env, 0.001f, 0.12f, 0.45f, 0.05f);
    v.resize(total);
    Svf bp;
    bp.set(2500.0f, 0.6f);
    for (size_t i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / sr;
        bp.process(noise.next());
        float body = (0.6f * sweptSine(t, 240.0f, 180.0f, 0.02f) +
                      0.3f * sweptSine(t, 400.0f, 330.0f, 0.02f)) *
                     std::exp(-t / 0.05f);
        float out = (0.9f * bp.band + 0.4f * bp.high + body) * v.env[i];
        v.left[i] = v.right[i] = out;
    }
}

// High-passed noise; a short decay closes the hat, a longer one opens it.
void hat(Voice& v, Noise& noise, float tau, float length) {
    size_t total = percussive(v.env, 0.001f, tau, length, 0.02f);
    v.resize(total);
    Svf hp;
    hp.set(7500.0f, 0.9f);
    for (size_t i = 0; i < total; ++i) {
        hp.process(noise.next());
        v.left[i] = v.right[i] = hp.high * v.env[i];
    }
}

// Decorrelated noise on the two channels, bright and long.
void crash(Voice& v, Noise& noise) {
    size_t total = percussive(v.env, 0.0015f, 0.6f, 3.5f, 0.6f);
    v.resize(total);
    Svf hl, hr;
    hl.set(4200.0f, 0.7f);
    hr.set(4600.0f, 0.7f);
    for (size_t i = 0; i < total; ++i) {
        hl.process(noise.next());
        hr.process(noise.next());
        v.left[i] = (hl.high + 0.3f * hl.band) * v.env[i];
        v.right[i] = (hr.high + 0.3f * hr.band) * v.env[i];
    }
}

// A sine that drops onto the key's pitch.
void tom(Voice& v, const Note& n) {
    size_t total = percussive(v.env, 0.0015f, 0.16f, 0.6f, 0.05f);
    v.resize(total);
    float f = keyToHz(n.key);
    for (size_t i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / sr;
        v.left[i] = v.right[i] = sweptSine(t, f * 1.7f, f, 0.04f) * v.env[i];
    }
}

// Noise through a band-pass that climbs over the note while it swells; ends with a quick fade.
void riser(Voice& v, const Note& n, Noise& noise) {
    size_t total = static_cast<size_t>(n.length * sr);
    size_t fade = static_cast<size_t>(0.03f * sr);
    v.resize(total);
    Svf bl, br;
    for (size_t i = 0; i < total; ++i) {
        float x = static_cast<float>(i) / total;
        if (i % 32 == 0) {
            float c = 250.0f * std::pow(24.0f, x);
            bl.set(c, 2.0f);
            br.set(c * 1.1f, 2.0f);
        }
        bl.process(noise.next());
        br.process(noise.next());
        float e = x * x;
        if (i + fade > total) e *= static_cast<float>(total - i) / fade;
        v.left[i] = bl.band * e;
        v.right[i] = br.band * e;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] effects and master chain

// Ping-pong echo of the mono send: the first repeat on the left, then alternating, each repeat
// darker than the one before.
void echo(const std::vector<float>& in, size_t delay, std::vector<float>& left, std::vector<float>& right,
          std::vector<float>& reverbIn) {
    size_t n = in.size();
    std::vector<float> el(n, 0.0f), er(n, 0.0f);
    const float feedback = 0.42f, damp = 0.35f;
    float lpl = 0.0f, lpr = 0.0f;
    for (size_t i = delay; i < n; ++i) {
        lpl += (1.0f - damp) * (in[i - delay] + feedback * er[i - delay] - lpl);
        lpr += (1.0f - damp) * (feedback * el[i - delay] - lpr);
        el[i] = lpl;
        er[i] = lpr;
    }
    for (size_t i = 0; i < n; ++i) {
        left[i] += el[i];
        right[i] += er[i];
        reverbIn[i] += 0.25f * (el[i] + er[i]);
    }
}

// A Schroeder-Moorer reverb in the manner of Freeverb: eight damped combs and four all-passes
// per channel, the right channel's delays a little longer than the left's.
void reverb(const std::vector<float>& in, std::vector<float>& left, std::vector<float>& right) {
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpasses[4] = {556, 441, 341, 225};
    const float feedback = 0.82f, damp = 0.3f, inputGain = 0.03f, wet = 1.0f;
    size_t n = in.size();
    for (int ch = 0; ch < 2; ++ch) {
        int spread = ch == 0 ? 0 : 23;
        std::vector<std::vector<float>> comb(8), ap(4);
        size_t ci[8] = {}, ai[4] = {};
        float store[8] = {};
        for (int c = 0; c < 8; ++c) comb[c].assign(combs[c] + spread, 0.0f);
        for (int a = 0; a < 4; ++a) ap[a].assign(allpasses[a] + spread, 0.0f);
        std::vector<float>& out = ch == 0 ? left : right;
        for (size_t i = 0; i < n; ++i) {
            float x = in[i] * inputGain, sum = 0.0f;
            for (int c = 0; c < 8; ++c) {
                float y = comb[c][ci[c]];
                store[c] = y * (1.0f - damp) + store[c] * damp;
                comb[c][ci[c]] = x + store[c] * feedback;
                if (++ci[c] == comb[c].size()) ci[c] = 0;
                sum += y;
            }
            for (int a = 0; a < 4; ++a) {
                float b = ap[a][ai[a]];
                ap[a][ai[a]] = sum + b * 0.5f;
                sum = b - sum;
                if (++ai[a] == ap[a].size()) ai[a] = 0;
            }
            out[i] += wet * sum;
        }
    }
}

// Second-order Butterworth high-pass: removes DC and sub-sonic rumble.
void highPass(std::vector<float>& x, double cutoff) {
    double w = 2.0 * pi * cutoff / sampleRate, c = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
    double a0 = 1.0 + alpha;
    double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
    double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& s : x) {
        double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = s;
        y2 = y1;
        y1 = y;
        s = static_cast<float>(y);
    }
}

// Look-ahead peak limiter: the gain reaches its lowest value over `look` samples before a peak
// (a moving average of a look-ahead minimum), so no sample passes threshold and the gain never
// jumps; it recovers exponentially.
void limit(std::vector<float>& left, std::vector<float>& right, float threshold) {
    const size_t look = 256, n = left.size();
    const float recover = 1.0f / (0.12f * sr);
    std::vector<float> need(n);
    for (size_t i = 0; i < n; ++i) {
        float p = std::max(std::fabs(left[i]), std::fabs(right[i]));
        need[i] = p > threshold ? threshold / p : 1.0f;
    }
    // hold[i] = min(need[i .. i + look - 1]), with a monotonic queue of indices.
    std::vector<float> gain(n);
    std::deque<size_t> q;
    size_t next = 0;
    float released = 1.0f;
    double sum = look;  // running sum of the last `look` released gains, all 1 before the start
    std::vector<float> ring(look, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        for (; next < std::min(n, i + look); ++next) {
            while (!q.empty() && need[q.back()] >= need[next]) q.pop_back();
            q.push_back(next);
        }
        while (q.front() < i) q.pop_front();
        float hold = need[q.front()];
        released = std::min(hold, released + (1.0f - released) * recover);
        sum += released - ring[i % look];
        ring[i % look] = released;
        gain[i] = static_cast<float>(sum / look);
    }
    for (size_t i = 0; i < n; ++i) {
        left[i] *= gain[i];
        right[i] *= gain[i];
    }
}

float peakOf(const std::vector<float>& left, const std::vector<float>& right) {
    float p = 0.0f;
    for (size_t i = 0; i < left.size(); ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
}

float smoothStep(float x) { return static_cast<float>(0.5 - 0.5 * std::cos(pi * x)); }

}  // namespace

float keyToHz(float key) { return 440.0f * std::pow(2.0f, (key - 69.0f) / 12.0f); }

Mixer::Mixer(double seconds, double echoDelay)
    : frameCount(static_cast<size_t>(std::max(seconds, 0.0) * sampleRate)),
      echoDelay(echoDelay),
      left(frameCount, 0.0f),
      right(frameCount, 0.0f),
      echoIn(frameCount, 0.0f),
      reverbIn(frameCount, 0.0f) {}

void Mixer::add(const Track& track) {
    float angle = static_cast<float>((std::min(std::max(track.pan, -1.0f), 1.0f) + 1.0f) * pi / 4.0);
    Voice v;  // one buffer for all the track's notes, rendered one after the other
    uint32_t seed = 0x1234567u + static_cast<uint32_t>(track.instrument) * 0x9e3779b9u;
    for (const Note& note : track.notes) {
        seed = seed * 1664525u + 1013904223u;
        if (note.start < 0.0 || note.length <= 0.0) continue;
        size_t first = static_cast<size_t>(std::lround(note.start * sampleRate));
        if (first >= frameCount) continue;
        Noise noise(seed);
        switch (track.instrument) {
            case Instrument::Pad: pad(v, note); break;
            case Instrument::Pluck: pluck(v, note); break;
            case Instrument::Bass: bass(v, note); break;
            case Instrument::Lead: lead(v, note); break;
            case Instrument::Kick: kick(v, noise); break;
            case Instrument::Snare: snare(v, noise); break;
            case Instrument::ClosedHat: hat(v, noise, 0.022f, 0.12f); break;
            case Instrument::OpenHat: hat(v, noise, 0.11f, 0.45f); break;
            case Instrument::Crash: crash(v, noise); break;
            case Instrument::Tom: tom(v, note); break;
            case Instrument::Riser: riser(v, note, noise); break;
        }
        float g = track.gain * note.velocity;
        float gl = g * std::cos(angle) * 1.41421356f, gr = g * std::sin(angle) * 1.41421356f;
        float ge = 0.5f * g * track.echoSend, gv = 0.5f * g * track.reverbSend;
        size_t count = std::min(v.length, frameCount - first);
        size_t fade = std::min<size_t>(count, static_cast<size_t>(0.01 * sampleRate));
        for (size_t i = 0; i < count; ++i) {
            float cut = count < v.length && i + fade > count ? static_cast<float>(count - i) / fade : 1.0f;
            float l = v.left[i] * cut, r = v.right[i] * cut;
            left[first + i] += l * gl;
            right[first + i] += r * gr;
            echoIn[first + i] += (l + r) * ge;
            reverbIn[first + i] += (l + r) * gv;
        }
    }
}

void Mixer::setMasterCurve(std::vector<std::pair<double, float>> points) {
    std::sort(points.begin(), points.end());
    masterCurve = std::move(points);
}

std::vector<int16_t> Mixer::master(float peakDb) {
    size_t delay = echoDelay > 0.0 ? static_cast<size_t>(std::lround(echoDelay * sampleRate)) : 0;
    if (delay > 0) echo(echoIn, delay, left, right, reverbIn);
    reverb(reverbIn, left, right);
    highPass(left, 25.0);
    highPass(right, 25.0);

    // Whatever still sounds at the end of the piece, echoes and reverb included, fades out over
    // its last 10 ms.
    size_t fade = std::min(frameCount, static_cast<size_t>(0.01 * sampleRate));
    for (size_t i = frameCount - fade; i < frameCount; ++i) {
        float g = static_cast<float>(frameCount - 1 - i) / fade;
        left[i] *= g;
        right[i] *= g;
    }

    if (!masterCurve.empty()) {
        size_t k = 0;
        for (size_t i = 0; i < frameCount; ++i) {
            double t = static_cast<double>(i) / sampleRate;
            while (k < masterCurve.size() && masterCurve[k].first <= t) ++k;
            float g;
            if (k == 0) {
                g = masterCurve.front().second;
            } else if (k == masterCurve.size()) {
                g = masterCurve.back().second;
            } else {
                const auto& a = masterCurve[k - 1];
                const auto& b = masterCurve[k];
                float x = static_cast<float>((t - a.first) / (b.first - a.first));
                g = a.second + (b.second - a.second) * smoothStep(x);
            }
            left[i] *= g;
            right[i] *= g;
        }
    }

    // Raise the mix so its highest peak sits 1 dB over the target, let the limiter take those
    // peaks down, then scale once more so that rounding can never pass the target.
    float target = std::pow(10.0f, peakDb / 20.0f);
    float peak = peakOf(left, right);
    if (peak > 0.0f) {
        float pre = target * std::pow(10.0f, 1.0f / 20.0f) / peak;
        for (size_t i = 0; i < frameCount; ++i) {
            left[i] *= pre;
            right[i] *= pre;
        }
        limit(left, right, target);
        peak = peakOf(left, right);
    }
    float post = peak > target ? target / peak : 1.0f;
    std::vector<int16_t> pcm(frameCount * 2);
    for (size_t i = 0; i < frameCount; ++i) {
        pcm[2 * i] = static_cast<int16_t>(std::lround(left[i] * post * 32767.0f));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(right[i] * post * 32767.0f));
    }
    return pcm;
}

}  // namespace synth
