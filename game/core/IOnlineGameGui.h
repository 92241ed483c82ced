#pragma once

#include "game/core/ITeamGameGui.h"

namespace quillory {

// The online team match's HUD, as its controller sees it: the team HUD's contract, told apart
// from the local match's HUD so that an online controller drives only its own.
class IOnlineGameGui : public ITeamGameGui {
public:
    // The fuel icon's blink for a low tank, stopped again by StopFuelWarningCheck.
    virtual void StartFuelWarningCheck() = 0;
    // Whether the interface is in gamepad mode, so that the pads steer this device's car; the
    // interface floor knows, the controller's does not. A HUD that cannot tell offers no pads.
    virtual bool GamepadModeEnabled() { return false; }

    static IOnlineGameGui* Current() { return dynamic_cast<IOnlineGameGui*>(GuiManager::Gui()); }
};

} // namespace quillory
