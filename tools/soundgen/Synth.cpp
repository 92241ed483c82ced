/*
 * Turns frequencies, envelopes and filters into float samples and finishes whole signals into
 * 16-bit PCM. Track's methods set up state for a note, such as a Phasor, Oscillator, Fall or
 * Biquad, and hand Add a lambda that runs once per frame in order, so that state advances one step
 * a sample. MakeSeamless, Normalize, TrimTail and ToPcm16 then work on a finished signal.
 */
#include "tools/soundgen/Synth.h"

#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace quillory::soundgen {

namespace {

// The polyBLEP residual that rounds off a step at phase 0 of a wave advancing dt per sample.
double PolyBlep(double t, double dt) {
    // Just after the step this runs from -1 at t = 0 up to 0 at t = dt; just before it, from 0 up
    // to +1. With dt = 0 neither branch is taken, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

} // namespace

int FramesFor(double seconds) {
    // Rounds to the nearest frame, so 0.01 s is 441; negative times count as 0.
    return static_cast<int>(std::lround(std::max(0.0, seconds) * kSampleRate));
}

double MidiToHz(double note) {
    // Note 69 is 440 Hz and each 12 notes double it, so 81 gives 880.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double LoopHz(double hz, double loopSeconds) {
    // At least one cycle is kept, however low hz is. For 100.3 Hz over 2 s, 200.6 cycles round to
    // 201, giving 100.5 Hz.
    return std::max(1.0, std::round(hz * loopSeconds)) / loopSeconds;
}

float Noise() {
    return engine::Random::Range(-1.0f, 1.0f);
}

float Oscillator::Next(double hz) {
    // The cap of half a cycle per sample is the Nyquist limit; a negative hz holds the phase
    // still.
    double dt = std::clamp(hz / kSampleRate, 0.0, 0.5);
    double value = 0.0;
    switch (wave) {
    case Wave::Sine:
        value = std::sin(2.0 * kPi * phase);
        break;
    case Wave::Triangle:
        value = 1.0 - 4.0 * std::abs(phase - 0.5);
        break;
    case Wave::Square:
        // The wave steps up at phase 0 and down at 0.5, so the second residual is shifted by half
        // a cycle and subtracted.
        value = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
        break;
    case Wave::Saw:
        value = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        break;
    }
    phase += dt;
    phase -= std::floor(phase);
    return static_cast<float>(value);
}

Phasor::Phasor(double hz, double phase)
    : c(std::cos(2.0 * kPi * phase)), s(std::sin(2.0 * kPi * phase)),
      stepCos(std::cos(2.0 * kPi * hz / kSampleRate)), stepSin(std::sin(2.0 * kPi * hz / kSampleRate)) {}

// Multiplying by factor for tau * kSampleRate frames leaves 1/e of the level. An attack of 0 gives
// no attack frames, so the first sample is at full level.
Fall::Fall(double tau, double attack)
    : factor(static_cast<float>(std::exp(-1.0 / (tau * kSampleRate)))), attackFrames(FramesFor(attack)) {}

// Dividing by a0 lets Process leave that coefficient out. The gain at 0 Hz is exactly 1; hz must
// stay between 0 and half the sample rate for the filter to be stable.
Biquad Biquad::LowPass(double hz, double q) {
    double w = 2.0 * kPi * hz / kSampleRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = (1.0 - c) / 2.0 / a0;
    f.b1 = (1.0 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

Biquad Biquad::HighPass(double hz, double q) {
    double w = 2.0 * kPi * hz / kSampleRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = (1.0 + c) / 2.0 / a0;
    f.b1 = -(1.0 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

// Here the gain is 1 at hz itself, whatever q is, and a larger q narrows the band.
Biquad Biquad::BandPass(double hz, double q) {
    double w = 2.0 * kPi * hz / kSampleRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b1 = 0.0;
    f.b2 = -alpha / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

void Biquad::Retune(const Biquad& shape) {
    b0 = shape.b0;
    b1 = shape.b1;
    b2 = shape.b2;
    a1 = shape.a1;
    a2 = shape.a2;
}

float Biquad::Process(float x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // Each older value moves along before the newer one replaces it.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
}

float Decay(double t, double tau, double attack) {
    double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return static_cast<float>(rise * std::exp(-t / tau));
}

float Gate(double t, double length, double attack, double release) {
    double g = 1.0;
    if (attack > 0.0 && t < attack) {
        g = t / attack;
    }
    // When attack and release overlap, the lower of the two ramps wins, so the level does not
    // jump.
    if (release > 0.0 && t > length - release) {
        g = std::min(g, std::max(0.0, (length - t) / release));
    }
    return static_cast<float>(g);
}

void Track::Mix(double start, const Signal& signal) {
    size_t i = 0;
    // The size turned into seconds rounds back to the same frame count, so i stays inside the
    // signal.
    Add(start, static_cast<double>(signal.size()) / kSampleRate, [&](double) { return signal[i++]; });
}

void Track::Tone(double start, double length, double hz, Wave wave, float amplitude, double attack,
                 double release) {
    if (wave == Wave::Sine) {
        Phasor sine(hz);
        Add(start, length, [&](double t) {
            float v = amplitude * Gate(t, length, attack, release) * static_cast<float>(sine.Sin());
            sine.Step();
            return v;
        });
        return;
    }
    Oscillator osc(wave);
    Add(start, length, [&](double t) { return amplitude * Gate(t, length, attack, release) * osc.Next(hz); });
}

void Track::Sweep(double start, double length, double fromHz, double toHz, Wave wave, float amplitude,
                  double attack, double release) {
    Oscillator osc(wave);
    double ratio = toHz / fromHz;
    Add(start, length, [&](double t) {
        // Equal times give equal pitch ratios: 400 to 100 Hz passes 200 Hz halfway. Neither
        // frequency may be zero.
        double hz = fromHz * std::pow(ratio, t / length);
        return amplitude * Gate(t, length, attack, release) * osc.Next(hz);
    });
}

void Track::Chime(double start, double hz, double tau, float amplitude) {
    Clang(start, hz, {1.0, 2.0, 3.0, 4.2}, tau, amplitude);
}

void Track::Clang(double start, double hz, const std::vector<double>& ratios, double tau, float amplitude) {
    for (size_t k = 0; k < ratios.size(); ++k) {
        double partialHz = hz * ratios[k];
        // A partial at or above half the sample rate would alias to a wrong pitch.
        if (partialHz >= kSampleRate / 2.0) {
            continue;
        }
        // Higher partials are quieter and die sooner, as in a struck bar.
        float level = amplitude / static_cast<float>(1 + k);
        // The third partial (k = 2) has a third of the amplitude and half the tau.
        double partialTau = tau / (1.0 + 0.5 * static_cast<double>(k));
        Phasor sine(partialHz);
        Fall fall(partialTau);
        // After six tau the level is about 0.25%, low enough to stop.
        Add(start, partialTau * 6.0, [&](double) {
            float v = level * fall.Next() * static_cast<float>(sine.Sin());
            sine.Step();
            return v;
        });
    }
}

void Track::NoiseBurst(double start, double tau, float amplitude, Biquad filter) {
    Fall fall(tau, 0.001);
    Add(start, tau * 6.0, [&](double) { return amplitude * fall.Next() * filter.Process(Noise()); });
}

void Track::Thump(double start, double fromHz, double toHz, double tau, float amplitude) {
    Oscillator osc(Wave::Sine);
    Fall fall(tau, 0.001);
    // The pitch settles twice as fast as the level dies, starting at fromHz because there is no
    // attack.
    Fall glide(tau * 0.5, 0.0);
    Add(start, tau * 6.0, [&](double) {
        double hz = toHz + (fromHz - toHz) * glide.Next();
        return amplitude * fall.Next() * osc.Next(hz);
    });
}

Signal MakeSeamless(const Signal& longer, int loopFrames, int fadeFrames) {
    loopFrames = std::min<int>(loopFrames, static_cast<int>(longer.size()));
    fadeFrames = std::clamp(fadeFrames, 0, static_cast<int>(longer.size()) - loopFrames);
    Signal loop(longer.begin(), longer.begin() + loopFrames);
    for (int i = 0; i < fadeFrames; ++i) {
        // Linear weights summing to one: tones made periodic with LoopHz pass through untouched, and
        // only the noise in the overlap dips a little.
        float head = static_cast<float>(i) / static_cast<float>(fadeFrames);
        size_t at = static_cast<size_t>(i);
        // At i = 0 this is wholly longer[loopFrames], the sample that follows the loop's last one.
        loop[at] = head * loop[at] + (1.0f - head) * longer[static_cast<size_t>(loopFrames + i)];
    }
    return loop;
}

void Normalize(Signal& signal, float peak) {
    float loudest = 0.0f;
    for (float s : signal) {
        loudest = std::max(loudest, std::abs(s));
    }
    // Silence has no peak to scale by, and dividing by it would fail.
    if (loudest <= 0.0f) {
        return;
    }
    float scale = peak / loudest;
    for (float& s : signal) {
        s *= scale;
    }
}

void TrimTail(Signal& signal, float threshold, int fadeFrames) {
    auto last =
        std::find_if(signal.rbegin(), signal.rend(), [&](float s) { return std::abs(s) > threshold; });
    // With 1000 samples, the last loud one at index 599 and a fade of 200, 800 are kept. A wholly
    // quiet signal keeps at most fadeFrames.
    size_t keep =
        std::min(signal.size(), static_cast<size_t>(signal.rend() - last) + static_cast<size_t>(fadeFrames));
    signal.resize(keep);
    size_t fade = std::min(keep, static_cast<size_t>(fadeFrames));
    for (size_t i = 0; i < fade; ++i) {
        // Runs backwards from the end, so the final sample becomes exactly 0.
        signal[keep - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
}

std::vector<int16_t> ToPcm16(const Signal& signal) {
    std::vector<int16_t> pcm(signal.size());
    // Clamping first keeps the scaled value within -32767..32767, which int16_t can hold.
    std::transform(signal.begin(), signal.end(), pcm.begin(), [](float s) {
        return static_cast<int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    return pcm;
}

} // namespace quillory::soundgen
