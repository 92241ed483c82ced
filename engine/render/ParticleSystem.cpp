/*
 * Puts a particle simulation on a game object and ties it to the component's life. Awake builds
 * the simulation from a seed, enabling may start it, Update steps it, and disabling empties it.
 * Every step or emission passes the modules and the emitter's current matrix, so edits to the
 * public fields take effect on the next one. The renderer half finds the system on its own object
 * and boxes its particles for the cameras.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/detail/RenderMath.h"

namespace engine {

ENGINE_COMPONENT(ParticleSystem);
ENGINE_COMPONENT(ParticleSystemRenderer);

void ParticleSystem::Describe(FieldList<ParticleSystem>& f) {
    // "Stop" is bound to the form without an argument, so living particles play out when a scene
    // calls it.
    f.Field("main", &ParticleSystem::main)
        .Field("emission", &ParticleSystem::emission)
        .Field("shape", &ParticleSystem::shape)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Method("Play", &ParticleSystem::Play)
        .Method("Pause", &ParticleSystem::Pause)
        .Method("Stop", &ParticleSystem::StopEmitting)
        .Method("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Awake() {
    // A nonzero randomSeed repeats the same random sequence on every run.
    uint32_t seed =
        randomSeed != 0 ? static_cast<uint32_t>(randomSeed) : static_cast<uint32_t>(GetInstanceID());
    // Replaces the whole simulation, so this must come before OnEnable: a Play made earlier would
    // be lost.
    sim = ParticleSimulation(seed);
}

void ParticleSystem::OnEnable() {
    if (main.playOnAwake) {
        sim.Play();
    }
}

void ParticleSystem::OnDisable() {
    sim.Stop(true);
}

Matrix4x4 ParticleSystem::EmitterToWorld() const {
    return transform ? detail::LocalToWorld(transform) : Matrix4x4();
}

void ParticleSystem::Update() {
    float dt = main.useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    sim.Step(Modules(), dt * main.simulationSpeed, EmitterToWorld());
}

void ParticleSystem::Play() {
    sim.Play();
}

void ParticleSystem::Pause() {
    sim.Pause();
}

void ParticleSystem::Stop(bool clear) {
    sim.Stop(clear);
}

void ParticleSystem::Clear() {
    sim.Clear();
}

void ParticleSystem::Emit(int count) {
    sim.Emit(Modules(), count, EmitterToWorld());
}

void ParticleSystem::Simulate(float seconds) {
    // Frames of at most a thirtieth of a second, so bursts and loops land as they would live.
    const Matrix4x4 m = EmitterToWorld();
    // The last step takes the remainder: 0.05 seconds runs as about 0.0333 and then 0.0167. Zero
    // or negative seconds do nothing.
    while (seconds > 0.0f) {
        float step = std::min(seconds, 1.0f / 30.0f);
        sim.Step(Modules(), step, m);
        seconds -= step;
    }
}

Vector3 ParticleSystem::ParticleWorldPosition(const Particle& p) const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        return p.position;
    }
    return EmitterToWorld().MultiplyPoint3x4(p.position);
}

void ParticleSystemRenderer::Describe(FieldList<ParticleSystemRenderer>& f) {
    f.Base<Renderer>().Field("minParticleSize", &ParticleSystemRenderer::minParticleSize);
}

ParticleSystem* ParticleSystemRenderer::system() const {
    return gameObject ? gameObject->GetComponent<ParticleSystem>() : nullptr;
}

Bounds ParticleSystemRenderer::bounds() const {
    ParticleSystem* ps = system();
    Bounds b(transform ? transform->position() : Vector3(), Vector3());
    if (!ps || ps->particles().empty()) {
        return b;
    }
    // The first particle's box replaces the starting one, so the object's own position does not
    // stretch the result.
    bool first = true;
    for (const Particle& p : ps->particles()) {
        Vector3 at = ps->ParticleWorldPosition(p);
        Bounds one(at, Vector3(p.size, p.size, p.size));
        if (first) {
            b = one;
            first = false;
        } else {
            b.Encapsulate(one);
        }
    }
    return b;
}

} // namespace engine
