// The top bar as the player watches it: counts that run up or down over fifteen frames, the
// battery refill clock, the buttons that follow where the player came from and the battery button
// that the unlimited batteries and the car sale change.
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/DateTime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/settings/CarPreferences.h"
#include "game/ui/UiParticleEmitter.h"
#include "game/ui/popups/MpRewardPopup.h"
#include "game/utility/Functions.h"
#include "tests/game/menu/MenuFixture.h"

#include <gtest/gtest.h>

namespace menu_tests {
namespace {

using quillory::Screens;
using quillory::UiMainBar;

class MainBarTest : public MenuFixture {
protected:
    UiMainBar* Bar() { return Menu()->uiMainBar.Get(); }
    engine::ui::Text* Coins() { return Bar()->coinsText.Get(); }
    engine::ui::Text* Blueprints() { return Bar()->blueprintsText.Get(); }
    // Compares the channels exactly, without a tolerance, so a tint that is only close to the
    // expected one fails.
    static bool Same(engine::Color a, engine::Color b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }
};

// The counter starts from what it shows and runs to what the wallet has saved; rising selects the
// direction and the tint, the coin colour upwards and red downwards.
struct CountCase {
    const char* name;
    int shown;
    int saved;
    bool rising;
};

class CountUpTest : public MainBarTest, public testing::WithParamInterface<CountCase> {};

TEST_P(CountUpTest, CoinsMoveByAFifteenthAFrameAndEndWhiteOnTheSavedValue) {
    const CountCase& c = GetParam();
    EnterMenu(Screens::Lobby);
    UiMainBar* bar = Bar();
    bar->SetCoins(c.shown);
    // Written straight into the data and not through AddCoins, which would tell the menu and start
    // a count of its own.
    hub->data.coins = c.saved;
    bar->UpdateCoins(true, true);
    EXPECT_TRUE(bar->isPlayingSoundCoins) << "the loop sound is claimed";
    engine::AudioSourceComponent* channel = quillory::MusicManager::Instance()->soundAudioSource.Get();
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->loop) << "the sound channel loops while the coins count";
    // From 1000 to 1300 the step is 20, so frame 1 shows 1020 and frame 14 shows 1280. Falling
    // takes the same steps downwards from 1300.
    const float step = static_cast<float>(std::abs(c.saved - c.shown)) / 15.0f;
    const engine::Color tint = c.rising ? bar->colorCoins : engine::Color(1, 0, 0, 1);
    // Stops one frame short, because the last frame is different: it shows the saved value itself,
    // turns the text white and gives up the loop sound.
    for (int frame = 1; frame < UiMainBar::COUNT_UP_STEPS; ++frame) {
        StepFrames(1);
        const int expected =
            static_cast<int>(static_cast<float>(c.shown) + (c.rising ? 1 : -1) * step * frame);
        EXPECT_EQ(Coins()->text, quillory::Functions::GetCurrencyFormat(expected)) << "frame " << frame;
        EXPECT_TRUE(Same(Coins()->color, tint)) << "frame " << frame;
    }
    StepFrames(1);
    EXPECT_EQ(Coins()->text, quillory::Functions::GetCurrencyFormat(c.saved));
    EXPECT_TRUE(Same(Coins()->color, engine::Color(1, 1, 1, 1)));
    EXPECT_FALSE(bar->isPlayingSoundCoins);
    EXPECT_EQ(bar->coins, c.saved);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountUpTest,
                         testing::Values(CountCase{"Rising", 1000, 1300, true},
                                         CountCase{"Falling", 1300, 1000, false},
                                         CountCase{"Thousands", 0, 15000, true}),
                         [](const testing::TestParamInfo<CountCase>& info) {
                             // These become part of the test names, where GoogleTest accepts only
                             // letters, digits and underscores, so a case name must not contain
                             // spaces.
                             return std::string(info.param.name);
                         });

TEST_F(MainBarTest, TwoCountUpsOfOneCounterBothEndOnTheSavedValue) {
    EnterMenu(Screens::Lobby);
    Bar()->SetBlueprints(5);
    hub->data.blueprints = 30;
    Bar()->UpdateBlueprints(true, true);
    StepFrames(3);
    // The first count is three frames into its way from 5 to 30 when the second one starts.
    // Whichever finishes last, neither may leave 30 on screen.
    hub->data.blueprints = 12;
    Bar()->UpdateBlueprints(true, true);
    StepFrames(UiMainBar::COUNT_UP_STEPS + 2);
    EXPECT_EQ(Blueprints()->text, "12");
    EXPECT_FALSE(Bar()->isPlayingSoundBlueprints);
}

TEST_F(MainBarTest, ASmallBlueprintChangeClaimsNoLoopAndAWalletChangeCountsUp) {
    EnterMenu(Screens::Lobby);
    Bar()->SetBlueprints(5);
    // A change of two stays within the limit of three, so the shared sound channel is not set to
    // loop.
    hub->data.blueprints = 7;
    Bar()->UpdateBlueprints(true, true);
    EXPECT_FALSE(Bar()->isPlayingSoundBlueprints) << "three or fewer sound one by one";
    EXPECT_FALSE(quillory::MusicManager::Instance()->soundAudioSource->loop);
    // The wallet tells the menu, which counts up.
    hub->AddCoins(250);
    // The blueprint count from 5 to 7 is still running and ends within these frames too, so both
    // counters are read after one wait.
    StepFrames(UiMainBar::COUNT_UP_STEPS + 2);
    EXPECT_EQ(Blueprints()->text, "7");
    EXPECT_EQ(Coins()->text, quillory::Functions::GetCurrencyFormat(hub->data.coins));
}

TEST(MainBarClock, ShowsMinutesAndSecondsOfTheTimeLeft) {
    // Fractions of a second are dropped, so 59.5 shows 00:59. Whole hours are dropped as well:
    // 3725 seconds are 62 minutes and 5 seconds, shown as 02:05. At zero or below the text is
    // empty.
    const std::vector<std::pair<double, std::string>> cases = {
        {249.0, "04:09"}, {785.0, "13:05"}, {59.5, "00:59"}, {3725.0, "02:05"}, {0.0, ""}, {-3.0, ""},
    };
    for (const auto& [seconds, shown] : cases) {
        EXPECT_EQ(UiMainBar::RefillClock(seconds), shown) << seconds;
    }
}

TEST_F(MainBarTest, TheRefillClockRunsOnlyBelowTheMaximumAndNotWithUnlimitedBatteries) {
    EnterMenu(Screens::Lobby);
    engine::ui::Text* clock = Bar()->batteryTime.Get();
    struct Case {
        const char* name;
        int battery;
        int max;
        bool unlimited;
        const char* shown;
    };
    for (const Case& c : {Case{"full", 8, 8, false, ""}, Case{"one short", 7, 8, false, "04:09"},
                          Case{"unlimited leaves it alone", 7, 8, true, "untouched"}}) {
        SCOPED_TRACE(c.name);
        // A marker text tells a clock that was cleared, as with full batteries, from one that was
        // not written to at all.
        clock->text = "untouched";
        hub->data.battery = c.battery;
        hub->data.maxBattery = c.max;
        hub->SetUnlimitedBatteries(c.unlimited);
        // The extra half second covers the time that passes before the clock is read, so it still
        // shows 249 whole seconds, which is 04:09.
        hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddSeconds(249.5);
        StepFrames(1);
        EXPECT_EQ(clock->text, c.shown);
    }
}

TEST_F(MainBarTest, TheBatteryButtonFollowsUnlimitedBatteriesAndTheCarSale) {
    EnterMenu(Screens::Lobby);
    // The notice is opened by a real tap further down, which needs the menu's input to be on.
    Menu()->SetAllowInputs(true);
    StepFrames(1);
    UiMainBar* bar = Bar();
    hub->SetUnlimitedBatteries(true);
    bar->SetVisual();
    EXPECT_FALSE(bar->buttonBattery->gameObject->activeSelf());
    EXPECT_TRUE(bar->buttonUnlimitedBatt->gameObject->activeSelf());
    EXPECT_EQ(bar->unlimitedBattPopUp->alpha, 0.0f);
    // The unlimited button shows the notice, which fades in, holds and fades out.
    StepFrames(1);
    Tap("MenuCanvas/MainBar/Battery/Unlimited");
    // The notice is fully visible by frame 25 and gone by frame 145, with its flag set and cleared
    // to match.
    StepFrames(25);
    EXPECT_GE(bar->unlimitedBattPopUp->alpha, 1.0f);
    EXPECT_TRUE(bar->showUnlimitedPopUp);
    StepFrames(120);
    EXPECT_LE(bar->unlimitedBattPopUp->alpha, 0.0f);
    EXPECT_FALSE(bar->showUnlimitedPopUp);

    hub->SetUnlimitedBatteries(false);
    bar->SetVisual();
    EXPECT_TRUE(bar->buttonBattery->gameObject->activeSelf());
    EXPECT_FALSE(bar->buttonUnlimitedBatt->gameObject->activeSelf());
    EXPECT_TRUE(bar->buttonBattery->interactable);
    hub->data.carSale.foundCar = true;
    hub->data.carSale.carIndex = 1;
    // Makes sure that the two fields above are enough for an active sale; otherwise the check
    // below would fail for the wrong reason.
    ASSERT_TRUE(hub->carPreferences->carSaleManager.IsActive());
    bar->SetVisual();
    EXPECT_FALSE(bar->buttonBattery->interactable) << "inert during a sale";
}

TEST_F(MainBarTest, TheButtonsTakeThePlayerWhereTheyLead) {
    EnterMenu();
    // Back with neither flag set does nothing.
    Bar()->ExecuteButtonBack();
    // Half a second gives an unwanted switch time to begin.
    StepFrames(30);
    EXPECT_FALSE(Menu()->isSwitching);
    EXPECT_EQ(Menu()->CurrentScreen, Screens::MainMenu);

    ASSERT_TRUE(SwitchTo(Screens::Lobby));
    Menu()->SetAllowInputs(true);
    StepFrames(1);
    Tap("MenuCanvas/MainBar/Store");
    ASSERT_TRUE(Settled(Screens::StoreCars));
    // Moving from one store to another must not replace the remembered origin, so Back leads to
    // the lobby and not to the car store.
    Tap("MenuCanvas/MainBar/Battery/Add");
    ASSERT_TRUE(Settled(Screens::StoreBattery));
    Tap("MenuCanvas/MainBar/Back");
    ASSERT_TRUE(Settled(Screens::Lobby)) << "back to where the stores were entered from";
    // The lobby has been visited by now as well, so the next Back has to choose between two
    // origins.
    ASSERT_TRUE(SwitchTo(Screens::MpMain));
    ASSERT_TRUE(SwitchTo(Screens::StoreCars));
    Tap("MenuCanvas/MainBar/Back");
    ASSERT_TRUE(Settled(Screens::MpMain)) << "the league hub wins over the pre-round screen";
    Tap("MenuCanvas/MainBar/Home");
    ASSERT_TRUE(Settled(Screens::MainMenu));
}

TEST_F(MainBarTest, AShowingForATimeEndsHidden) {
    EnterMenu();
    ASSERT_FALSE(Bar()->visibility());
    Bar()->VisibleForTime(1.0f);
    EXPECT_TRUE(Bar()->visibility());
    // One second is 60 frames: the bar is still there after 50 and gone after 70.
    StepFrames(50);
    EXPECT_TRUE(Bar()->visibility());
    StepFrames(20);
    EXPECT_FALSE(Bar()->visibility());
    EXPECT_FALSE(Bar()->isVisibleForTime);
}

// A league reward claimed on the main menu shows the bar, whose counters it pays into, for a while,
// and flies the reward's icons in from where the popup shows it.
TEST_F(MainBarTest, AClaimedLeagueRewardShowsTheBarAndFliesItsIcons) {
    EnterMenu();
    ASSERT_FALSE(Bar()->visibility());
    const struct {
        quillory::RewardIcon icon;
        // A pointer to the bar's member, so each case can name its emitter before there is a bar
        // object to read it from.
        engine::Ref<quillory::UiParticleEmitter> quillory::UiMainBar::*emitter;
    } cases[] = {{quillory::RewardIcon::Coins, &quillory::UiMainBar::particleEmitterCoins},
                 {quillory::RewardIcon::Blueprints, &quillory::UiMainBar::particleEmitterBlueprints},
                 {quillory::RewardIcon::Batteries, &quillory::UiMainBar::particleEmitterBatteries}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        quillory::UiParticleEmitter* emitter = (Bar()->*c.emitter).Get();
        ASSERT_NE(emitter, nullptr);
        quillory::RewardFlight flight;
        flight.icon = c.icon;
        // Any transform will do as the starting point; the play button's stands in for the popup's
        // icon, and the emitter must take over exactly this one.
        flight.from = Find("MenuCanvas/MainMenu/Play")->transform;
        flight.visibleSeconds = 1.0f;
        quillory::MpRewardPopup::OnRewardFlight.Invoke(flight);
        EXPECT_TRUE(Bar()->visibility());
        EXPECT_EQ(emitter->from.Get(), flight.from.Get());
        StepFrames(10);
        EXPECT_GT(emitter->spriteGenerated, 0) << "icons take off";
        // Together with the ten frames above this makes 70, past the one second that the flight
        // asks the bar to stay.
        StepFrames(60);
        EXPECT_FALSE(Bar()->visibility());
        // Four more seconds keep one flight apart from the next case's.
        StepFrames(240);
    }
}

} // namespace
} // namespace menu_tests
