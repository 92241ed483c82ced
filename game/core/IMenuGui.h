#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "game/core/Screens.h"

#include <string>

namespace quillory {

// What the loader, the focus, the popups and the services need from the menu's screen hub.
class IMenuGui {
public:
    virtual ~IMenuGui() = default;
    virtual Screens GetCurrentScreen() const = 0;
    // Shows the screen after the delay, refreshes the top bar and checks the daily bonus.
    virtual void SwitchToScreen(Screens screen, float delay) = 0;
    // The current screen focuses its default control (gamepad mode).
    virtual void SelectFocusOnScreen() = 0;
    // Empties the back stack of screens.
    virtual void ClearScreenStack(bool withDelay) = 0;
    // The connection-warning toast.
    virtual void ShowWifiWarning(const std::string& text, float seconds) = 0;
};

// Where the rest of the game finds the menu's hub while the menu scene holds one: the first live
// IMenuGui, remembered while it lives.
class MenuGuiManager {
public:
    static IMenuGui* Menu() {
        if (menuComponent.Get()) {
            return menu;
        }
        menu = engine::Object::FindObjectOfType<IMenuGui>();
        menuComponent = dynamic_cast<engine::Component*>(menu);
        return menu;
    }

private:
    static inline IMenuGui* menu = nullptr;
    // The hub's own component: the pointer above is used only while it lives.
    static inline engine::Ref<engine::Component> menuComponent;
};

} // namespace quillory
