#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/menu/UiScreen.h"
#include "game/utility/LinkSettings.h"

#include <string>

namespace engine::ui {
class Button;
}

namespace quillory {

// The title screen of the menu: play, the car store, the options, the game-services leaderboard,
// the daily bonus, local team play and the outside pages (their addresses from
// assets/config/links.json). The hub hides the top bar here, and back asks whether to quit.
class UiScreenMainMenu : public UiScreen {
public:
    engine::Ref<engine::ui::Button> singleplayerButton; // default focus
    engine::Ref<engine::ui::Button> mpButton;

    static void Describe(engine::FieldList<UiScreenMainMenu>& f);

    void SelectFocusOnScreen() override;
    void ScreenActivation() override {}
    void ScreenDeactivation() override {}

    void ExecuteButtonPlay();
    void ExecuteButtonStore();
    void ExecuteButtonOptions();
    void ExecuteButtonLeaderboard();
    void ExecuteButtonDailyBonus();
    void ExecuteMPLocalButton();
    // Developer control: the web-service client's panel, only under the Editor profile.
    void ExecuteButtonWebaccountDebug();
    void ExecuteDiscordButton();
    void OnInstagramClicked();
    void OnTwitterClicked();
    void OnNewsClicked();

private:
    // Opens one of the configured outside pages; a missing or damaged link file is logged.
    static void OpenPage(std::string LinkSettings::*address);
};

} // namespace quillory
