#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

namespace quillory {

class UiCarSelector;

// Playful animations of a car card's picture, bound to the card's controls and clip events in
// scene data. After any play a two-second cool-down swallows further plays, so taps in a row do not
// restart the animation over and over. Authored fields: animator (object path; triggers "Horn1",
// "Shake1", "Shrink", "Shrink2", "Highlight"), carSelector (object path).
class UiCarAnimator : public engine::Component {
public:
    static constexpr int ANIMATION_COUNT = 4;
    static constexpr float COOL_DOWN = 2.0f;

    engine::Ref<engine::Animator> animator;
    engine::Ref<UiCarSelector> carSelector;
    float animationDelay = 0.0f;

    static void Describe(engine::FieldList<UiCarAnimator>& f);

    void Update() override;
    // Ids 0 to 3 fire "Horn1", "Shake1", "Shrink", "Shrink2"; any other id fires nothing but still
    // starts the cool-down.
    void PlayAnimation(int animationID);
    void PlayHighlightAnimation();
    // Picks no animation: the card's idle animations come from its clips.
    void StartRandomAnimation() {}
};

} // namespace quillory
