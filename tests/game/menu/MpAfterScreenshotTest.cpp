// The team match results as the GPU draws them on SDL's offscreen driver, at the three shapes of
// screen the game meets (16:9, 4:3, 21:9) and once in Japanese, for a colour win with its rewards
// panel, a grey win and a draw: nothing leaves the screen or covers another part, and no text loses
// lines to its box. Skipped without OpenGL 3.3.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/menu/UiLooseEmoji.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiMpAfterTeamContainer.h"
#include "game/menu/UiScreenMpAfter.h"
#include "game/online/MultiplayerData.h"
#include "game/ui/UiLoader.h"
#include "game/utility/TextureTiling.h"
#include "tests/game/menu/MenuShotFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using engine::GameObject;

class MpAfterScreenshotTest : public testing_support::MenuShotFixture {
protected:
    static constexpr const char* kScreen = "MenuCanvas/MpAfter";

    void Results(float colorShare, int players, int coins) {
        quillory::MultiplayerData* league = quillory::MultiplayerData::Instance();
        ASSERT_NE(league, nullptr);
        const int seats[4][2] = {{0, 1}, {2, 1}, {1, 2}, {3, 2}};
        for (int i = 0; i < 4; ++i) {
            auto& record = league->players[static_cast<size_t>(i)];
            record = {};
            const bool used = players == 4 || i == 0 || i == 2;
            record.playerID = used ? seats[i][0] : -1;
            record.team = seats[i][1];
            record.carIndex = i;
            record.skinIndex = i == 3 ? 0 : -1;
            record.disconnected = players == 4 && i == 3;
            record.color =
                seats[i][1] == 1 ? engine::Color(1, 0.55f, 0.1f, 1) : engine::Color(0.3f, 0.8f, 1, 1);
        }
        league->Team1Percent(colorShare);
        league->Team2Percent(100 - colorShare);
        league->coinsCollected = coins;
        league->blueprintsCollected = coins > 0 ? 2 : 0;
        league->onlinePlayerCount(1234);
        // A photo as the HUD leaves it: half painted in the players' colours.
        engine::Image picture(256, 256);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const bool color = x + y / 3 < 150;
                picture.SetPixel(x, y,
                                 color ? engine::Image::Rgba{255, 140, 30, 255}
                                       : engine::Image::Rgba{150, 150, 160, 255});
            }
        }
        GameObject* holder = GameObject::Create("PermanentTexture");
        holder->AddComponent<quillory::PermanentTexture>()->texture =
            std::make_shared<engine::Texture2D>(picture);
        // The menu open now goes with the load; the results are the fresh one's.
        const engine::Ref<quillory::UiManagerMenu> before = quillory::UiManagerMenu::Instance();
        quillory::UiLoader::Instance()->LoadMenu(quillory::Screens::MpAfter);
        ASSERT_TRUE(StepUntil(
            [&before] {
                if (before) {
                    return false;
                }
                const quillory::UiManagerMenu* hub = quillory::UiManagerMenu::Instance();
                return hub && hub->CurrentScreen == quillory::Screens::MpAfter;
            },
            300));
        menu = quillory::UiManagerMenu::Instance();
    }
    void UntilFlexPhase() {
        ASSERT_TRUE(StepUntil(
            [] {
                const GameObject* buttons = GameObject::Find(std::string(kScreen) + "/Buttons");
                return buttons && buttons->GetComponent<engine::ui::CanvasGroup>()->alpha >= 1.0f;
            },
            900));
    }
    void ExpectLaidOut() {
        for (const char* path : {"After2/ColorTeam", "After2/GrayTeam", "After2/Photo", "After2/Ride",
                                 "Buttons/Next", "Buttons/Online", "Buttons/Hint"}) {
            EXPECT_TRUE(Inside(OnImage(GameObject::Find(std::string(kScreen) + "/" + path))))
                << path << " leaves the screen";
        }
        const engine::Rect color = OnImage(GameObject::Find(std::string(kScreen) + "/After2/ColorTeam"));
        const engine::Rect gray = OnImage(GameObject::Find(std::string(kScreen) + "/After2/GrayTeam"));
        const engine::Rect photo = OnImage(GameObject::Find(std::string(kScreen) + "/After2/Photo"));
        const engine::Rect ride = OnImage(GameObject::Find(std::string(kScreen) + "/After2/Ride"));
        const engine::Rect next = OnImage(GameObject::Find(std::string(kScreen) + "/Buttons/Next"));
        const engine::Rect bar = OnImage(GameObject::Find("MenuCanvas/MainBar"));
        for (const engine::Rect& panel : {color, gray}) {
            EXPECT_FALSE(Overlap(panel, photo));
            EXPECT_FALSE(Overlap(panel, ride));
            EXPECT_FALSE(Overlap(panel, next));
            EXPECT_FALSE(Overlap(panel, bar));
        }
        EXPECT_FALSE(Overlap(ride, next));
        for (const char* headline : {"HeadlineWinner", "HeadlineLoser", "HeadlineDraw"}) {
            const GameObject* go = GameObject::Find(std::string(kScreen) + "/After2/" + headline);
            if (go && go->activeInHierarchy()) {
                const engine::Rect r = OnImage(go);
                EXPECT_TRUE(Inside(r)) << headline;
                EXPECT_FALSE(Overlap(r, color)) << headline;
                EXPECT_FALSE(Overlap(r, gray)) << headline;
                EXPECT_FALSE(Overlap(r, bar)) << headline;
            }
        }
        ExpectNoTextCut(kScreen);
    }
};

TEST_P(MpAfterScreenshotTest, ColourWinGreyWinAndDrawFitTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    // A colour win of four with rewards: the rewards panel first.
    ASSERT_NO_FATAL_FAILURE(Results(68, 4, 9));
    StepFrames(20);
    Shot("mpafter-rewards");
    for (const char* path :
         {"After1/Panel", "After1/Panel/Buttons/NoThanks", "After1/Panel/Buttons/DoubleRewards"}) {
        EXPECT_TRUE(Inside(OnImage(GameObject::Find(std::string(kScreen) + "/" + path)))) << path;
    }
    ExpectNoTextCut(std::string(kScreen) + "/After1");
    ASSERT_NO_FATAL_FAILURE(UntilFlexPhase());
    Shot("mpafter-colourwin");
    ExpectLaidOut();

    // A grey win of two, and a draw of four.
    ASSERT_NO_FATAL_FAILURE(Results(31, 2, 0));
    ASSERT_NO_FATAL_FAILURE(UntilFlexPhase());
    Shot("mpafter-greywin");
    ExpectLaidOut();
    // One against one: each team's second car stays hidden.
    const auto* colorTeam = GameObject::Find(std::string(kScreen) + "/After2/ColorTeam")
                                ->GetComponent<quillory::UiMpAfterTeamContainer>();
    ASSERT_NE(colorTeam, nullptr);
    EXPECT_FALSE(colorTeam->carImage2->transform->parent()->gameObject->activeSelf());

    ASSERT_NO_FATAL_FAILURE(Results(50, 4, 0));
    ASSERT_NO_FATAL_FAILURE(UntilFlexPhase());
    Shot("mpafter-draw");
    ExpectLaidOut();
    // After a draw every flex throws an emoji: one per team, caught mid-flight.
    auto* screen = dynamic_cast<quillory::UiScreenMpAfter*>(menu->uiScreenMpAfter.Get());
    ASSERT_NE(screen, nullptr);
    screen->OnTouchFlex(0);
    screen->OnTouchFlex(3);
    const GameObject* emoji = GameObject::Find(std::string(kScreen) + "/After2/ColorTeam/Car1/Emoji");
    ASSERT_NE(emoji, nullptr);
    // The window's clock is the real one: caught as soon as it flies.
    ASSERT_TRUE(
        StepUntil([emoji] { return emoji->GetComponent<quillory::UiLooseEmoji>()->isPlaying(); }, 120));
    StepFrames(2);
    Shot("mpafter-flex");
    EXPECT_TRUE(Inside(OnImage(emoji)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MpAfterScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
