#include "game/online/AdsController.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/car/CarCamera.h"
#include "game/menu/UiManagerMenu.h"
#include "game/round/GameController.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/game/CarRevive.h"

namespace quillory {

ENGINE_COMPONENT(AdsController);

namespace {

// The running single-player round, when one is loaded and no menu is.
GameController* SinglePlayerRound() {
    GameController* round = GameController::Instance();
    if (!round || round->IsMultiplayer() || UiManagerMenu::Instance()) {
        return nullptr;
    }
    return round;
}

} // namespace

void AdsController::Describe(engine::FieldList<AdsController>& f) {
    f.Method("OnRewardedVideoRewarded", &AdsController::OnRewardedVideoRewarded)
        .Method("OnRewardedVideoFailedToShow", &AdsController::OnRewardedVideoFailedToShow)
        .Method("OnRewardedVideoClosed", &AdsController::OnRewardedVideoClosed);
}

void AdsController::Awake() {
    instance = this;
}

void AdsController::Update() {
    rewardedVideosReady = engine::Adverts::Active().IsRewardedReady();
}

void AdsController::ShowInterstitialAd(Completed onCompleted) {
    engine::Adverts& service = engine::Adverts::Active();
    if (isAdShowing || !service.IsInterstitialReady()) {
        return;
    }
    isAdShowing = true;
    engine::Ref<AdsController> self(this);
    service.ShowInterstitial([self, onCompleted](engine::AdvertOutcome outcome, const std::string& error) {
        AdsController* ads = self.Get();
        if (ads) {
            ads->isAdShowing = false;
            if (outcome == engine::AdvertOutcome::Failed) {
                ads->OnAdError(error);
            }
        }
        if (onCompleted) {
            onCompleted(outcome == engine::AdvertOutcome::Rewarded ||
                        outcome == engine::AdvertOutcome::ClosedEarly);
        }
    });
}

void AdsController::ShowRewardedAd(bool skippable, Completed onCompleted) {
    engine::Adverts& service = engine::Adverts::Active();
    if (isAdShowing || !service.IsRewardedReady()) {
        // Nothing is shown, so nothing pays; a round waiting for this video must not stay paused.
        FinishRewarded(engine::AdvertOutcome::NotReady, {}, onCompleted);
        return;
    }
    isAdShowing = true;
    mutedVolume = engine::AudioListener::volume;
    engine::AudioListener::volume = 0.0f;
    engine::Ref<AdsController> self(this);
    service.ShowRewarded(skippable,
                         [self, onCompleted](engine::AdvertOutcome outcome, const std::string& error) {
                             if (AdsController* ads = self.Get()) {
                                 ads->FinishRewarded(outcome, error, onCompleted);
                             } else {
                                 engine::AudioListener::volume = 1.0f;
                             }
                         });
}

void AdsController::FinishRewarded(engine::AdvertOutcome outcome, const std::string& error,
                                   const Completed& onCompleted) {
    switch (outcome) {
    case engine::AdvertOutcome::Rewarded:
        Unmute();
        OnRewardedVideoRewarded();
        break;
    case engine::AdvertOutcome::ClosedEarly:
        OnRewardedVideoClosed();
        break;
    case engine::AdvertOutcome::Failed:
        OnAdError(error);
        OnRewardedVideoFailedToShow();
        break;
    case engine::AdvertOutcome::NotReady:
        OnRewardedVideoFailedToShow();
        break;
    }
    if (onCompleted) {
        onCompleted(outcome == engine::AdvertOutcome::Rewarded);
    }
}

void AdsController::Unmute() {
    if (isAdShowing) {
        engine::AudioListener::volume = mutedVolume;
    }
    isAdShowing = false;
}

void AdsController::OnRewardedVideoRewarded() {
    Unmute();
    if (GameController* round = SinglePlayerRound()) {
        CarRevive::Revive(round->CarScript(), CarRevive::FuelAmount(), false);
        round->ResumeGame();
        // The view eases back out from the last-save close-up.
        if (engine::Camera* camera = engine::Camera::main()) {
            if (CarCamera* follow = camera->GetComponent<CarCamera>()) {
                follow->SetZoom(1);
            }
        }
        return;
    }
    GameSettings* hub = GameSettings::Instance();
    UiLoader* loader = UiLoader::Instance();
    UiManagerMenu* menu = UiManagerMenu::Instance();
    const bool menuPays =
        menu && (menu->CurrentScreen == Screens::StoreBattery || menu->CurrentScreen == Screens::Lobby);
    const bool lobbyPays = loader && loader->sceneLoaded == SceneType::MpLobby;
    if (hub && (menuPays || lobbyPays)) {
        hub->AddBattery(1, false);
        hub->SaveAll();
    }
}

void AdsController::OnRewardedVideoFailedToShow() {
    Unmute();
    if (GameController* round = SinglePlayerRound()) {
        round->SetGameOver(false);
    }
}

void AdsController::OnRewardedVideoClosed() {
    Unmute();
    // Closed before its reward: a round waiting for the video ends as if it had failed to show.
    if (GameController* round = SinglePlayerRound()) {
        round->SetGameOver(false);
    }
}

void AdsController::OnAdError(const std::string& error) {
    engine::Log::Error("{}", error.empty() ? std::string("advertising service error") : error);
}

} // namespace quillory
