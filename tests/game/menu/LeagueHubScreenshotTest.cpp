// The league hub as the GPU draws it on SDL's offscreen driver, at 16:9, 4:3 and 21:9 and once in
// Japanese, its boards filled as a league's answer fills them: the frame is read back, the key
// elements lie on the screen without covering each other, and no text loses lines to its box.
// Skipped without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/text/Localization.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/UiLeaderboardControllerMini.h"
#include "game/menu/UiLeaderboardPanelMini.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpMain.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/GameSettings.h"
#include "tests/game/WindowedGameFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using quillory::Operations;

struct Shape {
    int width, height;
    const char* language;
};

class LeagueHubScreenshotTest : public testing_support::WindowedGameFixture,
                                public testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text", "config"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        std::ifstream loaderIn(shipped / "scenes" / "Loader.json");
        nlohmann::json loader = nlohmann::json::parse(loaderIn);
        auto& objects = loader["objects"];
        for (auto it = objects.begin(); it != objects.end();) {
            it = (*it)["name"] == "Tutorial" || (*it)["name"] == "DailyBonusPreferences" ? objects.erase(it)
                                                                                         : it + 1;
        }
        WriteScene("Loader", loader.dump());
        std::ifstream menuIn(shipped / "scenes" / "Menu.json");
        std::stringstream menu;
        menu << menuIn.rdbuf();
        WriteScene("Menu", menu.str());
        OpenWindow(GetParam().width, GetParam().height, false);
    }

    engine::Rect OnImage(const GameObject* go) {
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const engine::Rect world = rect->LaidOutFrame().World();
        return {world.xMin(), static_cast<float>(GetParam().height) - world.yMax(), world.width,
                world.height};
    }
    bool Inside(const engine::Rect& r) {
        return r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= GetParam().width + 0.5f &&
               r.yMax() <= GetParam().height + 0.5f && r.width > 0 && r.height > 0;
    }
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.xMin() < b.xMax() - 0.5f && b.xMin() < a.xMax() - 0.5f && a.yMin() < b.yMax() - 0.5f &&
               b.yMin() < a.yMax() - 0.5f;
    }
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
    const Shape shape = GetParam();
    ASSERT_TRUE(LoadScene("Loader"));
    ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() != nullptr; }, 600));
    StepFrames(30);
    engine::Localization::SetCurrentLanguage(shape.language);
    quillory::GameSettings* hub = quillory::GameSettings::Instance();
    ASSERT_NE(hub, nullptr);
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

    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    auto* screen = dynamic_cast<quillory::UiScreenMpMain*>(menu->uiScreenMpMain.Get());
    ASSERT_NE(screen, nullptr);
    menu->SwitchToScreen(quillory::Screens::MpMain, 0.3f);
    StepFrames(150);
    ASSERT_EQ(menu->CurrentScreen, quillory::Screens::MpMain);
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

    const engine::Image image = render->ReadLastFrame();
    const std::string name = "quillory-leaguehub-" + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + "-" + shape.language + ".png";
    EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name));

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
    for (engine::ui::Text* text :
         GameObject::Find("MenuCanvas/MpMain")->GetComponentsInChildren<engine::ui::Text>()) {
        if (text->gameObject->activeInHierarchy() && !text->DisplayedText().empty()) {
            EXPECT_FALSE(text->LastLayout().truncated)
                << text->gameObject->name << ": " << text->DisplayedText();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeagueHubScreenshotTest,
                         testing::Values(Shape{1920, 1080, "English"}, Shape{1024, 768, "English"},
                                         Shape{2560, 1080, "English"}, Shape{1920, 1080, "Japanese"}),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" + info.param.language;
                         });

} // namespace
