#pragma once

#include "engine/core/Component.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/Renderer.h"

namespace engine {

// A particle emitter on a game object. It simulates every frame on the CPU (also in headless runs,
// so game code can read its state); a ParticleSystemRenderer on the same object draws the
// particles as quads facing the camera. Authored fields: main, emission, shape, colorOverLifetime,
// randomSeed (0: one from the instance), each module a record of the fields its struct lists.
// Disabling the component (or its object) stops and clears it; enabling plays it when
// main.playOnAwake is set. Scenes can name Play, Pause, Stop (emitting) and Clear.
class ParticleSystem : public Component {
public:
    ParticleSystem() = default;

    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleColorOverLifetimeModule colorOverLifetime;
    int randomSeed = 0;

    void Play();
    void Pause();
    // Stops emitting; the living particles play out, unless clear.
    void Stop(bool clear = false);
    void StopEmitting() { Stop(false); }
    void StopAndClear() { Stop(true); }
    void Clear();
    void Emit(int count);
    // Advances by seconds at once (as frames would).
    void Simulate(float seconds);
    bool isPlaying() const { return sim.isPlaying(); }
    bool isPaused() const { return sim.isPaused(); }
    bool isStopped() const { return sim.isStopped(); }
    bool isEmitting() const { return sim.isEmitting(); }
    int particleCount() const { return sim.particleCount(); }
    float time() const { return sim.time(); }
    const std::vector<Particle>& particles() const { return sim.particles(); }
    // Particle positions in world space.
    Vector3 ParticleWorldPosition(const Particle& p) const;

    static void Describe(FieldList<ParticleSystem>& f);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    ParticleModulesRef Modules() const { return {main, emission, shape, colorOverLifetime}; }
    Matrix4x4 EmitterToWorld() const;

    ParticleSimulation sim;
};

// Draws the particles of the ParticleSystem on its object with its material (the Particle
// material unless another is given).
class ParticleSystemRenderer : public Renderer {
public:
    // World size below which particles are not drawn smaller.
    float minParticleSize = 0.0f;

    Bounds bounds() const override;
    ParticleSystem* system() const;

    static void Describe(FieldList<ParticleSystemRenderer>& f);
};

} // namespace engine
