/*
 * Puts adverts on screen for the rest of the game and turns the service's events into flags, audio
 * muting, static events and one pending callback. A show request stores its callback, then is
 * either refused at once or sets IsShowingAD and hands over to the service, whose outcome arrives
 * later through the handlers that Subscribe attaches. For a rewarded video, awaitingReward and
 * videoNumber settle whether the reward or the close came first. Complete hands the result to the
 * callback, and PayReward picks the payout from the round's listeners, the scene and the menu
 * screen.
 */
#include "game/online/AdsController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/platform/Adverts.h"
#include "game/audio/MusicManager.h"
#include "game/core/IMenuGui.h"
#include "game/core/ISceneLoader.h"
#include "game/settings/GameSettings.h"

#include <utility>

namespace quillory {

ENGINE_COMPONENT(AdsController);

namespace {

// Every scene but Menu counts as outside it, MpLobby included, so OnRoundVideoLost can be raised
// there too. It matters only where something listens.
bool InMenu() {
    return SceneLoaderManager::LoadedScene() == SceneType::Menu;
}

Screens MenuScreen() {
    IMenuGui* menu = MenuGuiManager::Menu();
    return menu ? menu->GetCurrentScreen() : Screens::None;
}

// The results screen is one of the team-play screens a menu may not hold; it answers by name.
void TellResultsScreen(std::string_view method) {
    // Looks through the components by registered type name and stops at the first match. With no
    // results screen present the message goes nowhere.
    for (engine::Component* component : engine::Object::FindObjectsOfType<engine::Component>()) {
        const engine::ComponentType* type = engine::ComponentRegistry::Find(*component);
        if (type && type->name == AdsController::RESULTS_SCREEN) {
            component->SendMessage(method);
            return;
        }
    }
}

void Mute() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->MuteListener();
    }
}

void Unmute() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->UnmuteListener();
    }
}

} // namespace

void AdsController::Describe(engine::FieldList<AdsController>& f) {
    // The string is the name the method is listed under, separate from its C++ name, so a rename
    // has to consider both.
    f.Method("OnNativeExceptionReceivedFromSDK", &AdsController::OnNativeExceptionReceivedFromSDK);
}

void AdsController::Awake() {
    instance = this;
}

void AdsController::Start() {
    engine::Object::DontDestroyOnLoad(gameObject);
    Subscribe();
}

void AdsController::OnDestroy() {
    Unsubscribe();
}

void AdsController::Subscribe() {
    // subscribedTo doubles as the "already subscribed" mark, so a second call adds no duplicate
    // handlers.
    if (subscribedTo) {
        return;
    }
    engine::AdvertEvents& events = engine::Adverts::Events();
    subscribedTo = &events;
    // The handlers hold a reference that is resolved when the event fires, not a bare this; if it
    // resolves to null the event is dropped.
    engine::Ref<AdsController> self(this);
    auto plain = [self](void (AdsController::*handler)()) {
        return [self, handler] {
            if (AdsController* ads = self.Get()) {
                (ads->*handler)();
            }
        };
    };
    auto withError = [self](void (AdsController::*handler)(const std::string&)) {
        return [self, handler](const std::string& error) {
            if (AdsController* ads = self.Get()) {
                (ads->*handler)(error);
            }
        };
    };
    // Braced initialisers run in order, so slot 0 holds the id from rewardedVideoAvailable and
    // slot 13 the one from interstitialClosed. Unsubscribe walks the slots in this same order; a
    // new event needs a line in both places and a larger array.
    subscriptions = {
        events.rewardedVideoAvailable.Add(plain(&AdsController::RewardedVideoOnAdAvailable)),
        events.rewardedVideoUnavailable.Add(plain(&AdsController::RewardedVideoOnAdUnavailable)),
        events.rewardedVideoOpened.Add(plain(&AdsController::RewardedVideoOnAdOpenedEvent)),
        events.rewardedVideoClicked.Add(plain(&AdsController::RewardedVideoOnAdClickedEvent)),
        events.rewardedVideoRewarded.Add(plain(&AdsController::RewardedVideoOnAdRewardedEvent)),
        events.rewardedVideoClosed.Add(plain(&AdsController::RewardedVideoOnAdClosedEvent)),
        events.rewardedVideoShowFailed.Add(withError(&AdsController::RewardedVideoOnAdShowFailedEvent)),
        events.interstitialReady.Add(plain(&AdsController::InterstitialOnAdReadyEvent)),
        events.interstitialLoadFailed.Add(withError(&AdsController::InterstitialOnAdLoadFailed)),
        events.interstitialOpened.Add(plain(&AdsController::InterstitialOnAdOpenedEvent)),
        events.interstitialClicked.Add(plain(&AdsController::InterstitialOnAdClickedEvent)),
        events.interstitialShowSucceeded.Add(plain(&AdsController::InterstitialOnAdShowSucceededEvent)),
        events.interstitialShowFailed.Add(withError(&AdsController::InterstitialOnAdShowFailedEvent)),
        events.interstitialClosed.Add(plain(&AdsController::InterstitialOnAdClosedEvent)),
    };
}

void AdsController::Unsubscribe() {
    if (!subscribedTo) {
        return;
    }
    // Not through Events(), which would start the service in an engine that may be shutting down.
    engine::AdvertEvents& events = *std::exchange(subscribedTo, nullptr);
    // Each id must go back to the event that issued it, so these lines keep the order of the list
    // in Subscribe.
    size_t i = 0;
    events.rewardedVideoAvailable.Remove(subscriptions[i++]);
    events.rewardedVideoUnavailable.Remove(subscriptions[i++]);
    events.rewardedVideoOpened.Remove(subscriptions[i++]);
    events.rewardedVideoClicked.Remove(subscriptions[i++]);
    events.rewardedVideoRewarded.Remove(subscriptions[i++]);
    events.rewardedVideoClosed.Remove(subscriptions[i++]);
    events.rewardedVideoShowFailed.Remove(subscriptions[i++]);
    events.interstitialReady.Remove(subscriptions[i++]);
    events.interstitialLoadFailed.Remove(subscriptions[i++]);
    events.interstitialOpened.Remove(subscriptions[i++]);
    events.interstitialClicked.Remove(subscriptions[i++]);
    events.interstitialShowSucceeded.Remove(subscriptions[i++]);
    events.interstitialShowFailed.Remove(subscriptions[i++]);
    events.interstitialClosed.Remove(subscriptions[i++]);
}

void AdsController::OnApplicationPause(bool paused) {
    engine::Adverts::Active().SetPause(paused);
}

void AdsController::Complete(bool rewarded) {
    // The member is emptied before the call, so a callback may start another request without its
    // new callback being wiped. A second Complete for the same request finds nothing and does
    // nothing.
    if (Completed done = std::exchange(onCompleted, nullptr)) {
        done(rewarded);
    }
}

void AdsController::ShowRewardedAd(bool skippable, Completed completed) {
    (void)skippable;
    // Stored before the checks because the refusals below also answer through Complete.
    onCompleted = std::move(completed);
    engine::Adverts& service = engine::Adverts::Active();
    if (IsShowingAD) {
        // The advert on screen ends through its own events.
        Complete(false);
        return;
    }
    // A refusal here raises OnVideoEnded with no OnVideoStarted before it, so listeners must
    // accept an end without a start.
    if (!service.IsRewardedVideoAvailable()) {
        OnVideoEnded.Invoke();
        Complete(false);
        // A round that stopped for this video must not stay stopped with nothing on screen.
        if (!InMenu()) {
            OnRoundVideoLost.Invoke();
        }
        return;
    }
    // All state is set before the service is called, so a handler that runs during
    // ShowRewardedVideo already sees it. The raised videoNumber also makes a wait left over from
    // an earlier video stale.
    IsShowingAD = true;
    awaitingReward = true;
    ++videoNumber;
    Mute();
    OnVideoStarted.Invoke();
    service.ShowRewardedVideo();
}

void AdsController::ShowInterstitialAd(Completed completed) {
    onCompleted = std::move(completed);
    engine::Adverts& service = engine::Adverts::Active();
    // Unlike a refused rewarded video, a refused interstitial raises no events; only the callback
    // hears of it.
    if (IsShowingAD || !service.IsInterstitialReady()) {
        Complete(false);
        return;
    }
    // The flag (not the audio) follows the interstitial too, so what waits for an advert waits for it.
    IsShowingAD = true;
    OnVideoStarted.Invoke();
    service.ShowInterstitial();
}

bool AdsController::IsRewardedAdsReady() {
    // Asks the service at this moment, while rewardedVideosReady is only as fresh as the last
    // availability event.
    return engine::Adverts::Active().IsRewardedVideoAvailable();
}

void AdsController::RequestRewardedVideoWithDelay(float delay) {
    StartCoroutine(IE_RequestRewardedVideoWithDelay(delay));
}

engine::Routine AdsController::IE_RequestRewardedVideoWithDelay(float delay) {
    co_await engine::WaitForSeconds(delay);
    // No callback is passed, so the outcome shows only through the static events and the payout.
    ShowRewardedAd(false);
}

void AdsController::OnNativeExceptionReceivedFromSDK(const std::string& message) {
    engine::Log::Error("{}", message);
    OnRoundResume.Invoke();
}

// --- the service's events ---

void AdsController::RewardedVideoOnAdAvailable() {
    rewardedVideosReady = true;
}

void AdsController::RewardedVideoOnAdUnavailable() {
    rewardedVideosReady = false;
}

void AdsController::RewardedVideoOnAdOpenedEvent() {}

void AdsController::RewardedVideoOnAdClickedEvent() {}

void AdsController::RewardedVideoOnAdRewardedEvent() {
    // Cleared first, so neither a close that follows nor a wait already running treats the video
    // as unrewarded. The payout comes before Complete, so the callback runs with the reward
    // already handed over. IsShowingAD is left for the closed event.
    awaitingReward = false;
    OnVideoWatched.Invoke();
    PayReward();
    Complete(true);
}

void AdsController::RewardedVideoOnAdClosedEvent() {
    // Cleared before OnVideoEnded, so its listeners no longer see an advert on screen.
    IsShowingAD = false;
    Unmute();
    OnVideoEnded.Invoke();
    // Still true when the close came before the reward, so the decision is put off instead of
    // failing the request now.
    if (awaitingReward) {
        StartCoroutine(IE_WaitForRewardAfterClose(videoNumber));
    }
}

engine::Routine AdsController::IE_WaitForRewardAfterClose(int video) {
    co_await engine::WaitForSecondsRealtime(REWARD_AFTER_CLOSE_SECONDS);
    // Both checks are needed. If video 3 closes and video 4 is shown within the second, 3 no
    // longer equals 4 and this wait leaves video 4 alone; if the reward came meanwhile,
    // awaitingReward is already false.
    if (video == videoNumber && awaitingReward) {
        awaitingReward = false;
        RewardedVideoUnrewarded();
    }
}

void AdsController::RewardedVideoUnrewarded() {
    Complete(false);
    // Closed before its reward: the refuel the round waited for will not come.
    if (!InMenu()) {
        OnRoundVideoLost.Invoke();
    }
}

void AdsController::RewardedVideoOnAdShowFailedEvent(const std::string& error) {
    engine::Log::Error("{}", error.empty() ? std::string("the rewarded video failed to show") : error);
    Unmute();
    IsShowingAD = false;
    // Stops a pending wait from reporting the same video a second time.
    awaitingReward = false;
    OnVideoEnded.Invoke();
    Complete(false);
    if (InMenu()) {
        // Only the results screen is told by message; other menu screens learn of the failure from
        // OnVideoEnded or their callback.
        if (MenuScreen() == Screens::MpAfter) {
            TellResultsScreen("VideoFailed");
        }
    } else {
        OnRoundVideoLost.Invoke();
    }
}

void AdsController::PayReward() {
    // A running round takes the reward itself (one that already ended takes nothing).
    if (!OnRoundRevive.Empty()) {
        OnRoundRevive.Invoke();
        return;
    }
    const SceneType scene = SceneLoaderManager::LoadedScene();
    // A battery is due in the local lobby scene, or in the menu on the StoreBattery or Lobby
    // screen. MpAfter gets "DoubleReward" instead, and other places pay nothing.
    bool battery = scene == SceneType::MpLobby;
    if (scene == SceneType::Menu) {
        const Screens screen = MenuScreen();
        battery = screen == Screens::StoreBattery || screen == Screens::Lobby;
        if (screen == Screens::MpAfter) {
            TellResultsScreen("DoubleReward");
        }
    }
    // Without a settings hub no battery is paid. SaveAll follows at once, so the new battery does
    // not depend on a later save.
    if (GameSettings* hub = GameSettings::Instance(); hub && battery) {
        hub->AddBattery(1, false);
        hub->SaveAll();
    }
}

void AdsController::InterstitialOnAdReadyEvent() {}

void AdsController::InterstitialOnAdLoadFailed(const std::string& error) {
    engine::Log::Error("{}", error.empty() ? std::string("the interstitial failed to load") : error);
    IsShowingAD = false;
    Unmute();
}

void AdsController::InterstitialOnAdOpenedEvent() {}

void AdsController::InterstitialOnAdClickedEvent() {}

void AdsController::InterstitialOnAdShowSucceededEvent() {}

void AdsController::InterstitialOnAdShowFailedEvent(const std::string& error) {
    engine::Log::Error("{}", error.empty() ? std::string("the interstitial failed to show") : error);
    IsShowingAD = false;
    Unmute();
    OnVideoEnded.Invoke();
    Complete(false);
}

void AdsController::InterstitialOnAdClosedEvent() {
    IsShowingAD = false;
    Unmute();
    OnVideoEnded.Invoke();
    // An interstitial has no reward, so true here means only that it was shown and closed; a
    // refusal or a failed show gives false.
    Complete(true);
}

} // namespace quillory
