#pragma once

#include "game/core/IGameGui.h"

#include <string>

namespace engine {
class GameObject;
class Transform;
} // namespace engine
namespace engine::ui {
class Text;
} // namespace engine::ui

namespace engine::ui {
class Text;
}

namespace quillory {

// What a team match's controller and its cars need from the team HUD, on top of the round's HUD
// contract. The HUD registers itself with GuiManager as any HUD does; Current() finds it there.
class ITeamGameGui : public IGameGui {
public:
    // The seats are filled: per-player key hints and touch groups.
    virtual void InitKeyboardTutorial() = 0;
    // Health markers and fuel sliders of the seated players, in their colours.
    virtual void InitHealthAndFuel() = 0;
    virtual void ShowKeyboardTutorial() = 0;
    // Whole seconds left; "m:ss", with the last seconds in the countdown text.
    virtual void ActualizeGameTimerText(int time) = 0;
    virtual void SetNicknamesDynamicScaleOffset(float offset) = 0;
    virtual void ExecutePauseButton() = 0;
    // The shared countdown text (3-2-1, the early end, the clock's last seconds); none before the
    // HUD has its scene.
    virtual engine::ui::Text* CountdownText() = 0;
    virtual void ShowTimeIsUp(bool shown) = 0;
    // Hides both halves of the revive panel.
    virtual void HideRevivePanel() = 0;
    // A free name tag following a new child of target at the given height, showing name; none
    // when every tag is taken.
    virtual engine::GameObject* SetNickname(engine::Transform* target, const std::string& name,
                                            float height) = 0;

    static ITeamGameGui* Current() { return dynamic_cast<ITeamGameGui*>(GuiManager::Gui()); }
};

} // namespace quillory
