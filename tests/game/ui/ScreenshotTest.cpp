// The round's interface as the GPU draws it over a shipped map, on SDL's offscreen driver: the game
// starts as a first run does (the loader, then the first round), and the frames are read back and
// looked at where a player looks. Skipped on a machine without OpenGL 3.3.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/text/Localization.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISprites.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/menu/UiTierReward.h"
#include "game/modes/GameController.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/game/UiScreenLastSave.h"
#include "game/ui/popups/DailyBonusPopup.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"
#include "tests/game/WindowedGameFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using engine::GameObject;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// How many pixels of an area pass a test, as a share of the area.
template <typename Test> float ShareOf(const engine::Image& image, const engine::Rect& area, Test test) {
    int hits = 0, total = 0;
    for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
        for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
            if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) {
                continue;
            }
            ++total;
            hits += test(image.GetPixel(x, y)) ? 1 : 0;
        }
    }
    return total ? static_cast<float>(hits) / static_cast<float>(total) : 0.0f;
}

float Brightness(const engine::Image& image, const engine::Rect& area) {
    double sum = 0;
    int total = 0;
    for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
        for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
            const engine::Image::Rgba p = image.GetPixel(x, y);
            sum += (p.r + p.g + p.b) / 3.0;
            ++total;
        }
    }
    return total ? static_cast<float>(sum / total) : 0.0f;
}

bool Pink(engine::Image::Rgba p) {
    return p.r > 180 && p.g < 140 && p.b > 90 && p.r > p.b;
}
bool Gold(engine::Image::Rgba p) {
    return p.r > 200 && p.g > 150 && p.b < 110;
}
bool Blue(engine::Image::Rgba p) {
    return p.b > 170 && p.r < 120 && p.b > p.g + 40;
}

class ScreenshotTest : public testing_support::WindowedGameFixture {
protected:
    void SetUp() override { OpenWindow(width, height); }

    // A first run: the start-up scenes lead into the first round; its HUD is in after its fade and
    // the car has ridden for two seconds.
    void StartFirstRound() {
        ASSERT_TRUE(LoadScene("Startup"));
        ASSERT_TRUE(StepUntil(
            [] {
                auto* gui = dynamic_cast<quillory::GUIGame*>(quillory::GuiManager::Gui());
                return gui && quillory::GameController::Instance() && !gui->isScreenInTransition;
            },
            1200));
        const engine::Vector2 middle(width / 2.0f, height / 2.0f);
        devices->Play(engine::InputScript().TouchDown(0, 0, middle).TouchUp(1, 0, middle));
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::gameStarted; }, 30));
        StepFrames(120);
    }

    // Where an object of the round's interface or the popup canvas is drawn, in image pixels
    // (rows from the top).
    engine::Rect OnImage(const std::string& path) {
        const GameObject* go = GameObject::Find(path);
        EXPECT_NE(go, nullptr) << path;
        return OnImage(go);
    }
    engine::Rect OnImage(const GameObject* go) {
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const engine::Rect world = rect->LaidOutFrame().World();
        return {world.xMin(), static_cast<float>(height) - world.yMax(), world.width, world.height};
    }

    // Until the shown popup has grown to its full size, then a few frames more.
    bool WaitForPopupOpen(const quillory::PopupManager& popups) {
        const bool open = StepUntil(
            [&] {
                const quillory::PopupTemplate* actual = popups.GetActualPopup();
                return actual && actual->IsLive() && actual->transform->localScale().x >= 0.999f;
            },
            120);
        StepFrames(10);
        return open;
    }

    engine::Image Frame(const std::string& pngName) {
        StepFrames(1);
        engine::Image image = render->ReadLastFrame();
        EXPECT_EQ(image.Width(), width);
        EXPECT_EQ(image.Height(), height);
        // Kept for a look after the run.
        const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / pngName;
        EXPECT_TRUE(image.SavePng(file)) << file;
        return image;
    }

    // The window's size; a fixture for other screens sets it before SetUp.
    int width = kWidth;
    int height = kHeight;
};

// The same moment of a round drawn on the fast path and on the renderer's first one (no depth
// pre-pass, a 2048 shadow map fitted to every caster's heights and sampled four times a pixel, the
// ground and what lies flat on it casting) looks the same: shadow edges move by a texel or so,
// nothing else.
TEST_F(ScreenshotTest, TheRoundLooksTheSameOnTheFastPathAsOnTheFirstOne) {
    StartFirstRound();
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    auto target = std::make_shared<engine::RenderTexture>(width, height, 24);
    camera->targetTexture = target;
    camera->Render();
    const engine::Image fast = target->ReadPixels();

    render->SetPath(
        {.depthPrepass = false, .shadowMapSize = 2048, .softShadowFourTaps = true, .shadowsFitView = false});
    for (engine::Renderer* r : engine::Renderer::All()) {
        const std::string& name = r->gameObject->name;
        for (const char* flat : {"Ground", "Pavement_", "Park_", "Plaza_", "Lane_"}) {
            if (name.rfind(flat, 0) == 0) {
                r->castShadows = true;
            }
        }
    }
    camera->Render();
    const engine::Image first = target->ReadPixels();
    camera->targetTexture = nullptr;
    render->SetPath({});
    const std::filesystem::path dir(testing::TempDir());
    EXPECT_TRUE(fast.SavePng(dir / "quillory-round-fast.png"));
    EXPECT_TRUE(first.SavePng(dir / "quillory-round-first.png"));

    ASSERT_EQ(fast.Width(), first.Width());
    ASSERT_EQ(fast.Height(), first.Height());
    double summed = 0;
    int far = 0;
    for (int y = 0; y < fast.Height(); ++y) {
        for (int x = 0; x < fast.Width(); ++x) {
            const engine::Image::Rgba a = fast.GetPixel(x, y), b = first.GetPixel(x, y);
            const int d[3] = {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)};
            summed += (d[0] + d[1] + d[2]) / 3.0;
            far += std::max({d[0], d[1], d[2]}) > 40 ? 1 : 0;
        }
    }
    const double pixels = static_cast<double>(fast.Width()) * fast.Height();
    EXPECT_LT(summed / pixels, 1.0) << "mean difference per channel, of 255";
    EXPECT_LT(far / pixels, 0.005) << far << " pixels differ by more than 40 of 255";
}

TEST_F(ScreenshotTest, TheRoundHudShowsItsGaugesAndPauseButtonOverTheMap) {
    StartFirstRound();
    const engine::Image image = Frame("quillory-hud.png");

    // The paint gauge sits top left with its pink brush icon, the pause button top right in blue.
    const engine::Rect icon = OnImage("GameGUI/Hud/PaintGauge/Icon");
    EXPECT_LT(icon.center().x, kWidth * 0.25f);
    EXPECT_LT(icon.center().y, kHeight * 0.25f);
    EXPECT_GT(ShareOf(image, icon, Pink), 0.2f);
    const engine::Rect pause = OnImage("GameGUI/Hud/PauseButton");
    EXPECT_GT(pause.center().x, kWidth * 0.75f);
    EXPECT_LT(pause.center().y, kHeight * 0.25f);
    EXPECT_GT(ShareOf(image, pause, Blue), 0.4f);
    // Neither colour leaks over the middle of the map, where the car drives.
    const engine::Rect middle(kWidth * 0.4f, kHeight * 0.6f, kWidth * 0.2f, kHeight * 0.2f);
    EXPECT_LT(ShareOf(image, middle, Blue), 0.05f);
    // The map is drawn under the interface: the middle is neither the clear colour nor flat.
    EXPECT_GT(Brightness(image, middle), 40.0f);
}

TEST_F(ScreenshotTest, APopupShowsItsPanelCentredOverTheDimmedRound) {
    StartFirstRound();
    const engine::Image before = Frame("quillory-hud-before-popup.png");
    quillory::PopupManager* popups = quillory::PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    popups->ShowQuitPopup();
    ASSERT_TRUE(WaitForPopupOpen(*popups));
    const engine::Image image = Frame("quillory-popup.png");

    const std::string popup = "PopupCanvas/" + popups->GetActualPopup()->gameObject->name;
    const engine::Rect panel = OnImage(popup + "/Panel");
    EXPECT_NEAR(panel.center().x, kWidth / 2.0f, kWidth * 0.02f);
    EXPECT_NEAR(panel.center().y, kHeight / 2.0f, kHeight * 0.05f);
    EXPECT_GT(panel.width, kWidth * 0.25f);
    // The panel is drawn: its middle differs from what the round showed there.
    const engine::Rect core(panel.center().x - 20, panel.center().y - 20, 40, 40);
    EXPECT_GT(std::abs(Brightness(image, core) - Brightness(before, core)), 20.0f) << "no panel drawn";
    // Outside the panel the round shows through, darker.
    const engine::Rect belowPanel(kWidth * 0.4f, panel.yMax() + 10, kWidth * 0.2f,
                                  std::max(1.0f, kHeight - panel.yMax() - 20));
    ASSERT_GT(belowPanel.height, 10.0f);
    EXPECT_LT(Brightness(image, belowPanel), Brightness(before, belowPanel) * 0.8f);
    EXPECT_GT(Brightness(image, belowPanel), 2.0f) << "the round no longer shows through the dimmer";
}

TEST_F(ScreenshotTest, TheLastSaveOfferShowsTheMapsGoalsClearOfItsCountdownAndButtons) {
    StartFirstRound();
    // The first goal was reached in an earlier round; a later offer counts down.
    quillory::GameSettings* hub = quillory::GameSettings::Instance();
    ASSERT_NE(hub, nullptr);
    hub->levelPreferences->CurrentLevel().percentCompleted = 35;
    hub->data.showedLastScreen = true;
    auto* offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
    ASSERT_NE(offer, nullptr);
    offer->Show();
    StepFrames(40);
    const engine::Image image = Frame("quillory-last-save.png");

    const std::string panel = "GameGUI/UiScreenLastSave/Panel";
    const engine::Rect frame = OnImage(panel);
    EXPECT_GT(frame.yMin(), 0.0f);
    EXPECT_LT(frame.yMax(), static_cast<float>(kHeight));
    ASSERT_NE(offer->uiRewards.Get(), nullptr);
    const auto& goals = offer->uiRewards->rewards;
    ASSERT_EQ(goals.size(), 3u);
    const auto part = [&](size_t goal, const std::string& child) -> GameObject* {
        engine::Transform* found = goals[goal]->transform->Find(child);
        return found ? found->gameObject : nullptr;
    };
    std::vector<engine::Rect> placed;
    for (size_t i = 0; i < goals.size(); ++i) {
        SCOPED_TRACE(i);
        const engine::Rect rect = OnImage(goals[i].Get());
        // Inside the panel, beside its neighbours, clear of every other part of the offer.
        EXPECT_GE(rect.xMin(), frame.xMin());
        EXPECT_LE(rect.xMax(), frame.xMax());
        EXPECT_GT(rect.width, kWidth * 0.12f);
        for (const engine::Rect& other : placed) {
            EXPECT_FALSE(rect.Overlaps(other));
        }
        for (const char* other : {"Title", "Text", "Coins", "Countdown", "Buy", "Bg2/Video", "GiveUp"}) {
            EXPECT_FALSE(rect.Overlaps(OnImage(panel + "/" + other))) << other;
        }
        placed.push_back(rect);
    }
    // Left to right in goal order; the reached one wears a gold star, the others an empty one.
    EXPECT_LT(placed[0].center().x, placed[1].center().x);
    EXPECT_LT(placed[1].center().x, placed[2].center().x);
    ASSERT_TRUE(part(0, "Star") && part(0, "Star")->activeInHierarchy());
    EXPECT_GT(ShareOf(image, OnImage(part(0, "Star")), Gold), 0.1f);
    EXPECT_FALSE(part(1, "Star")->activeInHierarchy());
    EXPECT_LT(ShareOf(image, OnImage(part(1, "StarOutline")), Gold), 0.05f);
    // Each goal's amount or reward reads in white on its card.
    const auto whiteShare = [&](const engine::Rect& r) {
        return ShareOf(image, r, [](engine::Image::Rgba p) { return p.r > 220 && p.g > 220 && p.b > 220; });
    };
    for (const engine::Rect& rect : placed) {
        EXPECT_GT(whiteShare(rect), 0.01f);
    }
    // The ring's gold and the seconds' white.
    EXPECT_GT(ShareOf(image, OnImage(panel + "/Countdown"),
                      [](engine::Image::Rgba p) { return Gold(p) || (p.r > 220 && p.g > 220 && p.b > 220); }),
              0.08f);
}

// The daily bonus popup on wide, square-ish and very wide screens: every day's card is light
// enough for its dark texts, lies apart from the others inside the panel, and shows a picture.
class DailyBonusShotTest : public ScreenshotTest, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    DailyBonusShotTest() {
        width = GetParam().first;
        height = GetParam().second;
    }
};

TEST_P(DailyBonusShotTest, EveryDaysCardPictureRewardAndLabelRead) {
    StartFirstRound();
    quillory::PopupManager* popups = quillory::PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    // As the menu does when today's bonus is due.
    quillory::DailyBonusPreferences::Instance()->SetVisualData();
    popups->ShowDailyBonusPopup();
    ASSERT_TRUE(WaitForPopupOpen(*popups));
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const engine::Image intro = Frame("quillory-daily-bonus-intro-" + size + ".png");
    const std::string popup = "PopupCanvas/DailyBonusPopup";
    // The intro's card is light under its dark "Today" and shows today's own picture.
    const engine::Rect big = OnImage(popup + "/BigPicture");
    EXPECT_GT(Brightness(intro, big), 110.0f);
    const auto* icon = GameObject::Find(popup + "/BigPicture/Icon")->GetComponent<engine::ui::Image>();
    EXPECT_EQ(icon->sprite, quillory::DailyBonusPreferences::Instance()->daySlots[0].image);

    auto* bonus = dynamic_cast<quillory::DailyBonusPopup*>(popups->GetActualPopup());
    ASSERT_NE(bonus, nullptr);
    bonus->HideBigPicture();
    StepFrames(10);
    const engine::Image image = Frame("quillory-daily-bonus-" + size + ".png");
    const engine::Rect panel = OnImage(popup + "/Panel");
    EXPECT_GE(panel.xMin(), 0.0f);
    EXPECT_LE(panel.xMax(), static_cast<float>(width));
    std::vector<engine::Rect> cards;
    for (int day = 1; day <= quillory::DailyBonusPreferences::DAY_SLOTS; ++day) {
        const std::string path = popup + "/Panel/Days/Day" + std::to_string(day);
        const engine::Rect card = OnImage(path);
        EXPECT_GE(card.xMin(), panel.xMin()) << path;
        EXPECT_LE(card.xMax(), panel.xMax()) << path;
        for (const engine::Rect& other : cards) {
            EXPECT_TRUE(card.xMin() >= other.xMax() || card.xMax() <= other.xMin()) << path << " overlaps";
        }
        cards.push_back(card);
        // Light under the dark label and reward texts, today's green one included.
        EXPECT_GT(Brightness(image, card), 90.0f) << path;
        const auto* picture = GameObject::Find(path + "/RewardImage")->GetComponent<engine::ui::Image>();
        EXPECT_NE(engine::ui::UISprites::Find(picture->sprite), nullptr) << path << ": " << picture->sprite;
        for (const char* text : {"/Label", "/Reward"}) {
            const engine::Rect box = OnImage(path + text);
            EXPECT_GE(box.xMin(), card.xMin() - 1.0f) << path << text;
            EXPECT_LE(box.xMax(), card.xMax() + 1.0f) << path << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DailyBonusShotTest,
                         testing::Values(std::pair{960, 540}, std::pair{800, 600}, std::pair{1260, 540}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// The league reward popup and a tier card on wide, square-ish and very wide screens (one in
// Japanese): the panel stays on screen, its rank, reward and claim button inside it, and every
// picture it names exists.
class LeagueRewardShotTest : public ScreenshotTest,
                             public testing::WithParamInterface<std::tuple<int, int, const char*>> {
protected:
    LeagueRewardShotTest() {
        width = std::get<0>(GetParam());
        height = std::get<1>(GetParam());
    }
};

TEST_P(LeagueRewardShotTest, TheRankRewardAndClaimLieInsideThePanelWithTheirPictures) {
    StartFirstRound();
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage(std::get<2>(GetParam())));
    quillory::PopupManager* popups = quillory::PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string popup = "PopupCanvas/MpRewardPopup";
    struct Case {
        const char* reward;
        const char* panel;
        std::vector<std::string> pictures;
    };
    for (const Case& c : {Case{"coins_25000", "RewardCoins", {"Icon"}},
                          Case{"batteryrefill_3", "RewardBatteryRefill", {"Icon"}},
                          // The car card pictures are the car table's; the popup only shows them.
                          Case{"skin_3_2", "RewardCarSkin", {}}}) {
        SCOPED_TRACE(c.reward);
        popups->ShowMpRewardSpecialPopup(12, c.reward);
        ASSERT_TRUE(WaitForPopupOpen(*popups));
        StepFrames(70);
        Frame(std::string("quillory-league-reward-") + c.panel + "-" + size + ".png");
        const engine::Rect panel = OnImage(popup + "/Background");
        EXPECT_GE(panel.xMin(), 0.0f);
        EXPECT_LE(panel.xMax(), static_cast<float>(width));
        EXPECT_GE(panel.yMin(), 0.0f);
        EXPECT_LE(panel.yMax(), static_cast<float>(height));
        const std::string content = popup + "/Background/Content/" + c.panel;
        for (const std::string& part :
             {popup + "/Background/TitleSpecial", popup + "/Background/Rank",
              popup + "/Background/Rank/OrdinalIndicator", popup + "/Background/Claim", content}) {
            const engine::Rect box = OnImage(part);
            EXPECT_GE(box.xMin(), panel.xMin()) << part;
            EXPECT_LE(box.xMax(), panel.xMax()) << part;
            EXPECT_GE(box.yMin(), panel.yMin()) << part;
            EXPECT_LE(box.yMax(), panel.yMax()) << part;
        }
        for (const std::string& picture : c.pictures) {
            const auto* image = GameObject::Find(content + "/" + picture)->GetComponent<engine::ui::Image>();
            EXPECT_NE(engine::ui::UISprites::Find(image->sprite), nullptr)
                << picture << ": " << image->sprite;
        }
        popups->HideActualPopupByTappingElsewhere();
        ASSERT_TRUE(StepUntil([&] { return popups->GetActualPopup() == nullptr; }, 120));
    }

    // Three tier cards as a strip shows them: a lit range with coins, a dimmed crown, no reward.
    std::vector<quillory::UiTierReward*> cards;
    for (int i = 0; i < 3; ++i) {
        GameObject* card =
            engine::Object::Instantiate("TierReward", GameObject::Find("PopupCanvas")->transform);
        ASSERT_NE(card, nullptr);
        card->name = "Card" + std::to_string(i);
        card->GetComponent<engine::ui::RectTransform>()->anchoredPosition = {
            (static_cast<float>(i) - 1.0f) * 640.0f, -300.0f};
        cards.push_back(card->GetComponent<quillory::UiTierReward>());
        ASSERT_NE(cards.back(), nullptr);
    }
    cards[0]->SetRank(4);
    cards[0]->SetTierRanks(11, 250);
    cards[0]->InitAsCoins(125000);
    cards[0]->SetAlpha(1.0f);
    cards[1]->SetRank(2);
    cards[1]->SetTierRanks(2);
    cards[1]->InitAsCrown(2);
    cards[1]->SetAlpha(quillory::UiTierReward::DIMMED_ALPHA);
    cards[2]->InitAsNoReward();
    cards[2]->SetAlpha(quillory::UiTierReward::DIMMED_ALPHA);
    StepFrames(2);
    Frame("quillory-tier-cards-" + size + ".png");
    for (int i = 0; i < 3; ++i) {
        const std::string card = "PopupCanvas/Card" + std::to_string(i);
        const engine::Rect box = OnImage(card);
        for (const char* part : {"/Content/Rank", "/Content/TierRanks", "/Content/NoReward",
                                 "/Content/RewardCoins", "/Content/RewardCrown2"}) {
            const GameObject* shown = GameObject::Find(card + part);
            if (!shown || !shown->activeInHierarchy()) {
                continue;
            }
            const engine::Rect inside = OnImage(card + part);
            EXPECT_GE(inside.xMin(), box.xMin()) << card << part;
            EXPECT_LE(inside.xMax(), box.xMax()) << card << part;
            EXPECT_GE(inside.yMin(), box.yMin()) << card << part;
            EXPECT_LE(inside.yMax(), box.yMax()) << card << part;
        }
    }
    for (const char* path :
         {"Content/RewardCrown1", "Content/RewardCoins/Icon", "Content/RewardBlueprints/Icon",
          "Content/RewardBattery/Icon", "Content/RewardUnlockNextCar/Lock"}) {
        const auto* image = cards[0]->transform->Find(path)->gameObject->GetComponent<engine::ui::Image>();
        EXPECT_NE(engine::ui::UISprites::Find(image->sprite), nullptr) << path << ": " << image->sprite;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LeagueRewardShotTest,
                         testing::Values(std::tuple{960, 540, "English"}, std::tuple{800, 600, "English"},
                                         std::tuple{1260, 540, "Japanese"}),
                         [](const testing::TestParamInfo<std::tuple<int, int, const char*>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "x" +
                                    std::to_string(std::get<1>(info.param)) + std::get<2>(info.param);
                         });

} // namespace
