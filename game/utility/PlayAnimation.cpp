/*
 * Steps through waiting, playing and ending with two counters in Update. While isRunning holds,
 * startTime first fills up to startDelay and then time up to delay, after which the animations
 * play. With disableOnEnd, time is then reused to measure how long the clips have been running.
 */
#include "game/utility/PlayAnimation.h"

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(PlayAnimation);

void PlayAnimation::Describe(engine::FieldList<PlayAnimation>& f) {
    f.Field("animations", &PlayAnimation::animations)
        .Field("startDelay", &PlayAnimation::startDelay)
        .Field("delay", &PlayAnimation::delay)
        .Field("repeatAfterDelay", &PlayAnimation::repeatAfterDelay)
        .Field("disableOnEnd", &PlayAnimation::disableOnEnd)
        .Field("isRunning", &PlayAnimation::isRunning)
        .Field("animLength", &PlayAnimation::animLength);
}

void PlayAnimation::Start() {
    time = 0;
    startTime = 0;
    // The longest clip of all animations sets the length; a larger authored animLength is kept, as
    // the value only grows here.
    for (const engine::Ref<engine::Animation>& animation : animations) {
        if (animation) {
            for (const auto& clip : animation->clips()) {
                animLength = std::max(animLength, clip->length);
            }
        }
    }
}

void PlayAnimation::Update() {
    const float dt = engine::Time::deltaTime;
    if (!isRunning) {
        if (disableOnEnd) {
            time += dt;
            if (time >= animLength) {
                gameObject->SetActive(false);
            }
        }
        return;
    }
    if (startTime < startDelay) {
        startTime += dt;
        return;
    }
    if (time < delay) {
        time += dt;
        return;
    }
    for (const engine::Ref<engine::Animation>& animation : animations) {
        if (animation) {
            animation->Play();
        }
    }
    // Only time is reset, so startDelay is waited for once and later rounds wait for delay alone.
    if (repeatAfterDelay) {
        time = 0;
    }
    // This overrides repetition: isRunning goes false after the first play, and time must restart
    // at zero or the wait for delay would count towards the clip length.
    if (disableOnEnd) {
        isRunning = false;
        time = 0;
    }
}

} // namespace quillory
