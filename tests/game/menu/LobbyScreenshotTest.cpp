// The pre-round screen as the GPU draws it on SDL's offscreen driver, at the three shapes of screen
// the game meets (16:9, 4:3, 21:9) and once in Japanese: the frame is read back and looked at where
// the player looks, and no text of the screen loses lines to its box. Skipped without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenLobby.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "tests/game/menu/MenuShotFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::GameObject;

class LobbyScreenshotTest : public testing_support::MenuShotFixture {};

TEST_P(LobbyScreenshotTest, ThePreRoundScreenFitsAndShowsItsCardsAndButtons) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    // A player some maps in: three open, the fourth to buy.
    for (int i = 0; i < 4; ++i) {
        auto& map = hub->levelPreferences->levelSettings[static_cast<size_t>(i)];
        map.state = i < 3 ? quillory::LevelState::bought : quillory::LevelState::unlocked;
        map.unlockingAnimation = i < 3;
        map.percentCompleted = i < 2 ? 86.0f : 12.0f;
    }
    hub->levelPreferences->SetSelectedLevelIndex(1);
    ASSERT_NE(dynamic_cast<quillory::UiScreenLobby*>(menu->uiScreenLobby.Get()), nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(quillory::Screens::Lobby));
    const engine::Image image = Shot("lobby");

    for (const char* path :
         {"MenuCanvas/Lobby/Play", "MenuCanvas/Lobby/Achievements", "MenuCanvas/Lobby/CarSelector",
          "MenuCanvas/Lobby/Rewards", "MenuCanvas/Lobby/Levels/View/Content/Level1"}) {
        EXPECT_TRUE(Inside(OnImage(GameObject::Find(path)))) << path << " leaves the screen";
    }
    // The card and the carousel never overlap, whatever the screen's width.
    const engine::Rect card = OnImage(GameObject::Find("MenuCanvas/Lobby/CarSelector"));
    const engine::Rect strip = OnImage(GameObject::Find("MenuCanvas/Lobby/Levels"));
    EXPECT_LE(card.xMax(), strip.xMin());
    // The play button is drawn green where its label is not.
    const engine::Rect play = OnImage(GameObject::Find("MenuCanvas/Lobby/Play"));
    const engine::Image::Rgba corner = image.GetPixel(static_cast<int>(play.xMin() + play.width * 0.08f),
                                                      static_cast<int>(play.yMax() - play.height * 0.3f));
    EXPECT_GT(corner.g, corner.r + 40) << "play button";
    // Every text shown keeps all its lines.
    ExpectNoTextCut("MenuCanvas/Lobby");
}

INSTANTIATE_TEST_SUITE_P(Shapes, LobbyScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
