#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"

#include <memory>
#include <string_view>

namespace engine {

// Clips (assets/animations/NAME.json) and controllers (assets/animations/controllers/NAME.json) by
// name. Each is read on first use and shared for the rest of the engine's life; errors in a file are
// logged once, naming the file and the JSON path, and the usable rest of it is kept. A missing or
// unusable file gives null, also logged once. Each new engine starts with a fresh library.
class AnimationAssets {
public:
    static std::shared_ptr<const AnimationClip> FindClip(std::string_view name);
    static std::shared_ptr<const AnimatorController> FindController(std::string_view name);
    // Makes a clip or controller built in code findable under its name, in place of any file.
    static void Register(std::shared_ptr<const AnimationClip> clip);
    static void Register(std::shared_ptr<const AnimatorController> controller);
    static void Clear();
};

} // namespace engine
