#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <memory>
#include <vector>

namespace engine {

// A clip's curves bound to the objects and components they drive under one animated object.
// Paths are resolved once, when bound; a path or component that is missing is reported then
// (naming the clip's file and the curve) and its curve is left out. Targets destroyed later are
// skipped.
class ClipBinding {
public:
    ClipBinding(std::shared_ptr<const AnimationClip> clip, GameObject& root);

    const AnimationClip& clip() const { return *clipRef; }
    const std::shared_ptr<const AnimationClip>& clipPtr() const { return clipRef; }
    // Writes every curve's value at that clip time.
    void Apply(float time) const;

private:
    struct Channel {
        ClipProperty property;
        const AnimationCurve* curve;
        Ref<Component> component;
        const AnimatedProperty* animated;
    };
    struct Target {
        Ref<Transform> transform;
        size_t begin = 0;
        size_t end = 0;
        bool position = false;
        bool scale = false;
        // Rotation axes driven, as bits x, y, z.
        int rotation = 0;
        bool active = false;
    };

    std::shared_ptr<const AnimationClip> clipRef;
    std::vector<Target> targets;
    std::vector<Channel> channels;
};

} // namespace engine
