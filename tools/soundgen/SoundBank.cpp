/*
 * Builds a bank of named game sounds by calculation: the table near the end pairs each name with a
 * function that renders its samples from oscillators, filtered noise and short decaying hits.
 * Synthesise seeds the shared random generator from the name, runs that function, sets the peak
 * level and trims the tail of sounds that do not loop. The random draws inside a builder come from
 * that one generator, so their number and order are part of the sound. Loops join up either by
 * rendering some extra frames for MakeSeamless or by writing into a wrapping track, with steady
 * tones snapped to the loop length.
 */
#include "tools/soundgen/SoundBank.h"

#include "engine/core/Random.h"

#include <array>
#include <cmath>
#include <string_view>

namespace quillory::soundgen {

namespace {

// -2 dBFS: loud, and still clear of clipping after rounding to 16 bits.
constexpr float kEffectPeak = 0.8f;
// Music sits under the effects.
constexpr float kMusicPeak = 0.7f;

// Callers compare the result with a threshold to get a probability. Each call uses up a draw from
// the generator Synthesise seeds, so adding or removing one changes the later random choices of
// the same sound.
float Chance() {
    return engine::Random::Value();
}

// The casts pick the floating-point form of Range; with whole-number arguments, as in MakeSong's
// note choice, the integer form is used instead.
double Between(double low, double high) {
    return engine::Random::Range(static_cast<float>(low), static_cast<float>(high));
}

// Takes the phase in cycles, not radians: Sin(0.25) is 1 and Sin(1.0) is back at 0. Frequency
// times seconds can therefore be passed in directly.
double Sin(double cycles) {
    return std::sin(2.0 * kPi * cycles);
}

// ---- Loops -------------------------------------------------------------------------------------

// A running engine: firing harmonics, combustion noise pulsing with them, a slow surge, and
// optionally misfires, exhaust pops or gurgles. Every periodic part is snapped to the loop length.
struct EngineSound {
    // Loop length, to which firingHz and surgeHz are snapped. The recipes fill this struct by
    // position, so a field that is moved or inserted shifts the meaning of their numbers.
    double seconds = 2.0;
    // The lowest tone; EngineLoop stacks harmonics 1 to 8 on it and pulses the noise at the same
    // rate.
    double firingHz = 32.0;
    double roughness = 0.15; // share of combustion noise
    double noiseCutoff = 900.0;
    // How often per second the level sways, by 12 percent either way.
    double surgeHz = 1.0;
    // Counts per loop, like pops and glugs; each one lands at a random time.
    int misfires = 0;
    int pops = 0;
    int glugs = 0;
};

// Renders tone and noise for slightly more than one loop, joins the ends, then adds pops and
// gurgles on top. Those extras come after the join because they sit in a track that wraps by
// itself.
Signal EngineLoop(const EngineSound& e) {
    const double length = e.seconds;
    const int loopFrames = FramesFor(length);
    // The additional 0.08 s rendered past the loop's end is the overlap MakeSeamless gets to hide
    // the seam; noise has no period, so snapping frequencies cannot do that for it.
    const int fade = FramesFor(0.08);
    const double firing = LoopHz(e.firingHz, length);
    const double surge = LoopHz(e.surgeHz, length);

    // Each harmonic gets its own fixed starting phase, so their crests do not all line up at the
    // start. A constant offset leaves the tone periodic over the loop.
    std::array<double, 8> phase{};
    for (double& p : phase) {
        p = Between(0.0, 1.0);
    }
    std::vector<double> misfireAt;
    for (int i = 0; i < e.misfires; ++i) {
        misfireAt.push_back(Between(0.0, length));
    }

    // Lives outside the sample loop because a filter's output depends on the samples before it.
    Biquad combustion = Biquad::LowPass(e.noiseCutoff, 0.9);
    Signal longer(static_cast<size_t>(loopFrames + fade));
    for (size_t i = 0; i < longer.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double tone = 0.0;
        // Higher harmonics fade by their number to the power 1.1: the second has a weight of about
        // 0.47 and the eighth about 0.10.
        for (size_t k = 0; k < phase.size(); ++k) {
            tone += Sin(static_cast<double>(k + 1) * firing * t + phase[k]) /
                    std::pow(static_cast<double>(k + 1), 1.1);
        }
        // Runs from 0 to 1 at the firing rate, so the noise comes in puffs in step with the lowest
        // harmonic.
        double pulse = 0.5 + 0.5 * Sin(firing * t);
        double noise = combustion.Process(Noise()) * pulse * 3.0;
        double level = 1.0 + 0.12 * Sin(surge * t);
        // A misfire is a short gap in the firing; measured around the loop so it wraps too.
        double inLoop = std::fmod(t, length);
        for (double at : misfireAt) {
            double d = std::abs(inLoop - at);
            // With a 2 s loop, a misfire at 1.99 and a time of 0.01 give 1.98, which becomes 0.02
            // the short way round.
            d = std::min(d, length - d);
            // At its centre a misfire leaves 15 percent of the level; 0.02 s away about 39 percent
            // is left. Misfires that overlap multiply, so the level cannot drop below zero.
            level *= 1.0 - 0.85 * std::exp(-(d / 0.035) * (d / 0.035));
        }
        // The two weights add up to 1, so a roughness of 0.15 means 85 percent tone and 15 percent
        // noise.
        longer[i] = static_cast<float>(level * (tone * (1.0 - e.roughness) + noise * e.roughness));
    }
    Signal loop = MakeSeamless(longer, loopFrames, fade);

    // A wrapping track of the same length: a pop close to the end rings on into the start of the
    // loop.
    Track extras(length, true);
    for (int i = 0; i < e.pops; ++i) {
        // The burst and the thump share one time so that they are heard as a single pop.
        double at = Between(0.0, length);
        extras.NoiseBurst(at, 0.012, 2.5f, Biquad::BandPass(900.0, 1.2));
        extras.Thump(at, 200.0, 60.0, 0.03, 1.2f);
    }
    for (int i = 0; i < e.glugs; ++i) {
        double at = Between(0.0, length);
        extras.Sweep(at, 0.08, Between(150.0, 220.0), Between(380.0, 520.0), Wave::Sine, 0.9f, 0.01, 0.03);
    }
    // Both buffers are walked with one index, so the track has to hold at least as many frames as
    // the loop. They come from the same length, and changing one means changing the other.
    for (size_t i = 0; i < loop.size(); ++i) {
        loop[i] += extras.Samples()[i];
    }
    return loop;
}

// A wailing siren: the pitch swings around a centre twice per loop. The phase is the integral of the
// swing, so with whole cycles it wraps exactly.
Signal SirenLoop() {
    const double length = 2.0;
    const double centre = LoopHz(950.0, length);
    const double swing = 350.0;
    // Two swings in 2 s, so 1 Hz, and a whole number of swings fits the loop.
    const double rate = 2.0 / length;
    Track track(length, true);
    track.Add(0.0, length, [&](double t) {
        // The slope of this phase is centre + swing * sin(2 pi rate t), so the pitch moves between
        // about 600 and 1300 Hz. Multiplying a changing frequency by t instead would give the
        // wrong pitch.
        double cycles = centre * t - swing / (2.0 * kPi * rate) * std::cos(2.0 * kPi * rate * t);
        // The third and fifth harmonics use the same phase, so they follow the swing and wrap with
        // it.
        return static_cast<float>(Sin(cycles) + 0.3 * Sin(3.0 * cycles) + 0.12 * Sin(5.0 * cycles));
    });
    // The track is finished here, and the move allows its samples to be handed over instead of
    // copied.
    return std::move(track.Samples());
}

// Tyres sliding: narrow-band noise swaying in level, with a whine that wavers.
Signal ScreechLoop(double bandHz, double q, double whineHz, double vibratoHz) {
    const double length = 1.5;
    const int loopFrames = FramesFor(length);
    const int fade = FramesFor(0.1);
    const double whine = LoopHz(whineHz, length);
    const double vibrato = LoopHz(vibratoHz, length);
    const double swayA = LoopHz(2.0, length);
    // 3.3 Hz would make 4.95 cycles in 1.5 s and jump at the seam, hence the snapping.
    const double swayB = LoopHz(3.3, length);
    // Chosen so that the pitch strays 3 percent either way whatever the vibrato rate: a 1250 Hz
    // whine moves by 37.5 Hz. The division cancels the rate that appears when the phase below
    // turns into a frequency.
    const double depth = whine * 0.03 / vibrato;
    Biquad band = Biquad::BandPass(bandHz, q);
    Signal longer(static_cast<size_t>(loopFrames + fade));
    for (size_t i = 0; i < longer.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // The weights keep the level between 0.3 and 1.0, so the noise sways but does not go
        // silent or turn negative.
        double sway = 0.65 + 0.2 * Sin(swayA * t) + 0.15 * Sin(swayB * t + 0.3);
        double hiss = band.Process(Noise()) * 2.5;
        double tone = Sin(whine * t + depth * Sin(vibrato * t) / (2.0 * kPi));
        longer[i] = static_cast<float>(sway * (0.6 * hiss + 0.4 * tone));
    }
    return MakeSeamless(longer, loopFrames, fade);
}

// A spray can: bright hiss with a gentle pulse from the hand.
Signal SprayLoop() {
    const double length = 1.5;
    const int loopFrames = FramesFor(length);
    const int fade = FramesFor(0.1);
    const double pulse = LoopHz(4.0, length);
    Biquad high = Biquad::HighPass(2500.0);
    Biquad air = Biquad::BandPass(6000.0, 0.8);
    Signal longer(static_cast<size_t>(loopFrames + fade));
    for (size_t i = 0; i < longer.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // One noise sample per frame feeds both filters, so the two bands are parts of the same
        // hiss rather than two separate ones.
        double n = Noise();
        double level = 0.8 + 0.2 * Sin(pulse * t);
        longer[i] = static_cast<float>(
            level * (0.6 * high.Process(static_cast<float>(n)) + 0.8 * air.Process(static_cast<float>(n))));
    }
    return MakeSeamless(longer, loopFrames, fade);
}

// Coins counting up: a steady run of small chimes that wraps around.
Signal CoinsLoop() {
    const double length = 1.2;
    Track track(length, true);
    // Eight chimes 0.15 s apart. The count is even, so the two alternating pitches keep
    // alternating across the seam, and the last chime, at 1.05 s, can ring on into the first.
    for (int i = 0; i < 8; ++i) {
        double at = i * length / 8.0;
        track.Chime(at, i % 2 == 0 ? 1975.5 : 2637.0, 0.06, 0.5f);
        track.NoiseBurst(at, 0.004, 0.3f, Biquad::HighPass(6000.0));
    }
    return std::move(track.Samples());
}

// The cop freezer running: icy high partials with a shimmer.
Signal FreezerLoop() {
    const double length = 2.0;
    const int loopFrames = FramesFor(length);
    const int fade = FramesFor(0.1);
    const std::array<double, 3> partials{LoopHz(1760.0, length), LoopHz(2637.0, length),
                                         LoopHz(3520.0, length)};
    const double tremolo = LoopHz(6.0, length);
    const double sparkle = LoopHz(3.0, length);
    Biquad frost = Biquad::HighPass(8000.0);
    Signal longer(static_cast<size_t>(loopFrames + fade));
    for (size_t i = 0; i < longer.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double v = 0.0;
        for (size_t k = 0; k < partials.size(); ++k) {
            // Each partial's tremolo runs a third of a cycle apart from the next one's, so they
            // brighten in turn instead of pulsing together. The level stays between 0.2 and 1.0.
            double wobble = 0.6 + 0.4 * Sin(tremolo * t + static_cast<double>(k) / 3.0);
            v += wobble * Sin(partials[k] * t) / static_cast<double>(k + 1);
        }
        // The noise swells from nothing to half level and back at the sparkle rate.
        v += 0.5 * (0.5 + 0.5 * Sin(sparkle * t)) * frost.Process(Noise());
        longer[i] = static_cast<float>(v);
    }
    return MakeSeamless(longer, loopFrames, fade);
}

// ---- Music -------------------------------------------------------------------------------------

struct Song {
    // Beats per minute; together with the number of chords it sets the length of the loop.
    double bpm;
    std::vector<std::array<int, 3>> chords; // one triad (MIDI notes) per bar
    // Adds a run of sixteenths above the chord.
    bool arpeggio;
    // Puts a kick on all four beats, and takes precedence over the half-time kick pattern.
    bool fourOnTheFloor;
    // Slows the feel without changing bpm: two bass notes a bar, one snare on the third beat and
    // no hats on the beat.
    bool halfTime;
    Wave lead;
};

// Bars of 4/4 laid into a wrapping track: tails of the last bar ring on into the first, so the loop has
// no seam.
Signal MakeSong(const Song& song) {
    // At 120 bpm a beat is 0.5 s and a bar 2 s, so eight chords make a 16 s loop.
    const double beat = 60.0 / song.bpm;
    const double bar = 4.0 * beat;
    const double length = bar * static_cast<double>(song.chords.size());
    Track track(length, true);

    for (size_t b = 0; b < song.chords.size(); ++b) {
        const auto& chord = song.chords[b];
        const double barStart = bar * static_cast<double>(b);

        // Pad: the triad held through the bar, overlapping the next a little.
        for (int note : chord) {
            track.Tone(barStart, bar + 0.3, MidiToHz(note), Wave::Sine, 0.10f, 0.25, 0.4);
            // Twelve semitones doubles the frequency: a quiet second layer an octave up.
            track.Tone(barStart, bar + 0.3, MidiToHz(note + 12), Wave::Triangle, 0.03f, 0.3, 0.4);
        }

        // Bass: the root below the chord.
        double root = MidiToHz(chord[0] - 24);
        // Half time keeps only eighths 0 and 4, the first and third beats. Otherwise all eight
        // sound, and the odd ones jump up an octave.
        for (int eighth = 0; eighth < 8; ++eighth) {
            if (song.halfTime && eighth % 4 != 0) {
                continue;
            }
            double at = barStart + eighth * beat / 2.0;
            double hz = (!song.halfTime && eighth % 2 == 1) ? root * 2.0 : root;
            track.Tone(at, song.halfTime ? beat * 1.8 : beat * 0.45, hz, Wave::Triangle, 0.30f, 0.005, 0.05);
        }

        // Arpeggio in sixteenths over the chord an octave up.
        if (song.arpeggio) {
            for (int step = 0; step < 16; ++step) {
                // Climbs the triad one octave up, then again two octaves up, and repeats every six
                // steps. For 60, 64, 67 that gives 72, 76, 79, 84, 88, 91. Sixteen is not a
                // multiple of six, so the figure breaks off at step 15 and starts afresh in the
                // next bar.
                int note = chord[static_cast<size_t>(step % 3)] + 12 + (step % 6 >= 3 ? 12 : 0);
                double hz = MidiToHz(note);
                // A new oscillator and envelope per note, so each one starts from its own attack.
                // The lambda refers to these locals, so Add has to run it before it returns.
                Oscillator osc(Wave::Square);
                Fall fall(0.05);
                track.Add(barStart + step * beat / 4.0, 0.25,
                          [&](double) { return 0.05f * fall.Next() * osc.Next(hz); });
            }
        }

        // Lead: a phrase on the chord tones, a note per half bar at most.
        for (int half = 0; half < 2; ++half) {
            // About three in ten half bars stay silent, which leaves gaps in the phrase.
            if (Chance() < 0.3f) {
                continue;
            }
            // The result indexes a triad, so Range's upper bound must be exclusive here: 0, 1 or
            // 2.
            int note = chord[static_cast<size_t>(engine::Random::Range(0, 3))] + 12;
            // A note starts on the first or second beat of its half bar and is held for at most
            // one beat, so its held time does not run into the next half.
            double at = barStart + half * 2.0 * beat + (Chance() < 0.5f ? 0.0 : beat);
            double held = Chance() < 0.5f ? beat : beat * 0.5;
            track.Tone(at, held, MidiToHz(note), song.lead, 0.10f, 0.01, 0.08);
        }

        // Drums.
        for (int q = 0; q < 4; ++q) {
            double at = barStart + q * beat;
            // The usual pattern is beats 0 and 2; half time leaves beat 0 alone. The snare falls
            // on 1 and 3, or just on 2 in half time, so without fourOnTheFloor kick and snare do
            // not coincide.
            bool kick = song.fourOnTheFloor || q == 0 || (!song.halfTime && q == 2);
            bool snare = song.halfTime ? q == 2 : (q == 1 || q == 3);
            if (kick) {
                track.Thump(at, 150.0, 45.0, 0.10, 0.6f);
            }
            if (snare) {
                track.NoiseBurst(at, 0.06, 0.5f, Biquad::BandPass(1800.0, 0.7));
                track.Thump(at, 220.0, 170.0, 0.04, 0.2f);
            }
            // The stronger hat falls between the beats; the one on the beat is shorter and about
            // half as loud.
            track.NoiseBurst(at + beat / 2.0, 0.015, 0.25f, Biquad::HighPass(7000.0));
            if (!song.halfTime) {
                track.NoiseBurst(at, 0.01, 0.12f, Biquad::HighPass(8000.0));
            }
        }
    }
    return std::move(track.Samples());
}

// ---- Effects -------------------------------------------------------------------------------------

// A knock against something: a filtered noise crack, a body thump and, for hard things, ringing metal.
struct Impact {
    // Centre of the crack's noise band. Hit shifts it by up to 10 percent for each knock, so
    // repeats do not sound identical. Recipes fill these fields by position too.
    double crackHz;
    double crackQ;
    double crackTau;
    // Where the thump ends up; Hit starts it an octave higher and lets it fall.
    double thumpHz;
    double thumpTau;
    double ringHz = 0.0; // 0: nothing rings
    // Multiples of ringHz that ring together. Ratios that are not whole numbers, such as 2.69,
    // sound like metal rather than a musical note.
    std::vector<double> ringRatios{};
    double ringTau = 0.2;
    // Further knocks after the first, so 0 still gives one.
    int bounces = 0;
};

// Plays the first knock and then each bounce 0.08 to 0.16 s after the one before, at 0.45 times
// its strength: 1, 0.45, 0.20, 0.09 for three bounces.
Signal Hit(const Impact& hit) {
    Track track(0.0);
    double at = 0.0;
    float strength = 1.0f;
    for (int i = 0; i <= hit.bounces; ++i) {
        track.NoiseBurst(at, hit.crackTau, 1.0f * strength,
                         Biquad::BandPass(hit.crackHz * Between(0.9, 1.1), hit.crackQ));
        track.Thump(at, hit.thumpHz * 2.0, hit.thumpHz, hit.thumpTau, 0.8f * strength);
        if (hit.ringHz > 0.0) {
            track.Clang(at, hit.ringHz, hit.ringRatios, hit.ringTau, 0.5f * strength);
        }
        at += Between(0.08, 0.16);
        strength *= 0.45f;
    }
    return std::move(track.Samples());
}

// Plays the notes step seconds apart. When held is longer than step they overlap: with 0.07 and
// 0.12, as in Unlock, by 0.05 s.
Signal Notes(const std::vector<double>& midi, double step, double held, Wave wave, float amplitude) {
    Track track(0.0);
    for (size_t i = 0; i < midi.size(); ++i) {
        track.Tone(static_cast<double>(i) * step, held, MidiToHz(midi[i]), wave, amplitude, 0.004,
                   held * 0.5);
    }
    return std::move(track.Samples());
}

// Each pulse falls by the factor drop, and the next starts where it ended: 98 Hz with 0.85 goes to
// 83.3, 70.8 and 60.2. A drop of 1 keeps the pitch level.
Signal Buzz(double hz, int pulses, double pulse, double gap, double drop) {
    Track track(0.0);
    for (int i = 0; i < pulses; ++i) {
        double from = hz * std::pow(drop, i);
        track.Sweep(i * (pulse + gap), pulse, from, from * drop, Wave::Saw, 0.5f, 0.005, 0.02);
        // Three percent sharp of the saw, so the two beat against each other: at 140 Hz about four
        // times a second, which makes the buzz rough.
        track.Sweep(i * (pulse + gap), pulse, from * 1.03, from * drop * 1.03, Wave::Square, 0.3f, 0.005,
                    0.02);
    }
    return std::move(track.Samples());
}

// The parameter every counts from start to start, so the silence between beeps is every minus on:
// 0.08 s for 0.18 and 0.1.
Signal Beeps(double hz, int count, double on, double every, Wave wave) {
    Track track(0.0);
    for (int i = 0; i < count; ++i) {
        track.Tone(i * every, on, hz, wave, 0.6f, 0.004, 0.02);
    }
    return std::move(track.Samples());
}

// The spread delays each note a little after the last, like a strum; 0 would strike them all
// together.
Signal Chord(const std::vector<double>& midi, double spread, double tau) {
    Track track(0.0);
    for (size_t i = 0; i < midi.size(); ++i) {
        track.Chime(static_cast<double>(i) * spread, MidiToHz(midi[i]), tau, 0.5f);
    }
    return std::move(track.Samples());
}

// A rising run of chimes, step semitones apart: 84 with 8 notes and a step of 2 ends on 98. A
// faint sweep and airy noise lie over it, and the sweep lasts tau longer than the noise to cover
// the last chime's decay.
Signal Shimmer(double fromMidi, int notes, double step, double every, double tau) {
    Track track(0.0);
    for (int i = 0; i < notes; ++i) {
        track.Chime(i * every, MidiToHz(fromMidi + i * step), tau, 0.4f);
    }
    track.Sweep(0.0, notes * every + tau, 2000.0, 6000.0, Wave::Sine, 0.05f, 0.05, 0.2);
    Biquad air = Biquad::HighPass(5000.0);
    track.Add(0.0, notes * every,
              [&](double t) { return 0.15f * Gate(t, notes * every, 0.05, 0.2) * air.Process(Noise()); });
    return std::move(track.Samples());
}

Signal Click() {
    Track track(0.03);
    track.Add(0.0, 0.03,
              [](double t) { return Decay(t, 0.004, 0.0005) * static_cast<float>(Sin(1800.0 * t)); });
    track.NoiseBurst(0.0, 0.002, 0.6f, Biquad::HighPass(3000.0));
    return std::move(track.Samples());
}

// Fourteen chimes scattered over 0.6 s. They come from a five-note scale, so whichever ones
// overlap still sound agreeable; about three in ten are raised an octave.
Signal CoinsCascade() {
    Track track(0.0);
    const std::array<double, 5> pentatonic{84, 86, 88, 91, 93};
    for (int i = 0; i < 14; ++i) {
        double note =
            pentatonic[static_cast<size_t>(engine::Random::Range(0, 5))] + (Chance() < 0.3f ? 12 : 0);
        track.Chime(Between(0.0, 0.6), MidiToHz(note), 0.08, 0.35f);
    }
    return std::move(track.Samples());
}

// Two clacks 90 ms apart, the second lower and with a thump.
Signal Shutter() {
    Track track(0.25);
    track.NoiseBurst(0.0, 0.006, 1.0f, Biquad::BandPass(3200.0, 1.5));
    track.Clang(0.002, 2400.0, {1.0, 2.7}, 0.01, 0.3f);
    track.NoiseBurst(0.09, 0.008, 0.8f, Biquad::BandPass(2200.0, 1.5));
    track.Thump(0.09, 300.0, 150.0, 0.015, 0.3f);
    return std::move(track.Samples());
}

// Takes 1 to 3 only, since stars - 1 indexes the chords. More stars mean more and higher notes, a
// longer ring and three more sparkles each.
Signal Star(int stars) {
    Track track(0.0);
    const std::array<std::vector<double>, 3> chords{{{84, 91}, {88, 95, 100}, {91, 98, 103, 107}}};
    const auto& chord = chords[static_cast<size_t>(stars - 1)];
    for (size_t i = 0; i < chord.size(); ++i) {
        track.Chime(static_cast<double>(i) * 0.06, MidiToHz(chord[i]), 0.12 + 0.04 * stars, 0.45f);
    }
    for (int i = 0; i < stars * 3; ++i) {
        track.Chime(0.1 + Between(0.0, 0.3), MidiToHz(100 + engine::Random::Range(0, 12)), 0.03, 0.12f);
    }
    return std::move(track.Samples());
}

// The rising sweep and its fizz last 0.15 s, and the chime lands just as they end.
Signal Zap() {
    Track track(0.0);
    track.Sweep(0.0, 0.15, 300.0, 2400.0, Wave::Square, 0.4f, 0.003, 0.02);
    Biquad fizz = Biquad::BandPass(3000.0, 1.0);
    track.Add(0.0, 0.15, [&](double t) { return 0.5f * Gate(t, 0.15, 0.003, 0.05) * fizz.Process(Noise()); });
    track.Chime(0.15, MidiToHz(96), 0.1, 0.5f);
    return std::move(track.Samples());
}

// Notes fill 90 percent of their step, so repeated pitches stay distinct, and the final one is
// held for lastHeld. A triangle an octave below gives the square wave some body.
Signal Fanfare(const std::vector<double>& melody, double step, double lastHeld) {
    Track track(0.0);
    for (size_t i = 0; i < melody.size(); ++i) {
        bool last = i + 1 == melody.size();
        double held = last ? lastHeld : step * 0.9;
        double hz = MidiToHz(melody[i]);
        track.Tone(static_cast<double>(i) * step, held, hz, Wave::Square, 0.25f, 0.005, held * 0.4);
        track.Tone(static_cast<double>(i) * step, held, hz * 0.5, Wave::Triangle, 0.3f, 0.005, held * 0.4);
    }
    return std::move(track.Samples());
}

// Three rising gulps starting at 200, 260 and 320 Hz, each climbing to 2.6 times its start, over
// the hiss of pouring.
Signal Glug() {
    Track track(0.0);
    for (int i = 0; i < 3; ++i) {
        double from = 200.0 + 60.0 * i;
        track.Sweep(i * 0.1, 0.09, from, from * 2.6, Wave::Sine, 0.6f, 0.005, 0.03);
    }
    Biquad pour = Biquad::BandPass(1200.0, 0.8);
    track.Add(0.0, 0.4, [&](double t) { return 0.3f * Gate(t, 0.4, 0.05, 0.2) * pour.Process(Noise()); });
    return std::move(track.Samples());
}

Signal EngineStart() {
    Track track(0.0);
    // The starter motor turning over, then the engine catching and settling.
    Oscillator starter(Wave::Saw);
    Biquad body = Biquad::LowPass(700.0);
    track.Add(0.0, 0.7, [&](double t) {
        // Swells eleven times a second, the uneven labour of cranking.
        double crank = 0.5 + 0.5 * Sin(11.0 * t);
        return static_cast<float>(Gate(t, 0.7, 0.02, 0.05) * crank *
                                  (0.4 * starter.Next(95.0) + 0.5 * body.Process(Noise())));
    });
    Oscillator fire(Wave::Saw);
    Oscillator hum(Wave::Sine);
    Biquad warm = Biquad::LowPass(500.0);
    // Starts 0.1 s before the starter stops, so there is no gap between the two.
    track.Add(0.6, 1.0, [&](double t) {
        // The pitch starts at 30 Hz, jumps to about 48 within 0.05 s and sinks back towards 30,
        // near the idle loop's 32 Hz.
        double hz = 30.0 + 25.0 * std::exp(-t / 0.15) * (t > 0.05 ? 1.0 : t / 0.05);
        return static_cast<float>(Gate(t, 1.0, 0.03, 0.4) *
                                  (0.6 * warm.Process(fire.Next(hz)) + 0.5 * hum.Next(hz)));
    });
    return std::move(track.Samples());
}

// Two tones through one filter. The recipes use a frequency ratio of about 1.26, a major third.
Signal Horn(double lowHz, double highHz, double length, Wave wave) {
    Track track(0.0);
    Oscillator a(wave);
    Oscillator b(wave);
    Biquad tone = Biquad::LowPass(2500.0);
    track.Add(0.0, length, [&](double t) {
        return 0.5f * Gate(t, length, 0.02, 0.05) * tone.Process(a.Next(lowHz) + b.Next(highHz));
    });
    return std::move(track.Samples());
}

Signal PowerSweep(double fromHz, double toHz, double length, Wave wave, bool sparkle) {
    Track track(0.0);
    Oscillator osc(wave);
    double ratio = toHz / fromHz;
    track.Add(0.0, length, [&](double t) {
        // Moves by equal ratios in equal times, as the ear hears pitch: 400 to 1600 Hz passes 800
        // halfway. Both ends must be above zero; a lower toHz makes it fall. A 2 percent wobble
        // rides on top.
        double hz = fromHz * std::pow(ratio, t / length) * (1.0 + 0.02 * Sin(9.0 * t));
        return 0.5f * Gate(t, length, 0.01, length * 0.3) * osc.Next(hz);
    });
    if (sparkle) {
        // The chimes are placed at 30 to 80 percent of the length, so they scale with the sweep.
        for (int i = 0; i < 6; ++i) {
            track.Chime(length * (0.3 + 0.1 * i), MidiToHz(96 + 2 * i), 0.04, 0.15f);
        }
    }
    return std::move(track.Samples());
}

Signal FreezerStart() {
    Track track(0.0);
    // Twenty-five tiny crackles scattered over the first 0.35 s, like ice forming, beneath a
    // falling whistle.
    for (int i = 0; i < 25; ++i) {
        track.NoiseBurst(Between(0.0, 0.35), 0.002, 0.8f, Biquad::HighPass(4000.0));
    }
    track.Sweep(0.0, 0.7, 2000.0, 600.0, Wave::Sine, 0.4f, 0.01, 0.3);
    track.Chime(0.3, MidiToHz(100), 0.1, 0.3f);
    return std::move(track.Samples());
}

// Noise through a band that opens and closes, the way air rushes past.
Signal Whoosh(double length, double lowHz, double highHz, bool returns, double toneHz) {
    Track track(0.0);
    Biquad band = Biquad::BandPass(lowHz, 2.0);
    Oscillator tone(Wave::Sine);
    // Kept outside the lambda so that it counts across calls; on the first call it is 0, so the
    // band is set at once.
    int counter = 0;
    track.Add(0.0, length, [&](double t) {
        double x = t / length;
        // Either goes from 0 up to 1 and back, or climbs steadily to 1 and stays open at the end.
        double shape = returns ? std::sin(kPi * x) : x;
        // Recompute the band every 32 frames: cheap, and smooth enough to hear as a sweep.
        if (counter++ % 32 == 0) {
            // Also moves by ratio: from 400 to 3000 Hz, a shape of 0.5 gives about 1095 Hz.
            band.Retune(Biquad::BandPass(lowHz * std::pow(highHz / lowHz, shape), 2.0));
        }
        double v = 1.5 * band.Process(Noise());
        // A toneHz of 0 leaves just the air. Otherwise a tone pulses seven times a second and
        // rises an octave as the band opens.
        if (toneHz > 0.0) {
            v += 0.3 * tone.Next(toneHz * (1.0 + shape)) * (0.5 + 0.5 * Sin(7.0 * t));
        }
        return static_cast<float>(Gate(t, length, 0.05, 0.2) * v);
    });
    return std::move(track.Samples());
}

Signal TankShot() {
    Track track(0.0);
    track.NoiseBurst(0.0, 0.005, 0.8f, Biquad::HighPass(2000.0));
    track.NoiseBurst(0.0, 0.25, 1.2f, Biquad::LowPass(300.0));
    track.Thump(0.0, 90.0, 35.0, 0.2, 1.0f);
    return std::move(track.Samples());
}

// Beeps at 0, 1 and 2 seconds, so the sound keeps time with a count in whole seconds.
Signal Countdown() {
    Track track(0.0);
    for (int i = 0; i < 3; ++i) {
        track.Tone(i * 1.0, 0.15, 660.0, Wave::Square, 0.4f, 0.004, 0.03);
        track.Tone(i * 1.0, 0.15, 1320.0, Wave::Sine, 0.2f, 0.004, 0.03);
    }
    return std::move(track.Samples());
}

Signal Tick() {
    Track track(0.12);
    track.Clang(0.0, 1200.0, {1.0, 2.17, 3.9}, 0.012, 0.8f);
    track.NoiseBurst(0.0, 0.002, 0.3f, Biquad::BandPass(2500.0, 2.0));
    return std::move(track.Samples());
}

Signal GameStart() {
    Track track(0.0);
    // The same two pitches as Countdown, but with the square wave on the upper one and held
    // longer, so it is heard as the answer to the count.
    track.Tone(0.0, 0.5, 1320.0, Wave::Square, 0.3f, 0.004, 0.1);
    track.Tone(0.0, 0.5, 660.0, Wave::Triangle, 0.3f, 0.004, 0.1);
    for (double note : {72.0, 76.0, 79.0}) {
        track.Chime(0.05, MidiToHz(note), 0.2, 0.3f);
    }
    return std::move(track.Samples());
}

Signal Lock() {
    Track track(0.3);
    track.NoiseBurst(0.0, 0.03, 0.8f, Biquad::LowPass(600.0));
    track.Thump(0.0, 200.0, 120.0, 0.05, 0.8f);
    track.Clang(0.01, 3000.0, {1.0, 1.6}, 0.008, 0.4f);
    return std::move(track.Samples());
}

Signal Unlock() {
    Track track(0.0);
    track.Clang(0.0, 2600.0, {1.0, 1.7}, 0.01, 0.5f);
    track.Thump(0.0, 250.0, 150.0, 0.03, 0.4f);
    Signal arp = Notes({67, 71, 74, 79, 83}, 0.07, 0.12, Wave::Triangle, 0.4f);
    // The last of the five notes starts at 0.38 s and is held until 0.5 s, exactly where the
    // closing chord comes in.
    track.Mix(0.1, arp);
    for (double note : {79.0, 83.0, 86.0}) {
        track.Chime(0.5, MidiToHz(note), 0.18, 0.35f);
    }
    return std::move(track.Samples());
}

Signal SadTrombone() {
    Track track(0.0);
    // Four steps down by a semitone, played an octave lower than written; just the last one is
    // held long and wavers.
    const std::array<double, 4> notes{67, 66, 65, 64};
    Biquad brass = Biquad::LowPass(1400.0);
    for (size_t i = 0; i < notes.size(); ++i) {
        bool last = i + 1 == notes.size();
        double held = last ? 0.9 : 0.28;
        double hz = MidiToHz(notes[i] - 12);
        Oscillator osc(Wave::Saw);
        track.Add(static_cast<double>(i) * 0.3, held, [&, last](double t) {
            double wobble = last ? 1.0 + 0.02 * Sin(5.0 * t) : 1.0;
            return 0.6f * Gate(t, held, 0.03, held * 0.4) * brass.Process(osc.Next(hz * wobble));
        });
    }
    return std::move(track.Samples());
}

// Each entry is a name, a builder and, for loops, true. The name does more than label: it seeds
// the random draws, and the prefix MenuMusic selects the music level, so renaming an entry can
// change how it sounds.
const std::vector<SoundRecipe> kRecipes = {
    {"Click", [] { return Click(); }},
    {"Buy",
     [] {
         return Chord({88, 95}, 0.08, 0.12);
     }},
    {"NoCoins", [] { return Buzz(140.0, 2, 0.12, 0.06, 1.0); }},
    {"TabToRide",
     [] {
         // Rendered first and mixed into a new track so that noise can be laid over it. The notes
         // end at 0.3 s, the same moment as the noise.
         Signal s = Notes({79, 84, 88}, 0.08, 0.14, Wave::Square, 0.35f);
         Track t(0.0);
         t.Mix(0.0, s);
         Biquad air = Biquad::BandPass(2500.0, 1.0);
         t.Add(0.0, 0.3, [&](double x) { return 0.2f * Gate(x, 0.3, 0.1, 0.15) * air.Process(Noise()); });
         return std::move(t.Samples());
     }},
    {"BuyBatts", [] { return Zap(); }},
    {"BuyCar",
     [] {
         return Fanfare({72, 76, 79, 84}, 0.12, 0.5);
     }},
    {"BuyCoins", [] { return CoinsCascade(); }},
    {"SnapShot", [] { return Shutter(); }},
    {"RewardStar1", [] { return Star(1); }},
    {"RewardStar2", [] { return Star(2); }},
    {"RewardStar3", [] { return Star(3); }},
    {"Painting", [] { return SprayLoop(); }, true},
    {"CoinsLoop", [] { return CoinsLoop(); }, true},
    {"NoBatts", [] { return Buzz(98.0, 3, 0.1, 0.05, 0.85); }},
    {"LowGas", [] { return Beeps(880.0, 3, 0.1, 0.18, Wave::Square); }},
    {"ClaimCoin",
     [] {
         Track t(0.0);
         t.Chime(0.0, MidiToHz(83), 0.03, 0.4f);
         t.Chime(0.06, MidiToHz(88), 0.12, 0.5f);
         return std::move(t.Samples());
     }},
    {"ClaimGas", [] { return Glug(); }},
    {"Colorize", [] { return Shimmer(84, 8, 2, 0.06, 0.15); }},
    {"DailyBonus",
     [] {
         Signal s = Fanfare({84, 88, 91, 96, 100}, 0.09, 0.6);
         Track t(0.0);
         t.Mix(0.0, s);
         // Comes in while the fanfare's last note, begun at 0.36 s, is still held.
         for (double note : {84.0, 88.0, 91.0}) {
             t.Chime(0.45, MidiToHz(note), 0.25, 0.3f);
         }
         return std::move(t.Samples());
     }},
    {"HitCivil",
     [] {
         return Hit({2000.0, 0.8, 0.05, 90.0, 0.08});
     }},
    {"HitPolice",
     [] {
         return Hit({2500.0, 0.9, 0.05, 100.0, 0.07, 420.0, {1.0, 2.69, 4.45}, 0.12});
     }},
    {"CarEngineStart", [] { return EngineStart(); }},
    {"CarEngineIdle",
     [] {
         return EngineLoop({2.0, 32.0, 0.15, 900.0, 1.0});
     },
     true},
    {"CarEngineDamagedLoop",
     [] {
         // The sixth value is the misfire count; the seventh and eighth, used by the entries
         // further down, are pops and glugs.
         return EngineLoop({2.0, 29.0, 0.45, 1200.0, 1.5, 5});
     },
     true},
    {"Police", [] { return SirenLoop(); }, true},
    {"HitDynamObject1",
     [] {
         // The 0.0 and {} mean that nothing rings; they and the ring time are written out just to
         // reach the bounce count at the end.
         return Hit({600.0, 1.0, 0.03, 140.0, 0.04, 0.0, {}, 0.2, 1});
     }},
    {"HitDynamObject2",
     [] {
         return Hit({1500.0, 1.5, 0.02, 200.0, 0.03, 700.0, {1.0, 2.3}, 0.05, 2});
     }},
    {"HitDynamObject3",
     [] {
         return Hit({3000.0, 0.8, 0.03, 120.0, 0.05, 300.0, {1.0, 2.6, 4.17}, 0.25, 1});
     }},
    {"HitDynamObject4",
     [] {
         return Hit({400.0, 1.2, 0.04, 110.0, 0.06, 180.0, {1.0, 2.33}, 0.04, 1});
     }},
    {"HitDynamObject5",
     [] {
         return Hit({6000.0, 1.0, 0.02, 300.0, 0.02, 2500.0, {1.0, 1.48, 2.08}, 0.15});
     }},
    {"HitDynamObject6",
     [] {
         return Hit({800.0, 0.7, 0.05, 70.0, 0.1, 150.0, {1.0, 2.6, 4.07}, 0.3, 1});
     }},
    {"CivilRoamingEngine",
     [] {
         return EngineLoop({2.0, 41.0, 0.1, 1100.0, 0.5});
     },
     true},
    {"CivilTrashEngine",
     [] {
         return EngineLoop({2.0, 22.0, 0.35, 600.0, 2.0});
     },
     true},
    {"CarEngineDamagedEXH",
     [] {
         return EngineLoop({2.0, 33.0, 0.3, 1000.0, 1.0, 0, 4});
     },
     true},
    {"CarEngineDamagedGLG",
     [] {
         return EngineLoop({2.0, 27.0, 0.3, 800.0, 1.0, 2, 0, 7});
     },
     true},
    {"HitStatic1",
     [] {
         return Hit({500.0, 0.7, 0.06, 60.0, 0.12});
     }},
    {"HitStatic2",
     [] {
         return Hit({1200.0, 1.0, 0.04, 90.0, 0.06, 500.0, {1.0, 2.68, 3.6}, 0.2, 2});
     }},
    {"HitStatic3",
     [] {
         return Hit({2000.0, 1.2, 0.03, 120.0, 0.05, 800.0, {1.0, 2.7}, 0.45});
     }},
    {"HitStatic4",
     [] {
         return Hit({700.0, 0.6, 0.08, 55.0, 0.1, 0.0, {}, 0.2, 3});
     }},
    {"TurnSlideChannel1", [] { return ScreechLoop(1700.0, 6.0, 1250.0, 7.0); }, true},
    {"TurnSlideChannel2", [] { return ScreechLoop(2500.0, 4.0, 1900.0, 9.0); }, true},
    {"CivilColorize", [] { return Shimmer(76, 4, 3, 0.07, 0.1); }},
    {"UnlockMap", [] { return Unlock(); }},
    {"PoliceHorn", [] { return Horn(370.0, 466.0, 0.6, Wave::Square); }},
    {"PUPBrushUP", [] { return PowerSweep(400.0, 1600.0, 0.6, Wave::Triangle, true); }},
    {"PUPCopFreezerLoop", [] { return FreezerLoop(); }, true},
    {"PUPCopFreezerStart", [] { return FreezerStart(); }},
    {"PUPEnd", [] { return PowerSweep(900.0, 150.0, 0.5, Wave::Square, false); }},
    {"PUPInvisibility", [] { return Whoosh(0.9, 400.0, 3000.0, true, 660.0); }},
    {"PUPTurbo",
     [] {
         Signal s = Whoosh(0.9, 300.0, 4000.0, false, 0.0);
         Track t(0.0);
         t.Mix(0.0, s);
         t.Sweep(0.0, 0.9, 110.0, 440.0, Wave::Saw, 0.3f, 0.05, 0.2);
         return std::move(t.Samples());
     }},
    {"TankShot", [] { return TankShot(); }},
    {"Honk", [] { return Horn(415.0, 523.0, 0.35, Wave::Saw); }},
    {"MpWinner",
     [] {
         Signal s = Fanfare({79, 79, 79, 84}, 0.13, 0.25);
         Track t(0.0);
         t.Mix(0.0, s);
         // Overlaps the end of the last note, which runs from 0.39 to 0.64 s, so the chord grows
         // out of it.
         for (double note : {88.0, 91.0, 96.0}) {
             t.Chime(0.6, MidiToHz(note), 0.25, 0.35f);
         }
         return std::move(t.Samples());
     }},
    {"MpLoser", [] { return SadTrombone(); }},
    {"Mp321Counting", [] { return Countdown(); }},
    {"MpLockCounting", [] { return Tick(); }},
    {"MpGameStart", [] { return GameStart(); }},
    {"MpLock", [] { return Lock(); }},
    {"MenuMusic1",
     [] {
         // The three flags after the chords are arpeggio, fourOnTheFloor and halfTime, in that
         // order.
         return MakeSong({120.0,
                          {{60, 64, 67},
                           {65, 69, 72},
                           {57, 60, 64},
                           {55, 59, 62},
                           {60, 64, 67},
                           {65, 69, 72},
                           {55, 59, 62},
                           {60, 64, 67}},
                          true,
                          false,
                          false,
                          Wave::Square});
     },
     true},
    {"MenuMusic2",
     [] {
         return MakeSong({100.0,
                          {{57, 60, 64},
                           {53, 57, 60},
                           {60, 64, 67},
                           {55, 59, 62},
                           {57, 60, 64},
                           {53, 57, 60},
                           {55, 59, 62},
                           {52, 56, 59}},
                          false,
                          false,
                          true,
                          Wave::Triangle});
     },
     true},
    {"MenuMusic3",
     [] {
         // At 128 bpm a bar lasts 1.875 s, so the eight bars make a 15 s loop.
         return MakeSong({128.0,
                          {{52, 55, 59},
                           {48, 52, 55},
                           {55, 59, 62},
                           {50, 54, 57},
                           {52, 55, 59},
                           {48, 52, 55},
                           {50, 54, 57},
                           {47, 50, 54}},
                          true,
                          true,
                          false,
                          Wave::Saw});
     },
     true},
};

// FNV-1a: a stable seed per name, independent of the table's order.
int32_t SeedFor(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        // The cast makes the byte unsigned, since plain char is signed on some platforms and would
        // hash differently there. The multiplication is meant to wrap at 32 bits.
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    // Clears the top bit so that the seed is not negative.
    return static_cast<int32_t>(hash & 0x7fffffff);
}

} // namespace

const std::vector<SoundRecipe>& SoundRecipes() {
    return kRecipes;
}

// Renders one recipe from a fresh seed, so its result does not depend on which sounds were made
// before it. The generator is global, so the call also resets it for whoever else draws from it.
Signal Synthesise(const SoundRecipe& recipe) {
    engine::Random::InitState(SeedFor(recipe.name));
    Signal signal = recipe.make();
    std::string_view name = recipe.name;
    // Sets the level before trimming, so the trim threshold of 0.001 means the same for quiet and
    // loud builders: about 58 dB below an effect's peak.
    Normalize(signal, name.starts_with("MenuMusic") ? kMusicPeak : kEffectPeak);
    // A loop keeps its full length, because its tones were fitted to exactly that many frames and
    // a cut would bring back the seam.
    if (!recipe.loops) {
        TrimTail(signal, 0.001f, FramesFor(0.01));
    }
    return signal;
}

} // namespace quillory::soundgen
