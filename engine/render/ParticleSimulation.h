#pragma once

#include "engine/core/Color.h"
#include "engine/core/FieldList.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Cone, Sphere, Box };

struct ParticleBurst {
    float time = 0.0f;
    int count = 30;
    int cycles = 1;
    float repeatInterval = 0.01f;
    static void Describe(FieldList<ParticleBurst>& f);
};

// The system as a whole and each particle's start values.
struct ParticleMainModule {
    float duration = 5.0f;
    bool loop = true;
    float startDelay = 0.0f;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white;
    // Times the world's gravity (0, -9.81, 0).
    float gravityModifier = 0.0f;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    int maxParticles = 1000;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    static void Describe(FieldList<ParticleMainModule>& f);
};

struct ParticleEmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    static void Describe(FieldList<ParticleEmissionModule>& f);
};

// Where particles start and which way they fly, in the emitter's space: a cone opening along +z
// from a disc of radius, a sphere of radius (outwards), or a box of size (along +z).
struct ParticleShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25.0f;
    float radius = 1.0f;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    static void Describe(FieldList<ParticleShapeModule>& f);
};

struct ParticleColorKey {
    float time = 0.0f;
    Color color = Color::white;
    static void Describe(FieldList<ParticleColorKey>& f);
};

// Multiplies each particle's start colour by a gradient over its life (keys by time 0..1).
struct ParticleColorOverLifetimeModule {
    bool enabled = false;
    std::vector<ParticleColorKey> keys;
    Color Evaluate(float t) const;
    static void Describe(FieldList<ParticleColorOverLifetimeModule>& f);
};

// The modules a step reads, wherever they are kept.
struct ParticleModulesRef {
    const ParticleMainModule& main;
    const ParticleEmissionModule& emission;
    const ParticleShapeModule& shape;
    const ParticleColorOverLifetimeModule& colorOverLifetime;
};

struct ParticleModules {
    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleColorOverLifetimeModule colorOverLifetime;
    operator ParticleModulesRef() const { return {main, emission, shape, colorOverLifetime}; }
};

struct Particle {
    // In world space or in the emitter's, as the simulation space says.
    Vector3 position;
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    Color startColor = Color::white;
    Color color = Color::white;
};

// The particles of one system and its play state, stepped on the CPU. It knows nothing of scenes:
// the caller passes the modules and where the emitter is.
//   stopped --Play--> playing --Pause--> paused --Play--> playing
//   playing --Stop--> stopped (no new particles; the living ones play out unless cleared)
// A system that does not loop stops emitting after its duration and stops once its last particle
// has died.
class ParticleSimulation {
public:
    explicit ParticleSimulation(uint32_t seed = 1) : random(seed) {}

    void Play();
    void Pause();
    void Stop(bool clear = false);
    void Clear() { alive.clear(); }
    bool isPlaying() const { return playing && !paused; }
    bool isPaused() const { return paused; }
    bool isStopped() const { return !playing && !paused && alive.empty(); }
    bool isEmitting() const { return playing && !paused && !finished; }
    float time() const { return playTime; }

    // Emits count particles at once, whatever the play state.
    void Emit(const ParticleModulesRef& modules, int count, const Matrix4x4& emitterToWorld);
    // Advances dt seconds: ages and moves the particles, then emits by rate and bursts.
    void Step(const ParticleModulesRef& modules, float dt, const Matrix4x4& emitterToWorld);

    const std::vector<Particle>& particles() const { return alive; }
    int particleCount() const { return static_cast<int>(alive.size()); }

private:
    void Spawn(const ParticleModulesRef& modules, const Matrix4x4& emitterToWorld);
    float Random01();

    std::mt19937 random;
    std::vector<Particle> alive;
    bool playing = false;
    bool paused = false;
    // Past the duration of a system that does not loop.
    bool finished = false;
    float playTime = 0.0f;
    float delayLeft = 0.0f;
    float emitCarry = 0.0f;
    // Per burst: the cycles fired in the current loop.
    std::vector<int> burstCycles;
};

} // namespace engine
