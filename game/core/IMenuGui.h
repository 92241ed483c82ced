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
    // The screen left by the latest switch.
    virtual Screens GetPreviousScreen() const = 0;
    // Where the player came from: the pre-round screen (or a store) and the league hub.
    virtual bool GetIsPreviousScreenLobby() const = 0;
    virtual bool GetIsPreviousScreenMpMain() const = 0;
    // The current screen's own step back (the car store leaves skin mode); true when it took it.
    virtual bool StepBackWithinScreen() = 0;
    // Shows the screen after the delay, refreshes the top bar and checks the daily bonus.
    virtual void SwitchToScreen(Screens screen, float delay) = 0;
    // The current screen focuses its default control (gamepad mode).
    virtual void SelectFocusOnScreen() = 0;
    // Empties the back stack of screens, at once for 0, else after the delay in seconds.
    virtual void ClearScreenStack(float delay) = 0;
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
