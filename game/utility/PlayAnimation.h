#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class Animation;
}

namespace quillory {

// Plays its animations after startDelay and then delay seconds; with repeatAfterDelay again every
// delay seconds; with disableOnEnd once, then deactivates its object when the longest clip is over.
class PlayAnimation : public engine::Component {
public:
    std::vector<engine::Ref<engine::Animation>> animations;
    float startDelay = 0;
    float delay = 0;
    bool repeatAfterDelay = false;
    bool disableOnEnd = false;
    float time = 0;
    float startTime = 0;
    bool isRunning = true;
    float animLength = 0;

    static void Describe(engine::FieldList<PlayAnimation>& f);
    void Start() override;
    void Update() override;
};

} // namespace quillory
