#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/menu/UiScreen.h"
#include "game/ui/Controller.h"

namespace testing_support {

// A menu screen for tests that need a filled slot but not its real screen: it takes the pad's
// focus on defaultFocus and remembers how often the hub showed and hid it.
class ProbeScreen : public quillory::UiScreen {
public:
    engine::Ref<engine::GameObject> defaultFocus;
    int activations = 0;
    int deactivations = 0;

    static void Describe(engine::FieldList<ProbeScreen>& f) {
        f.Base<quillory::UiScreen>();
        f.Field("defaultFocus", &ProbeScreen::defaultFocus);
    }
    void SelectFocusOnScreen() override {
        if (engine::GameObject* go = defaultFocus.Get()) {
            quillory::Controller::SetSelectedObject(go);
        }
    }
    void ScreenActivation() override { ++activations; }
    void ScreenDeactivation() override { ++deactivations; }
};

} // namespace testing_support
