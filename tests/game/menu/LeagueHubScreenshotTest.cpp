// The league hub as the GPU draws it on SDL's offscreen driver, at 16:9, 4:3 and 21:9 and once in
// Japanese, its boards filled as a league's answer fills them: the frame is read back, the key
// elements lie on the screen without covering each other, and no text loses lines to its box.
// Skipped without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/ui/InputField.h"
#include "game/menu/UiLeaderboardControllerMini.h"
#include "game/menu/UiLeaderboardPanelMini.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpMain.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/GameSettings.h"
#include "tests/game/menu/MenuShotFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using quillory::Operations;

class LeagueHubScreenshotTest : public testing_support::MenuShotFixture {
protected:
    static Operations::LeaderboardLine Line(int rank, int id, const std::string& nickname, int score) {
        Operations::LeaderboardLine line;
        line.rank = rank;
        line.score = score;
        line.player.id_player = id;
        line.player.nickname = nickname;
        return line;
    }
};

TEST_P(LeagueHubScreenshotTest, TheHubFitsAndShowsItsBoardsNameCardAndButtons) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    hub->data.maxBattery = 5;
    hub->data.battery = 5;
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    ASSERT_NE(data, nullptr);
    Operations::Settings common;
    common.nextRoundStarts = engine::DateTime::UtcNow().AddHours(13).AddMinutes(42);
    Operations::Settings special = common;
    special.nextRoundStarts = engine::DateTime::UtcNow().AddDays(5).AddHours(7);
    data->commonSettings = common;
    data->specialSettings = special;
    data->multiplayerSettingsLoadedCommon = true;
    data->multiplayerSettingsLoadedSpecial = true;

    auto* screen = dynamic_cast<quillory::UiScreenMpMain*>(menu->uiScreenMpMain.Get());
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(Show(quillory::Screens::MpMain));
    // The league's answers, as the service would give them: the player placed lower on one board
    // and second on the other, with long and markup-bearing names among the rivals.
    using quillory::UiLeaderboardControllerMini;
    UiLeaderboardControllerMini* boards = screen->leaderboardController.Get();
    ASSERT_NE(boards, nullptr);
    UiLeaderboardControllerMini::FillPanel(
        *boards->panelCommon.Get(),
        {Line(1, 11, "TwentyCharacterName1", 1234567), Line(2, 12, "<color=red>Bo</color>", 98765),
         Line(3, 13, "たかし", 45678), Line(4, 14, "Dee", 4000), Line(15, 99, "QY48213", 1200)},
        99);
    UiLeaderboardControllerMini::FillPanel(*boards->panelSpecial.Get(),
                                           {Line(1, 21, "Speedy", 5000), Line(2, 99, "QY48213", 4200)}, 99);
    if (auto* field = screen->nameInputField.Get()) {
        field->SetText("QY48213");
    }
    screen->SetNicknameNotification("QY48213");
    StepFrames(30);

    const engine::Image image = Shot("leaguehub");

    const std::string hubPath = "MenuCanvas/MpMain/";
    const std::vector<std::string> parts = {"Name",
                                            "CarSelector",
                                            "Online",
                                            "Play",
                                            "Singleplayer",
                                            "Tabs/TabLeaderboards",
                                            "Tabs/TabNews",
                                            "Tabs/Leaderboards/Common",
                                            "Tabs/Leaderboards/Special",
                                            "Tabs/Leaderboards/Common/MyLine",
                                            "Tabs/Leaderboards/Special/Line1"};
    for (const std::string& part : parts) {
        GameObject* go = GameObject::Find(hubPath + part);
        ASSERT_NE(go, nullptr) << part;
        EXPECT_TRUE(go->activeInHierarchy()) << part;
        EXPECT_TRUE(Inside(OnImage(go))) << part << " leaves the screen";
    }
    // The left column, the boards and the bottom buttons never cover each other.
    const std::vector<std::string> apart = {"Name",
                                            "CarSelector",
                                            "Online",
                                            "Play",
                                            "Singleplayer",
                                            "Tabs/Leaderboards/Common",
                                            "Tabs/Leaderboards/Special",
                                            "Tabs/TabNews"};
    for (size_t i = 0; i < apart.size(); ++i) {
        for (size_t j = i + 1; j < apart.size(); ++j) {
            EXPECT_FALSE(Overlap(OnImage(GameObject::Find(hubPath + apart[i])),
                                 OnImage(GameObject::Find(hubPath + apart[j]))))
                << apart[i] << " and " << apart[j];
        }
    }
    // The play button is drawn green where its label is not.
    const engine::Rect play = OnImage(GameObject::Find(hubPath + "Play"));
    const engine::Image::Rgba corner = image.GetPixel(static_cast<int>(play.xMin() + play.width * 0.06f),
                                                      static_cast<int>(play.yMax() - play.height * 0.3f));
    EXPECT_GT(corner.g, corner.r + 40) << "play button";
    ExpectNoTextCut("MenuCanvas/MpMain");
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeagueHubScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
