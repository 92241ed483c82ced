#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Small building blocks for synthesising the game's sounds: oscillators, filters, envelopes and
// helpers that lay notes and noise into a signal. Everything is deterministic: noise comes from the
// engine's seeded generator, which the caller seeds once per sound.
namespace quillory::soundgen {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// Mono, -1..1, kSampleRate.
using Signal = std::vector<float>;

int FramesFor(double seconds);
double MidiToHz(double note);
// The nearest frequency with a whole number of cycles in loopSeconds, so a loop wraps in phase.
double LoopHz(double hz, double loopSeconds);
// White noise in -1..1.
float Noise();

enum class Wave { Sine, Triangle, Square, Saw };

// A free-running oscillator; square and saw are band-limited (polyBLEP) so high notes do not alias.
class Oscillator {
public:
    explicit Oscillator(Wave wave, double phase = 0.0) : wave(wave), phase(phase) {}
    float Next(double hz);

private:
    Wave wave;
    double phase; // in cycles, 0..1
};

// A steady sine by rotation: far cheaper than calling sin per sample, and renormalised so it does not
// drift over a long note. Sin() is sin(2*pi*hz*t + phase), Cos() likewise.
class Phasor {
public:
    Phasor(double hz, double phase = 0.0);
    double Sin() const { return s; }
    double Cos() const { return c; }
    void Step() {
        double nc = c * stepCos - s * stepSin;
        double ns = s * stepCos + c * stepSin;
        double fix = 1.5 - 0.5 * (nc * nc + ns * ns);
        c = nc * fix;
        s = ns * fix;
    }

private:
    double c, s, stepCos, stepSin;
};

// An exponential fall by tau seconds per e-fold, one multiply a sample, after a short linear attack.
class Fall {
public:
    Fall(double tau, double attack = 0.002);
    float Next() {
        float v = level * (count < attackFrames ? static_cast<float>(count) / static_cast<float>(attackFrames)
                                                : 1.0f);
        ++count;
        level *= factor;
        return v;
    }

private:
    float level = 1.0f;
    float factor;
    int attackFrames;
    int count = 0;
};

// RBJ biquad filters.
class Biquad {
public:
    static Biquad LowPass(double hz, double q = 0.707);
    static Biquad HighPass(double hz, double q = 0.707);
    static Biquad BandPass(double hz, double q);
    float Process(float x);
    // Takes another filter's response but keeps this one's history, so a sweep does not click.
    void Retune(const Biquad& shape);

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// exp(-t / tau), with a short linear attack so nothing starts with a click.
float Decay(double t, double tau, double attack = 0.002);
// 0 -> 1 over attack, 1 until length - release, then back to 0.
float Gate(double t, double length, double attack, double release);

// Where a sound goes: a plain signal that grows as needed, or a loop of fixed length into which
// anything running past the end wraps to the start (music and jingles that repeat seamlessly).
class Track {
public:
    explicit Track(double seconds, bool wraps = false) : samples(FramesFor(seconds)), wraps(wraps) {}

    // Adds generate(t) for t in [0, length) seconds, starting at start seconds.
    template <typename Generate> void Add(double start, double length, Generate&& generate) {
        std::size_t first = static_cast<std::size_t>(FramesFor(start));
        std::size_t count = static_cast<std::size_t>(FramesFor(length));
        if (wraps) {
            if (samples.empty()) {
                return;
            }
            first %= samples.size();
        } else if (samples.size() < first + count) {
            samples.resize(first + count);
        }
        // A plain loop over raw memory: this runs for every sample of every note.
        float* out = samples.data();
        std::size_t size = samples.size();
        std::size_t at = first;
        for (std::size_t i = 0; i < count; ++i) {
            out[at] += generate(static_cast<double>(i) / kSampleRate);
            if (++at == size) {
                at = 0;
            }
        }
    }

    // Adds a finished signal at start seconds.
    void Mix(double start, const Signal& signal);

    // Building blocks layered into the track.
    void Tone(double start, double length, double hz, Wave wave, float amplitude, double attack = 0.005,
              double release = 0.02);
    void Sweep(double start, double length, double fromHz, double toHz, Wave wave, float amplitude,
               double attack = 0.005, double release = 0.03);
    // A struck bell: a few inharmonic partials dying away.
    void Chime(double start, double hz, double tau, float amplitude);
    // Metal struck: partials at the given ratios to hz.
    void Clang(double start, double hz, const std::vector<double>& ratios, double tau, float amplitude);
    // A burst of filtered noise with an exponential tail.
    void NoiseBurst(double start, double tau, float amplitude, Biquad filter);
    // A dull impact: a sine dropping in pitch.
    void Thump(double start, double fromHz, double toHz, double tau, float amplitude);

    Signal& Samples() { return samples; }

private:
    Signal samples;
    bool wraps;
};

// Turns loopFrames + fade frames of continuous sound into a loop of loopFrames: the overhang is
// crossfaded into the start, so the end runs straight into the beginning.
Signal MakeSeamless(const Signal& longer, int loopFrames, int fadeFrames);
// Scales so the loudest sample sits at peak.
void Normalize(Signal& signal, float peak);
// Cuts what follows the last sample above threshold (plus a short fade), so decays do not end in a long
// stretch of near-silence.
void TrimTail(Signal& signal, float threshold, int fadeFrames);
std::vector<int16_t> ToPcm16(const Signal& signal);

} // namespace quillory::soundgen
