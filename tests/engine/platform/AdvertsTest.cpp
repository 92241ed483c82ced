// Adverts: the events of the local placeholder video a player watches or closes, and of the
// scripted service tests use in its place.
#include "engine/platform/Adverts.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::AdvertEvents;
using engine::AdvertOutcome;
using engine::Adverts;
using Names = std::vector<std::string>;

// Every event of the service, by name, in the order raised (errors after a colon).
class EventLog {
public:
    // The handlers registered here capture this log by address, so it must stay where it was built
    // for as long as it is subscribed.
    EventLog() {
        AdvertEvents& e = Adverts::Events();
        Plain(e.rewardedVideoAvailable, "available");
        Plain(e.rewardedVideoUnavailable, "unavailable");
        Plain(e.rewardedVideoOpened, "opened");
        Plain(e.rewardedVideoClicked, "clicked");
        Plain(e.rewardedVideoRewarded, "rewarded");
        Plain(e.rewardedVideoClosed, "closed");
        WithError(e.rewardedVideoShowFailed, "show failed");
        Plain(e.interstitialReady, "interstitial ready");
        WithError(e.interstitialLoadFailed, "interstitial load failed");
        Plain(e.interstitialOpened, "interstitial opened");
        Plain(e.interstitialClicked, "interstitial clicked");
        Plain(e.interstitialShowSucceeded, "interstitial shown");
        WithError(e.interstitialShowFailed, "interstitial show failed");
        Plain(e.interstitialClosed, "interstitial closed");
    }
    // Unsubscribes everything, since a handler left behind would write into a destroyed list when
    // a later test raises an event.
    ~EventLog() {
        for (auto& remove : removers) {
            remove();
        }
    }
    // Hands over the names gathered so far and leaves the log empty, so each check sees only what
    // was raised since the one before.
    Names Take() { return std::exchange(names, {}); }

private:
    void Plain(engine::Event<>& event, std::string name) {
        // The id is kept in a closure that knows its own event, which lets handlers of both event
        // types be removed through one list. The closure refers to the event, so the event must
        // outlive the log.
        const int id = event.Add([this, name] { names.push_back(name); });
        removers.push_back([&event, id] { event.Remove(id); });
    }
    void WithError(engine::Event<const std::string&>& event, std::string name) {
        const int id =
            event.Add([this, name](const std::string& error) { names.push_back(name + ": " + error); });
        removers.push_back([&event, id] { event.Remove(id); });
    }
    Names names;
    std::vector<std::function<void()>> removers;
};

// Fixture that gives the placeholder video a real UI to appear in. The members below are
// initialised in their order of declaration and before the constructor body, so the UI system
// exists by the time the EventSystem object is made.
class AdvertsTest : public testing_support::EngineFixture {
protected:
    AdvertsTest() {
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        // The shipped template is copied into the test's own assets folder, so a test may delete
        // it there without touching the original.
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::create_directories(AssetsDir() / "templates");
        std::filesystem::copy_file(shipped / "templates" / "AdvertVideo.json",
                                   AssetsDir() / "templates" / "AdvertVideo.json");
    }
    ~AdvertsTest() override { Adverts::Install(previous); }

    // Taps the centre of the close button through pointer input instead of calling its handler.
    // The assertion leaves only this helper when the button is missing; the calling test goes on.
    void TapClose() {
        engine::GameObject* close = engine::GameObject::Find("AdvertVideo(Clone)/Close");
        ASSERT_NE(close, nullptr);
        const engine::Vector2 at =
            close->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World().center();
        ui.Input().PointerDown(0, at, engine::ui::PointerKind::Touch);
        ui.Input().PointerUp(0, at, engine::ui::PointerKind::Touch);
        StepFrames(1);
    }

    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1280.0f, 720.0f}}};
    // With null installed, the local placeholder service is the active one, which the first test
    // relies on. The returned pointer is what the destructor puts back.
    Adverts* previous = Adverts::Install(nullptr);
    EventLog events;
};

TEST_F(AdvertsTest, ThePlaceholderVideoRewardsAtItsEndAndOnlyClosesWhenClosedBefore) {
    // The cast to a reference throws if another service is active, so the test cannot go on with
    // the wrong object.
    engine::LocalAdverts& local = dynamic_cast<engine::LocalAdverts&>(Adverts::Active());
    // The service announces what it has loaded on its first frame.
    StepFrames(1);
    EXPECT_EQ(events.Take(), (Names{"available", "interstitial ready"}));
    ASSERT_TRUE(local.IsRewardedVideoAvailable());

    local.ShowRewardedVideo();
    EXPECT_TRUE(events.Take().empty()) << "events come between frames";
    StepFrames(2);
    EXPECT_EQ(events.Take(), (Names{"unavailable", "opened"}));
    ASSERT_TRUE(engine::LocalAdverts::IsShowing());
    EXPECT_FALSE(local.IsRewardedVideoAvailable());
    // A second advert while one plays fails to show.
    local.ShowInterstitial();
    StepFrames(1);
    EXPECT_EQ(events.Take(), (Names{"interstitial show failed: an advert is already on screen"}));

    // The progress bar fills with the seconds played; the reward comes only at the end.
    StepFrames(147);
    auto* fill =
        engine::GameObject::Find("AdvertVideo(Clone)/Frame/Progress/Fill")->GetComponent<engine::ui::Image>();
    // About 150 frames have played here and the bar is half full, so the whole video takes about
    // 300. The tolerance of 0.02 is about six frames, enough for the frames spent opening.
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.02f);
    // In the background the video stands still.
    local.SetPause(true);
    // As many frames as the whole video takes: if the pause were ignored, it would have ended here
    // and raised its reward.
    StepFrames(300);
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.02f);
    local.SetPause(false);
    EXPECT_TRUE(events.Take().empty());
    // Half the video is left, about 150 frames, so 155 pass its end with a few to spare.
    StepFrames(155);
    EXPECT_EQ(events.Take(), (Names{"rewarded", "closed", "available"}));
    EXPECT_FALSE(engine::LocalAdverts::IsShowing());

    local.ShowRewardedVideo();
    // Some 30 of about 300 frames, so the close comes long before the reward is due.
    StepFrames(30);
    TapClose();
    StepFrames(2);
    EXPECT_EQ(events.Take(), (Names{"unavailable", "opened", "closed", "available"}));
    EXPECT_FALSE(engine::LocalAdverts::IsShowing());

    local.ShowInterstitial();
    // The interstitial needs no tap: it opens, runs and closes by itself within these 182 frames.
    StepFrames(2 + 3 * 60);
    EXPECT_EQ(events.Take(), (Names{"interstitial opened", "interstitial shown", "interstitial closed"}));
}

TEST_F(AdvertsTest, APlaceholderThatCannotBeMadeFailsToShowWithAReason) {
    std::filesystem::remove(AssetsDir() / "templates" / "AdvertVideo.json");
    StepFrames(1);
    // Throws away the announcements of the first frame, so only the failure is left to count.
    events.Take();
    Adverts::Active().ShowRewardedVideo();
    StepFrames(1);
    const Names raised = events.Take();
    ASSERT_EQ(raised.size(), 1u);
    // A search backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the rest of the reason free.
    EXPECT_EQ(raised[0].rfind("show failed: ", 0), 0u);
    EXPECT_NE(raised[0].find("AdvertVideo"), std::string::npos);
}

TEST_F(AdvertsTest, TheScriptedServicePlaysItsOutcomesInOrderWithTheRewardOnEitherSideOfTheClose) {
    engine::ScriptedAdverts scripted;
    // Set before the service is installed, so its first announcement leaves out the rewarded
    // video.
    scripted.rewardedReady = false;
    Adverts::Install(&scripted);
    StepFrames(1);
    EXPECT_EQ(events.Take(), (Names{"interstitial ready"}));
    scripted.ShowRewardedVideo();
    // Becoming ready after the request does not rescue it: the failure is settled at the call, and
    // both events then arrive in the order of the calls.
    scripted.SetRewardedReady(true);
    StepFrames(1);
    EXPECT_EQ(events.Take(), (Names{"show failed: no fill", "available"}));

    scripted.outcomes = {AdvertOutcome::Watched, AdvertOutcome::ClosedEarly, AdvertOutcome::Failed};
    for (int i = 0; i < 3; ++i) {
        scripted.ShowRewardedVideo();
    }
    // Changed while the events of three adverts are still waiting, yet it affects only the fourth.
    // That one finds the list of outcomes used up and plays as watched, with its reward after the
    // close.
    scripted.rewardAfterClose = true;
    scripted.ShowRewardedVideo();
    StepFrames(1);
    EXPECT_EQ(events.Take(), (Names{"opened", "rewarded", "closed", "opened", "closed",
                                    "show failed: no fill", "opened", "closed", "rewarded"}));
    // Five videos were asked for and three opened, so this count is not the number of videos that
    // played.
    EXPECT_EQ(scripted.rewardedShown, 4);

    // Interstitials draw on the same list of outcomes: the first takes the failure, the second
    // finds the list empty and plays, and the third fails because nothing is ready.
    scripted.outcomes = {AdvertOutcome::Failed};
    scripted.ShowInterstitial();
    scripted.ShowInterstitial();
    scripted.SetInterstitialReady(false);
    scripted.ShowInterstitial();
    StepFrames(1);
    EXPECT_EQ(events.Take(),
              (Names{"interstitial show failed: no fill", "interstitial opened", "interstitial shown",
                     "interstitial closed", "interstitial load failed: no fill",
                     "interstitial show failed: no fill"}));
    EXPECT_EQ(scripted.interstitialsShown, 2);
}

TEST_F(AdvertsTest, EventsDueWhenTheirEngineIsGoneAreDropped) {
    engine::ScriptedAdverts scripted;
    Adverts::Install(&scripted);
    StepFrames(1);
    events.Take();
    // Its events are still waiting for a frame when the engine is replaced on the next line.
    scripted.ShowInterstitial();
    RestartEngine();
    // Called for its effect on the new engine; the result is not needed, because the log's
    // subscriptions carry over the restart.
    Adverts::Events();
    StepFrames(2);
    // The new engine hears the service announce itself again, and nothing of the old one's advert.
    EXPECT_EQ(events.Take(), (Names{"available", "interstitial ready"}));
}

} // namespace
