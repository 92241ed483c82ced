/*
 * Runs a particle system's clock, emission and motion without drawing anything. Play starts a run,
 * and Step then advances it: it moves and ages the living particles, removes the expired ones,
 * waits out the start delay, and emits by rate and by bursts through Emit and Spawn. The settings
 * come in with each call, while the living particles, the loop clock, the emission remainder and
 * the burst counters are kept between calls. Stopping ends emission, but particles that were not
 * cleared live on as long as Step is called.
 */
#include "engine/render/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kGravity = -9.81f;
constexpr float kDegToRad = 0.017453292f;

} // namespace

void ParticleBurst::Describe(FieldList<ParticleBurst>& f) {
    f.Field("time", &ParticleBurst::time)
        .Field("count", &ParticleBurst::count)
        .Field("cycles", &ParticleBurst::cycles)
        .Field("repeatInterval", &ParticleBurst::repeatInterval);
}

void ParticleMainModule::Describe(FieldList<ParticleMainModule>& f) {
    f.EnumNames<ParticleSystemSimulationSpace>(
        {{"Local", ParticleSystemSimulationSpace::Local}, {"World", ParticleSystemSimulationSpace::World}});
    f.Field("duration", &ParticleMainModule::duration)
        .Field("loop", &ParticleMainModule::loop)
        .Field("startDelay", &ParticleMainModule::startDelay)
        .Field("startLifetime", &ParticleMainModule::startLifetime)
        .Field("startSpeed", &ParticleMainModule::startSpeed)
        .Field("startSize", &ParticleMainModule::startSize)
        .Field("startColor", &ParticleMainModule::startColor)
        .Field("gravityModifier", &ParticleMainModule::gravityModifier)
        .Field("simulationSpace", &ParticleMainModule::simulationSpace)
        .Field("simulationSpeed", &ParticleMainModule::simulationSpeed)
        .Field("maxParticles", &ParticleMainModule::maxParticles)
        .Field("playOnAwake", &ParticleMainModule::playOnAwake)
        .Field("useUnscaledTime", &ParticleMainModule::useUnscaledTime);
}

void ParticleEmissionModule::Describe(FieldList<ParticleEmissionModule>& f) {
    f.Field("enabled", &ParticleEmissionModule::enabled)
        .Field("rateOverTime", &ParticleEmissionModule::rateOverTime)
        .Field("bursts", &ParticleEmissionModule::bursts);
}

void ParticleShapeModule::Describe(FieldList<ParticleShapeModule>& f) {
    f.EnumNames<ParticleSystemShapeType>({{"Cone", ParticleSystemShapeType::Cone},
                                          {"Sphere", ParticleSystemShapeType::Sphere},
                                          {"Box", ParticleSystemShapeType::Box}});
    f.Field("enabled", &ParticleShapeModule::enabled)
        .Field("shapeType", &ParticleShapeModule::shapeType)
        .Field("angle", &ParticleShapeModule::angle)
        .Field("radius", &ParticleShapeModule::radius)
        .Field("scale", &ParticleShapeModule::scale);
}

void ParticleColorKey::Describe(FieldList<ParticleColorKey>& f) {
    f.Field("time", &ParticleColorKey::time).Field("color", &ParticleColorKey::color);
}

void ParticleColorOverLifetimeModule::Describe(FieldList<ParticleColorOverLifetimeModule>& f) {
    f.Field("enabled", &ParticleColorOverLifetimeModule::enabled)
        .Field("keys", &ParticleColorOverLifetimeModule::keys);
}

// Keys are searched from the front, so they must be in ascending time. Before the first key and
// after the last the end colours hold. With keys at 0.2 and 0.6, t = 0.3 blends a quarter of the
// way.
Color ParticleColorOverLifetimeModule::Evaluate(float t) const {
    if (keys.empty()) {
        return Color::white;
    }
    if (t <= keys.front().time) {
        return keys.front().color;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const ParticleColorKey& a = keys[i - 1];
            const ParticleColorKey& b = keys[i];
            float span = b.time - a.time;
            return Color::Lerp(a.color, b.color, span > 0.0f ? (t - a.time) / span : 1.0f);
        }
    }
    return keys.back().color;
}

// Resumes a paused system where it was, and does nothing to one already playing. Otherwise a new
// run starts with its clock and counters reset, keeping particles still alive from the last one.
void ParticleSimulation::Play() {
    if (paused) {
        paused = false;
        return;
    }
    if (playing) {
        return;
    }
    playing = true;
    finished = false;
    playTime = 0.0f;
    emitCarry = 0.0f;
    // Negative means the delay has not been read yet; the first Step takes it from the settings.
    delayLeft = -1.0f;
    burstCycles.clear();
}

void ParticleSimulation::Pause() {
    // With nothing to pause the flag stays clear, because Play would take it for a resume and
    // start no run.
    if (playing || !alive.empty()) {
        paused = true;
    }
}

void ParticleSimulation::Stop(bool clear) {
    playing = false;
    paused = false;
    finished = false;
    if (clear) {
        alive.clear();
    }
}

float ParticleSimulation::Random01() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

void ParticleSimulation::Spawn(const ParticleModulesRef& m, const Matrix4x4& emitterToWorld) {
    // At the limit new particles are dropped, not queued; a negative limit counts as 0.
    if (static_cast<int>(alive.size()) >= std::max(m.main.maxParticles, 0)) {
        return;
    }
    Vector3 pos, dir(0.0f, 0.0f, 1.0f);
    if (m.shape.enabled) {
        switch (m.shape.shapeType) {
        case ParticleSystemShapeType::Cone: {
            float a = Random01() * 6.2831853f;
            // The square root spreads points evenly over the disc, where a plain random radius
            // would crowd the centre: 0.25 becomes 0.5, and a quarter of the area lies within half
            // the radius.
            float r = std::sqrt(Random01());
            Vector3 ring(std::cos(a) * r, std::sin(a) * r, 0.0f);
            pos = ring * m.shape.radius;
            // Directions tilt with distance from the axis: straight ahead at the centre, the full
            // angle at the rim. The clamp keeps the tangent finite.
            float spread = std::tan(std::clamp(m.shape.angle, 0.0f, 89.0f) * kDegToRad);
            dir = Vector3(ring.x * spread, ring.y * spread, 1.0f).normalized();
            break;
        }
        case ParticleSystemShapeType::Sphere: {
            // An even z with an even angle gives directions spread evenly over the sphere, without
            // bunching at the poles.
            float z = Random01() * 2.0f - 1.0f;
            float a = Random01() * 6.2831853f;
            float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = Vector3(std::cos(a) * s, std::sin(a) * s, z);
            // The cube root fills the volume evenly: 0.125 becomes half the radius, which encloses
            // an eighth of the ball.
            pos = dir * (m.shape.radius * std::cbrt(Random01()));
            break;
        }
        case ParticleSystemShapeType::Box:
            pos = Vector3((Random01() - 0.5f) * m.shape.scale.x, (Random01() - 0.5f) * m.shape.scale.y,
                          (Random01() - 0.5f) * m.shape.scale.z);
            break;
        }
    }
    Particle p;
    // Step divides age by lifetime, so it must stay above zero.
    p.lifetime = std::max(m.main.startLifetime, 1e-4f);
    p.size = m.main.startSize;
    p.startColor = m.main.startColor;
    p.color = m.main.startColor;
    Vector3 velocity = dir * m.main.startSpeed;
    // World particles take the emitter's transform once, at birth, and do not follow it
    // afterwards; local ones stay in the emitter's frame.
    if (m.main.simulationSpace == ParticleSystemSimulationSpace::World) {
        p.position = emitterToWorld.MultiplyPoint3x4(pos);
        p.velocity = emitterToWorld.MultiplyVector(velocity);
    } else {
        p.position = pos;
        p.velocity = velocity;
    }
    alive.push_back(p);
}

void ParticleSimulation::Emit(const ParticleModulesRef& modules, int count, const Matrix4x4& emitterToWorld) {
    for (int i = 0; i < count; ++i) {
        Spawn(modules, emitterToWorld);
    }
}

void ParticleSimulation::Step(const ParticleModulesRef& m, float dt, const Matrix4x4& emitterToWorld) {
    if (paused || dt <= 0.0f) {
        return;
    }
    // Living particles move whether or not the system still emits.
    const Vector3 gravity(0.0f, kGravity * m.main.gravityModifier, 0.0f);
    // Gravity acts in world space; a local system carries it into its own frame.
    Vector3 g = gravity;
    if (m.main.simulationSpace == ParticleSystemSimulationSpace::Local) {
        g = emitterToWorld.inverse().MultiplyVector(gravity);
    }
    for (Particle& p : alive) {
        p.age += dt;
        // Velocity is updated first, so the move already includes this step's gravity.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        p.color = m.colorOverLifetime.enabled
                      ? p.startColor * m.colorOverLifetime.Evaluate(p.age / p.lifetime)
                      : p.startColor;
    }
    // Expired particles go before emission, which frees their places under maxParticles. Particles
    // emitted below start at age 0 and first move in the next step.
    std::erase_if(alive, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing) {
        return;
    }
    if (delayLeft < 0.0f) {
        delayLeft = std::max(m.main.startDelay, 0.0f);
    }
    if (delayLeft > 0.0f) {
        delayLeft -= dt;
        if (delayLeft > 0.0f) {
            return;
        }
        // Time left over after the delay goes to emission. With 0.1 left and a step of 0.3, the
        // run starts with 0.2.
        dt = -delayLeft;
        delayLeft = 0.0f;
    }
    // A lower bound above zero makes each pass of a looping system use up time, so the loop below
    // ends.
    const float duration = std::max(m.main.duration, 0.05f);
    float remaining = dt;
    // The step may cross the end of a loop: each part of it counts in its own cycle.
    while (remaining > 0.0f && !finished) {
        float from = playTime;
        float to = from + remaining;
        // With duration 1, a clock at 0.9 and a step of 0.3, the first pass covers 0.9 to 1 and
        // the next 0 to 0.2.
        if (to >= duration) {
            to = duration;
            remaining -= duration - from;
        } else {
            remaining = 0.0f;
        }
        float span = to - from;
        if (m.emission.enabled) {
            // Fractions carry over between steps: at rate 10, a span of 0.25 gives 2.5, so 2 are
            // emitted and 0.5 waits for the next span.
            emitCarry += m.emission.rateOverTime * span;
            // A hair of slack, so a rate that adds up to a whole number in exact arithmetic gets it.
            int whole = static_cast<int>(std::floor(emitCarry + 1e-4f));
            // The slack can round up past the carried amount, which would leave a tiny negative
            // remainder.
            emitCarry = std::max(0.0f, emitCarry - static_cast<float>(whole));
            Emit(m, whole, emitterToWorld);
        }
        // The burst list may change length between steps; added entries start with no cycles
        // fired.
        burstCycles.resize(m.emission.bursts.size(), 0);
        for (size_t b = 0; b < m.emission.bursts.size(); ++b) {
            const ParticleBurst& burst = m.emission.bursts[b];
            const int cycles = std::max(burst.cycles, 1);
            const float interval = std::max(burst.repeatInterval, 0.0001f);
            while (burstCycles[b] < cycles) {
                // A burst at 0.5 with interval 0.25 and 3 cycles is due at 0.5, 0.75 and 1. A long
                // step fires several at once.
                float at = burst.time + interval * static_cast<float>(burstCycles[b]);
                // Cycles fired this loop are counted, so a burst is due once the loop's clock reaches it.
                if (at > to) {
                    break;
                }
                // Cycles that fall due while emission is off still count, so switching it on does
                // not release them late.
                ++burstCycles[b];
                if (m.emission.enabled) {
                    Emit(m, std::max(burst.count, 0), emitterToWorld);
                }
            }
        }
        playTime = to;
        if (playTime >= duration) {
            if (m.main.loop) {
                playTime = 0.0f;
                std::fill(burstCycles.begin(), burstCycles.end(), 0);
                // Bursts at the start of the next loop wait for the next part of the step.
            } else {
                finished = true;
            }
        }
    }
    // A system that does not loop keeps playing after its duration until its last particle has
    // expired.
    if (finished && alive.empty()) {
        playing = false;
        finished = false;
    }
}

} // namespace engine
