#pragma once

#include <memory>

namespace engine {

class Engine;

// Animation for an engine, from its start to Shutdown (or destruction): in every frame's Animation
// phase it advances each enabled Animator and Animation (on the scaled or the real frame time, as
// each asks) and then the tweens, so tweens have the last word on what they drive.
class AnimationSystem {
public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    void Shutdown();
    bool IsRunning() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace engine
