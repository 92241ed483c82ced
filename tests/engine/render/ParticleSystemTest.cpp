// Particle emission and play state, simulated on the CPU: no graphics device.
#include "engine/render/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSimulation.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::ParticleModules;
using engine::ParticleSimulation;

// Long-lived, still particles from a point, so counts only change by emission.
ParticleModules Still(float rate) {
    ParticleModules m;
    m.main.startLifetime = 100.0f;
    m.main.startSpeed = 0.0f;
    // Longer than every run here but the 25 second one, which therefore starts loops at 0, 10 and
    // 20 seconds and fires its burst of 3 three times, 9 in all.
    m.main.duration = 10.0f;
    m.emission.rateOverTime = rate;
    return m;
}

// Advances in whole steps of dt, so durations are best given as multiples of it: 0.55 seconds is
// 33 steps of 1/60, 0.45 is 27. It neither plays nor stops the simulation; the caller sets the
// state first.
void RunFor(ParticleSimulation& sim, const ParticleModules& m, float seconds, float dt = 1.0f / 60.0f) {
    // Summing 1/60 in floats may land a hair below the target. Without the small margin that would
    // add one more step, and a run of 1/60 second could take two.
    for (float t = 0.0f; t < seconds - 1e-5f; t += dt) {
        sim.Step(m, dt, engine::Matrix4x4());
    }
}

TEST(ParticleSimulation, EmissionCountsFollowRateAndBursts) {
    struct Case {
        const char* name;
        float rate;
        std::vector<engine::ParticleBurst> bursts;
        float seconds;
        int expected;
    } cases[] = {
        {"rate over one second", 10.0f, {}, 1.0f, 10},
        {"rate over a part second keeps the fraction", 10.0f, {}, 0.55f, 5},
        {"a burst at the start", 0.0f, {{0.0f, 30, 1, 0.01f}}, 1.0f / 60.0f, 30},
        {"a burst waits for its time", 0.0f, {{0.5f, 7, 1, 0.01f}}, 0.45f, 0},
        {"a burst at its time", 0.0f, {{0.5f, 7, 1, 0.01f}}, 0.55f, 7},
        {"cycles repeat at the interval", 0.0f, {{0.0f, 4, 3, 0.25f}}, 1.0f, 12},
        {"rate and burst together", 20.0f, {{0.0f, 5, 1, 0.01f}}, 0.5f, 15},
        {"a looping system bursts again each loop", 0.0f, {{0.0f, 3, 1, 0.01f}}, 25.0f, 9},
    };
    for (const Case& c : cases) {
        ParticleModules m = Still(c.rate);
        m.emission.bursts = c.bursts;
        // A new simulation per case, so no time, particles or leftover fraction pass from one row
        // to the next.
        ParticleSimulation sim;
        sim.Play();
        RunFor(sim, m, c.seconds);
        EXPECT_EQ(sim.particleCount(), c.expected) << c.name;
    }
}

TEST(ParticleSimulation, MaxParticlesDisabledEmissionAndLifetimeLimitTheCount) {
    ParticleModules m = Still(100.0f);
    m.main.maxParticles = 25;
    ParticleSimulation capped;
    capped.Play();
    // A second at this rate would give 100 particles and none dies in it, so only the cap can hold
    // the count at 25.
    RunFor(capped, m, 1.0f);
    EXPECT_EQ(capped.particleCount(), 25);

    m = Still(100.0f);
    m.emission.enabled = false;
    // Disabled emission has to hold back the burst as well as the rate.
    m.emission.bursts = {{0.0f, 10, 1, 0.01f}};
    ParticleSimulation off;
    off.Play();
    RunFor(off, m, 1.0f);
    EXPECT_EQ(off.particleCount(), 0);
    EXPECT_TRUE(off.isPlaying()) << "no emission is not stopping";

    m = Still(10.0f);
    // The 2 second run is four lifetimes, long enough to settle at 10 a second times 0.5 seconds,
    // 5 alive. One either way allows for births and deaths that fall on a step's boundary.
    m.main.startLifetime = 0.5f;
    ParticleSimulation shortLived;
    shortLived.Play();
    RunFor(shortLived, m, 2.0f);
    // Only those emitted in the last half second live.
    EXPECT_NEAR(shortLived.particleCount(), 5, 1);
}

TEST(ParticleSimulation, PlayPauseStopAndClear) {
    ParticleModules m = Still(10.0f);
    ParticleSimulation sim;
    EXPECT_TRUE(sim.isStopped());
    RunFor(sim, m, 1.0f);
    EXPECT_EQ(sim.particleCount(), 0) << "nothing before Play";

    sim.Play();
    RunFor(sim, m, 1.0f);
    EXPECT_EQ(sim.particleCount(), 10);
    sim.Pause();
    EXPECT_TRUE(sim.isPaused());
    EXPECT_FALSE(sim.isPlaying());
    // A copy of the value, so the exact comparison after another second shows that paused steps do
    // not age particles.
    const float frozenAge = sim.particles()[0].age;
    RunFor(sim, m, 1.0f);
    EXPECT_EQ(sim.particleCount(), 10);
    EXPECT_EQ(sim.particles()[0].age, frozenAge);

    // Playing after a pause keeps the 10 particles and adds 5 in half a second.
    sim.Play();
    RunFor(sim, m, 0.5f);
    EXPECT_EQ(sim.particleCount(), 15) << "resumes where it paused";
    // Stopping ends emission only. The system counts as stopped once no particles are left, which
    // Clear brings about below.
    sim.Stop();
    EXPECT_FALSE(sim.isPlaying());
    EXPECT_FALSE(sim.isStopped()) << "its particles still live";
    RunFor(sim, m, 1.0f);
    EXPECT_EQ(sim.particleCount(), 15);
    sim.Clear();
    EXPECT_EQ(sim.particleCount(), 0);
    EXPECT_TRUE(sim.isStopped());

    sim.Play();
    RunFor(sim, m, 0.5f);
    // With true, stopping also removes the living particles, so no separate Clear is needed.
    sim.Stop(true);
    EXPECT_EQ(sim.particleCount(), 0);
}

TEST(ParticleSimulation, ASystemThatDoesNotLoopEndsWithItsLastParticle) {
    ParticleModules m = Still(10.0f);
    m.main.loop = false;
    m.main.duration = 1.0f;
    m.main.startLifetime = 0.5f;
    ParticleSimulation sim;
    sim.Play();
    // Emission ends at 1.0 second, but particles born after about 0.7 are still alive at 1.2, so
    // the system plays without emitting.
    RunFor(sim, m, 1.2f);
    EXPECT_TRUE(sim.isPlaying());
    EXPECT_FALSE(sim.isEmitting());
    int count = sim.particleCount();
    EXPECT_GT(count, 0);
    // This reaches 1.7 seconds, past the last death at about 1.5, and the system stops by itself.
    RunFor(sim, m, 0.5f);
    EXPECT_EQ(sim.particleCount(), 0);
    EXPECT_FALSE(sim.isPlaying());
    EXPECT_TRUE(sim.isStopped());
}

TEST(ParticleSimulation, MotionGravityColourAndSpace) {
    ParticleModules m;
    m.main.startSpeed = 2.0f;
    m.main.startLifetime = 10.0f;
    m.main.gravityModifier = 1.0f;
    m.main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    m.shape.enabled = false;
    m.colorOverLifetime.enabled = true;
    m.colorOverLifetime.keys = {{0.0f, engine::Color::white}, {1.0f, engine::Color(1.0f, 1.0f, 1.0f, 0.0f)}};
    m.main.startColor = engine::Color(1.0f, 0.5f, 0.0f, 1.0f);
    const engine::Matrix4x4 emitter = engine::Matrix4x4::Translate({5.0f, 1.0f, 0.0f});
    ParticleSimulation sim;
    // Emits directly, without Play: the steps below still move and age the particle.
    sim.Emit(m, 1, emitter);
    const float dt = 0.01f;
    for (int i = 0; i < 100; ++i) {
        sim.Step(m, dt, emitter);
    }
    const engine::Particle& p = sim.particles().at(0);
    // Along the emitter's +z at 2 units a second, falling under gravity for one second.
    EXPECT_NEAR(p.position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.position.z, 2.0f, 1e-3f);
    // The exact fall is 4.905 units. Adding it up in steps of 0.01 seconds can be off by about
    // 9.81 * 0.01 / 2 = 0.049, hence the wide tolerance.
    EXPECT_NEAR(p.position.y, 1.0f - 0.5f * 9.81f, 0.06f);
    // One second of a 10 second life is a tenth of the way from alpha 1 to 0, giving 0.9. The
    // keys' white multiplies the start colour, so green stays 0.5.
    EXPECT_NEAR(p.color.a, 0.9f, 1e-3f);
    EXPECT_NEAR(p.color.g, 0.5f, 1e-3f);

    // In local space the particle keeps its place relative to the emitter.
    m.main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    m.main.gravityModifier = 0.0f;
    ParticleSimulation local;
    local.Emit(m, 1, emitter);
    local.Step(m, 0.5f, emitter);
    EXPECT_NEAR(local.particles().at(0).position.z, 1.0f, 1e-4f);
    // The emitter's x of 5 is not part of a local position, while z has moved 2 * 0.5 = 1.
    EXPECT_NEAR(local.particles().at(0).position.x, 0.0f, 1e-4f);
}

class ParticleSystemTest : public testing_support::EngineFixture {};

TEST_F(ParticleSystemTest, AnAuthoredSystemSimulatesInAHeadlessRun) {
    auto loaded = LoadSceneJson("Sparks", R"({"objects": [{"name": "Sparks",
        "transform": {"position": [10, 0, 0]},
        "components": [
          {"type": "ParticleSystem", "randomSeed": 7,
           "main": {"startLifetime": 100, "startSpeed": 0, "startSize": 0.5, "startColor": "#ff8000",
                    "simulationSpace": "World", "maxParticles": 500},
           "emission": {"rateOverTime": 30, "bursts": [{"time": 0, "count": 12}]},
           "shape": {"shapeType": "Sphere", "radius": 0.5}},
          {"type": "ParticleSystemRenderer", "sortingOrder": 3}]}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto* ps = engine::GameObject::Find("Sparks")->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->isPlaying()) << "playOnAwake";
    StepFrames(60);
    // 12 at once and 30 a second; the first frame counts from the first step after the load.
    EXPECT_NEAR(ps->particleCount(), 12 + 30, 1);
    for (const engine::Particle& p : ps->particles()) {
        // Accepts distances from 0 to 0.51: the sphere's radius of 0.5 and a little slack. With no
        // speed the particles stay where they were born.
        ASSERT_NEAR((p.position - engine::Vector3(10, 0, 0)).magnitude(), 0.25f, 0.26f);
        EXPECT_EQ(p.size, 0.5f);
    }
    EXPECT_EQ(ps->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder, 3);

    ps->emission.enabled = false;
    // Lifetimes of 100 seconds outlast the test, so from here the count can change only by
    // emission or clearing.
    int before = ps->particleCount();
    StepFrames(30);
    EXPECT_EQ(ps->particleCount(), before);
    ps->emission.enabled = true;
    // The message finds the component's method by its name, and true means that something received
    // it.
    EXPECT_TRUE(ps->gameObject->SendMessage("Stop"));
    EXPECT_FALSE(ps->isEmitting());
    StepFrames(30);
    EXPECT_EQ(ps->particleCount(), before) << "stopping keeps the living particles";
    ps->gameObject->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0) << "an inactive system is stopped and cleared";
    ps->gameObject->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

} // namespace
