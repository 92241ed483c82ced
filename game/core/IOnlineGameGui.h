#pragma once

#include "game/core/ITeamGameGui.h"

namespace quillory {

// The online team match's HUD, as its controller sees it: the team HUD's contract, told apart
// from the local match's HUD so that an online controller drives only its own.
class IOnlineGameGui : public ITeamGameGui {
public:
    // The fuel icon's blink for a low tank, stopped again by StopFuelWarningCheck.
    virtual void StartFuelWarningCheck() = 0;

    static IOnlineGameGui* Current() { return dynamic_cast<IOnlineGameGui*>(GuiManager::Gui()); }
};

} // namespace quillory
