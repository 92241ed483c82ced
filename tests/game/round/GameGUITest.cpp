/*
 * Drives the round's HUD inside a loaded level. One test fills the paint percentage and follows
 * the round from its end through the payout and the save to the menu. The other reads the number
 * texts at and beyond both ends of their range. Both take the HUD from GuiManager, and only after
 * EnterLevel.
 */
#include "game/round/GameGUI.h"

#include "engine/core/SceneManager.h"
#include "tests/game/round/LevelFixture.h"

namespace round_tests {
namespace {

using quillory::GameStateManager;

class GameGUITest : public LevelFixture {};

TEST_F(GameGUITest, AFullCityEndsTheRoundPaysItSavesTheRecordAndReturnsToTheMenu) {
    EnterLevel();
    auto* hud = dynamic_cast<quillory::GameGUI*>(quillory::GuiManager::Gui());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(controller->GuiGame(), hud);
    StartRound();
    StepFrames(60);
    controller->CollectCoin(25);
    controller->CollectBlueprint(2);
    // The 25 coins and 2 blueprints collected above are not in these figures yet. Ending the round
    // pays them in, so the record must later hold exactly that much more.
    const int coins = hub->data.coins;
    const int blueprints = hub->data.blueprints;
    const int metres = controller->MetersTravelled;

    hud->UpdatePaint(100);
    EXPECT_TRUE(hud->afterscreenActive);
    ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("MenuRoot") != nullptr; }, 120));
    EXPECT_FALSE(GameStateManager::gamePaused);
    EXPECT_FALSE(GameStateManager::gameStarted);
    EXPECT_EQ(quillory::UiLoader::Instance()->loadUiScreen, quillory::Screens::Lobby);
    EXPECT_EQ(quillory::GuiManager::Gui(), nullptr);
    EXPECT_EQ(hub->data.tutorial.state, quillory::TutorialState::GoToMainMenu);

    // What was saved is what comes back.
    hub->data.coins = 0;
    hub->data.totalMetersTraveled = 0;
    // Coins and distance were zeroed first, so only values read back from storage can match.
    // Blueprints still hold their value in memory.
    hub->LoadAll();
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins + 25);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), blueprints + 2);
    EXPECT_EQ(static_cast<int>(hub->data.totalMetersTraveled), metres);
}

TEST_F(GameGUITest, NumberTextsCoverZeroToAHundredAndClampOutsiders) {
    EnterLevel();
    quillory::IGameGui* hud = quillory::GuiManager::Gui();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->GetStringValue(0), "0");
    EXPECT_EQ(hud->GetStringValue(57), "57");
    EXPECT_EQ(hud->GetStringValue(100), "100");
    EXPECT_EQ(hud->GetStringValue(-4), "0");
    EXPECT_EQ(hud->GetStringValue(1000), "100");
}

} // namespace
} // namespace round_tests
