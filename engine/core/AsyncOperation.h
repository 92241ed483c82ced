#pragma once

#include "engine/core/Event.h"

#include <string>

namespace engine {

// A scene load or unload that finishes over the following frames. A routine can co_await it.
class AsyncOperation {
public:
    // True once the scene is loaded and activated (or the operation failed: see error).
    bool isDone = false;
    // 0.9 once loaded and waiting for activation, 1 when done.
    float progress = 0.0f;
    // While false, a loaded scene waits at 0.9 without activating.
    bool allowSceneActivation = true;
    int priority = 0;
    // Empty unless the operation failed.
    std::string error;
    Event<AsyncOperation&> completed;
};

} // namespace engine
