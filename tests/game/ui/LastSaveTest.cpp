// The last-save offer of a round whose car ran dry, and the rewarded video that can end it, played
// on a small level with the shipped round HUD.
#include "engine/animation/AnimationSystem.h"
#include "engine/platform/Adverts.h"
#include "engine/text/Localization.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/modes/CarRevive.h"
#include "game/online/AdsController.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/game/UiScreenLastSave.h"
#include "tests/game/modes/LevelFixture.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using engine::AdvertOutcome;
using quillory::GameStateManager;

constexpr const char* kOffer = "GameGUI/UiScreenLastSave/Panel/";

class LastSaveTest : public round_tests::LevelFixture {
protected:
    LastSaveTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* folder : {"templates", "animations", "text"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        engine::Localization::Load();
        engine::Localization::SetCurrentLanguage("English");
        previous = engine::Adverts::Install(&adverts);
    }
    ~LastSaveTest() override { engine::Adverts::Install(previous); }

    // A round on the second map (the first never offers a last save), running, with the advert
    // controller and the pad's event system beside it.
    void StartOnSecondMap() {
        StartHub();
        hub->levelPreferences->SetSelectedLevelIndex(1);
        hub->lastSavePrices = {100, 250};
        EnterLevel();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        ads = engine::GameObject::Create("Ads")->AddComponent<quillory::AdsController>();
        // A build with pad support, so the offer's pad focus can be seen.
        engine::GameObject::Create("Profile")->AddComponent<quillory::BuildPreferences>()->gamePad = true;
        StartRound();
        StepFrames(2);
        offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
        ASSERT_NE(offer, nullptr);
    }
    void RunDry() {
        controller->OutOfFuel(car);
        StepFrames(20);
    }
    std::string Shown(const std::string& child) {
        engine::GameObject* go = engine::GameObject::Find(std::string(kOffer) + child);
        return go ? go->GetComponent<engine::ui::Text>()->DisplayedText() : "<missing>";
    }
    bool Active(const std::string& child) {
        engine::GameObject* go = engine::GameObject::Find(std::string(kOffer) + child);
        return go && go->activeInHierarchy();
    }
    void Tap(const std::string& child) {
        engine::GameObject* go = engine::GameObject::Find(std::string(kOffer) + child);
        ASSERT_NE(go, nullptr) << child;
        const engine::Vector2 at =
            go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World().center();
        ui.Input().PointerDown(3, at, engine::ui::PointerKind::Touch);
        ui.Input().PointerUp(3, at, engine::ui::PointerKind::Touch);
        StepFrames(1);
    }
    bool Running() const { return GameStateManager::gameStarted && !GameStateManager::gamePaused; }

    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1920.0f, 1080.0f}}};
    engine::AnimationSystem animation{Engine()};
    engine::ScriptedAdverts adverts;
    engine::Adverts* previous = nullptr;
    quillory::AdsController* ads = nullptr;
    quillory::UiScreenLastSave* offer = nullptr;
};

TEST_F(LastSaveTest, TheFirstOfferEverWaitsForAChoiceAndEveryLaterOneGivesUpAfterTenSeconds) {
    StartOnSecondMap();
    hub->data.freeSaves = 0;
    RunDry();
    ASSERT_TRUE(offer->isShowing);
    EXPECT_TRUE(quillory::GuiManager::Gui()->LastSaveIsShowing());
    EXPECT_FALSE(Running());
    EXPECT_TRUE(hub->data.showedLastScreen);
    // Under the HUD's canvas the offer still fills the screen, its panel in the middle.
    const engine::Rect panel = engine::GameObject::Find("GameGUI/UiScreenLastSave/Panel")
                                   ->GetComponent<engine::ui::RectTransform>()
                                   ->LaidOutFrame()
                                   .World();
    EXPECT_FLOAT_EQ(panel.center().x, 960.0f);
    EXPECT_FLOAT_EQ(panel.center().y, 540.0f);
    EXPECT_EQ(Shown("Countdown/Label"), "");
    EXPECT_EQ(Shown("GiveUp/Label"), "GIVE UP");
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(),
              engine::GameObject::Find(std::string(kOffer) + "GiveUp"));
    StepFrames(15 * 60);
    EXPECT_TRUE(offer->isShowing);
    EXPECT_FALSE(controller->IsOver());
    Tap("GiveUp");
    EXPECT_TRUE(controller->IsOver());
    EXPECT_FALSE(offer->isShowing);

    // The next round's offer counts down and gives up by itself.
    EnterLevel();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    StartRound();
    offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
    RunDry();
    EXPECT_EQ(Shown("Countdown/Label"), "10");
    StepFrames(5 * 60 - 20);
    EXPECT_EQ(Shown("Countdown/Label"), "5");
    EXPECT_FALSE(controller->IsOver());
    StepFrames(5 * 60 + 2);
    EXPECT_EQ(Shown("Countdown/Label"), "0");
    EXPECT_TRUE(controller->IsOver());
    EXPECT_FALSE(offer->isShowing);
}

TEST_F(LastSaveTest, AFreeSaveRevivesOnlyWhileOneIsLeftAndCoinsPayTheRisingPrice) {
    StartOnSecondMap();
    hub->data.showedLastScreen = true;
    hub->data.freeSaves = 2;
    car->health = 0.25f;
    RunDry();
    EXPECT_TRUE(Active("Free"));
    EXPECT_FALSE(Active("Buy"));
    EXPECT_EQ(Shown("Free/Remaining"), "2 free saves left");
    const int revives = quillory::CarRevive::revives;
    Tap("Free");
    Tap("Free");
    EXPECT_EQ(static_cast<int>(hub->data.freeSaves), 1);
    EXPECT_EQ(quillory::CarRevive::revives, revives + 1);
    EXPECT_FLOAT_EQ(quillory::CarRevive::lastFuel, 30.0f);
    EXPECT_FLOAT_EQ(car->health, 1.0f);
    EXPECT_TRUE(Running());
    EXPECT_EQ(controller->lastSaveUsedType, "FreeLastSave");

    // Without a free save the same control is not there and its handler does nothing.
    controller->alreadyShowedLastSave = false;
    hub->data.freeSaves = 0;
    hub->data.coins = 60;
    RunDry();
    EXPECT_FALSE(Active("Free"));
    EXPECT_TRUE(Active("Buy"));
    EXPECT_EQ(Shown("Buy/Price/Value"), "100");
    offer->FreeLastSave();
    EXPECT_TRUE(offer->isShowing);
    // Too few coins: the press is ignored.
    Tap("Buy");
    EXPECT_TRUE(offer->isShowing);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 60);
    hub->data.coins = 1000;
    Tap("Buy");
    EXPECT_EQ(static_cast<int>(hub->data.coins), 900);
    EXPECT_EQ(static_cast<int>(hub->data.lastSavesUsed), 1);
    EXPECT_TRUE(Running());
    // The next revive costs the next step, and the last step repeats.
    controller->alreadyShowedLastSave = false;
    RunDry();
    EXPECT_EQ(Shown("Buy/Price/Value"), "250");
    Tap("Buy");
    controller->alreadyShowedLastSave = false;
    RunDry();
    EXPECT_EQ(Shown("Buy/Price/Value"), "250");
}

TEST_F(LastSaveTest, ClosingTheFirstOfferStopsTheFreeRepairThatPlays) {
    // The offer with a repair animation under its free-save control: a spanner that grows for two
    // seconds.
    const std::filesystem::path file = AssetsDir() / "templates" / "UiScreenLastSave.json";
    std::ifstream in(file);
    nlohmann::json doc = nlohmann::json::parse(in);
    in.close();
    nlohmann::json* free = nullptr;
    for (nlohmann::json& part : doc["objects"][0]["children"]) {
        if (part["name"] == "Panel") {
            for (nlohmann::json& child : part["children"]) {
                if (child["name"] == "Free") {
                    free = &child;
                }
            }
        }
    }
    ASSERT_NE(free, nullptr);
    (*free)["children"].push_back(nlohmann::json::parse(R"({"name": "Repair",
        "components": [{"type": "RectTransform"}, {"type": "Animator", "controller": "TestRepair"}],
        "children": [{"name": "Spanner", "components": [{"type": "RectTransform"}]}]})"));
    std::ofstream(file) << doc.dump();
    std::filesystem::create_directories(AssetsDir() / "animations" / "controllers");
    std::ofstream(AssetsDir() / "animations" / "controllers" / "TestRepair.json")
        << R"({"defaultState": "Idle", "states": [{"name": "Idle"}, {"name": "Repair", "clip": "TestRepair"}]})";
    std::ofstream(AssetsDir() / "animations" / "TestRepair.json")
        << R"({"length": 2, "curves": [{"path": "Spanner", "property": "scale.x", "keys": [[0, 1], [2, 3]]}]})";

    StartOnSecondMap();
    hub->data.freeSaves = 1;
    RunDry();
    ASSERT_TRUE(offer->isShowing);
    engine::GameObject* spanner = engine::GameObject::Find(std::string(kOffer) + "Free/Repair/Spanner");
    ASSERT_NE(spanner, nullptr);
    const auto width = [spanner] { return spanner->transform->localScale().x; };
    StepFrames(60 + 30);
    ASSERT_GT(width(), 1.2f) << "the repair plays a second after the offer shows";
    ASSERT_LT(width(), 2.8f);
    Tap("Free");
    ASSERT_FALSE(offer->isShowing);
    const float stopped = width();
    StepFrames(30);
    EXPECT_FLOAT_EQ(width(), stopped) << "the closed offer's repair stands still";
}

TEST_F(LastSaveTest, AVideoRefuelsOnlyWhenItRewardsAndAnyOtherEndEndsTheRound) {
    struct Case {
        AdvertOutcome outcome;
        bool over;
    };
    for (const Case& c : {Case{AdvertOutcome::Watched, false}, Case{AdvertOutcome::ClosedEarly, true},
                          Case{AdvertOutcome::Failed, true}}) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        if (!hub) {
            StartOnSecondMap();
        } else {
            // The advert controller lives on across the level loads.
            EnterLevel();
            engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
            StartRound();
            offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
        }
        hub->data.showedLastScreen = true;
        adverts.outcomes = {c.outcome};
        RunDry();
        ASSERT_TRUE(Active("Bg2"));
        const int revives = quillory::CarRevive::revives;
        Tap("Bg2/Video");
        EXPECT_FALSE(offer->isShowing);
        // A video closed early is given up on once its reward has had a second to follow.
        StepFrames(c.outcome == AdvertOutcome::ClosedEarly ? 70 : 2);
        EXPECT_EQ(controller->IsOver(), c.over);
        EXPECT_EQ(Running(), !c.over);
        EXPECT_EQ(quillory::CarRevive::revives, revives + (c.over ? 0 : 1));
    }

    // No video ready: the video control is not offered. The map's third goal was reached and paid
    // in an earlier round (an unpaid one would offer to finish now instead of a last save), so
    // giving up reads as finishing.
    hub->levelPreferences->levelSettings[1].percentCompleted = 90;
    hub->levelPreferences->levelSettings[1].rewards[2].isRewarded = true;
    EnterLevel();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    adverts.SetRewardedReady(false);
    StartRound();
    offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
    RunDry();
    EXPECT_FALSE(Active("Bg2"));
    EXPECT_EQ(Shown("GiveUp/Label"), "FINISH");
}

TEST_F(LastSaveTest, TheOfferShowsTheMapsGoalsWithThoseReachedMarkedAndKeepsOneCardPerGoal) {
    StartOnSecondMap();
    hub->data.showedLastScreen = true;
    // A coin-bonus goal in the middle: the fillers leave it out, but it keeps its card.
    hub->levelPreferences->levelSettings[1].rewards[1].rewardType = quillory::Rewards::PercentualCoinBonus;
    quillory::GuiManager::Gui()->UpdatePaint(40.0f);
    RunDry();
    ASSERT_TRUE(offer->isShowing);
    ASSERT_NE(offer->uiRewards.Get(), nullptr);
    const auto shown = [&](size_t goal, const std::string& child) {
        engine::Transform* found = offer->uiRewards->rewards[goal]->transform->Find(child);
        return found && found->gameObject->activeInHierarchy()
                   ? found->gameObject->GetComponent<engine::ui::Text>()->DisplayedText()
                   : std::string("<hidden>");
    };
    const auto starLit = [&](size_t goal) {
        return offer->uiRewards->rewards[goal]->transform->Find("Star")->gameObject->activeInHierarchy();
    };
    const auto check = [&] {
        ASSERT_EQ(offer->uiRewards->rewards.size(), 3u);
        EXPECT_EQ(shown(0, "TextPercent"), "30%");
        EXPECT_EQ(shown(0, "Layout/CoinValue"), "150");
        EXPECT_EQ(shown(0, "Description"), "<hidden>");
        EXPECT_EQ(shown(1, "TextPercent"), "55%");
        EXPECT_EQ(shown(1, "Description"), "55% COIN BONUS");
        EXPECT_EQ(shown(1, "Layout/CoinValue"), "<hidden>");
        EXPECT_EQ(shown(2, "TextPercent"), "80%");
        EXPECT_EQ(shown(2, "Description"), "UNLOCK NEXT MAP");
        // The goal the round has passed wears its star; the others wait.
        EXPECT_TRUE(starLit(0));
        EXPECT_FALSE(starLit(1));
        EXPECT_FALSE(starLit(2));
    };
    check();

    // Offered again after a revive, it builds its cards afresh, not beside the old ones.
    hub->data.freeSaves = 1;
    controller->alreadyShowedLastSave = false;
    Tap("GiveUp");
    EnterLevel();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    StartRound();
    offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
    quillory::GuiManager::Gui()->UpdatePaint(40.0f);
    RunDry();
    check();
    Tap("Free");
    EXPECT_FALSE(offer->isShowing);
    controller->alreadyShowedLastSave = false;
    RunDry();
    check();
}

} // namespace
