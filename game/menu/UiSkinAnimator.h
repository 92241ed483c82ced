#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace engine {
class Transform;
}

namespace quillory {

class UiStoreItemCar;

// A chooser of three buttons on a store card (own look, skin 0, skin 1): a press fades them out,
// shows the chosen look on the card and lays the two others out beside it. Authored fields: car
// (the card), buttonTransforms (the three buttons, each with a canvas group).
class UiSkinAnimator : public engine::Component {
public:
    // The buttons stay faded this long before the chosen look shows; a chooser switched off mid-way
    // gives the menu its input back.
    static constexpr float FADE_DELAY = 0.3f;
    static constexpr float FADE_RATE = 5.0f;

    engine::Ref<UiStoreItemCar> car;
    std::vector<engine::Ref<engine::Transform>> buttonTransforms;

    static void Describe(engine::FieldList<UiSkinAnimator>& f);

    void OnDisable() override;

    // 0 own look, 1 skin 0, 2 skin 1.
    void ExecuteButton(int button);
    void Init(int selectedButton);
    void SetButtonPosition(int button);
    bool IsRunning() const { return running; }

private:
    engine::Routine IE_ExecuteButton(int button);
    engine::Routine IE_ChangeAlpha(engine::Transform* target, float toAlpha);
    void SetMenuInput(bool allow);

    bool running = false;
};

} // namespace quillory
