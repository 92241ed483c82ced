#pragma once

#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Routine.h"
#include "engine/platform/Adverts.h"
#include "game/core/Singleton.h"

#include <array>
#include <functional>
#include <string>

namespace quillory {

// The game's one front to the advertising service. Screens read rewardedVideosReady and ask for a
// rewarded video or an interstitial; the service's events come back to the handlers below, and a
// rewarded video pays by where the player is: fuel in a single-player round, one battery on the
// battery store, the pre-round screen or in the local lobby, the double-reward step on the team
// match's results screen. The game's audio is muted while a rewarded video plays. A round waiting
// for its refuelling video ends when the video cannot be shown or is closed without its reward.
// Lives for the run on the start-up scene's object.
class AdsController : public Singleton<AdsController> {
public:
    using Completed = std::function<void(bool rewarded)>;

    // A rewarded and a closed event of one video may come in either order; a close without the
    // reward counts as unrewarded once the reward has had this long (real seconds) to follow.
    static constexpr float REWARD_AFTER_CLOSE_SECONDS = 1.0f;
    // The team match's results screen, which belongs to the menu and is found by its type's name.
    static constexpr const char* RESULTS_SCREEN = "UiScreenMpAfter";

    // Follows the service's availability events; false until the first.
    bool rewardedVideosReady = false;
    // An advert the game asked for is on screen (set by a shown rewarded video or interstitial).
    bool IsShowingAD = false;
    // The completion callback of the last show request.
    Completed onCompleted;

    // Raised when an advert is shown, when a rewarded video earns its reward and when it ends.
    static inline engine::Event<> OnVideoStarted;
    static inline engine::Event<> OnVideoWatched;
    static inline engine::Event<> OnVideoEnded;
    // The round's side of a video, heard by the single-player round while it is enabled: a paid
    // video revives the car and resumes the round (and pays nothing else while a round listens),
    // a video that will not pay ends the round that waited for it, and a failure of the service's
    // native layer resumes the round.
    static inline engine::Event<> OnRoundRevive;
    static inline engine::Event<> OnRoundVideoLost;
    static inline engine::Event<> OnRoundResume;

    static void Describe(engine::FieldList<AdsController>& f);
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void ShowRewardedAd(bool skippable, Completed completed = nullptr);
    void ShowInterstitialAd(Completed completed = nullptr);
    bool IsRewardedAdsReady();
    void RequestRewardedVideoWithDelay(float delay);
    // An error the service's native layer reported: logged, and a round waiting for a video resumes.
    void OnNativeExceptionReceivedFromSDK(const std::string& message);

    // The service's events.
    void RewardedVideoOnAdAvailable();
    void RewardedVideoOnAdUnavailable();
    void RewardedVideoOnAdOpenedEvent();
    void RewardedVideoOnAdClickedEvent();
    void RewardedVideoOnAdRewardedEvent();
    void RewardedVideoOnAdClosedEvent();
    void RewardedVideoOnAdShowFailedEvent(const std::string& error);
    void InterstitialOnAdReadyEvent();
    void InterstitialOnAdLoadFailed(const std::string& error);
    void InterstitialOnAdOpenedEvent();
    void InterstitialOnAdClickedEvent();
    void InterstitialOnAdShowSucceededEvent();
    void InterstitialOnAdShowFailedEvent(const std::string& error);
    void InterstitialOnAdClosedEvent();

private:
    engine::Routine IE_RequestRewardedVideoWithDelay(float delay);
    engine::Routine IE_WaitForRewardAfterClose(int video);
    void Subscribe();
    void Unsubscribe();
    void Complete(bool rewarded);
    // The rewarded video ended without its reward: a round waiting for it ends.
    void RewardedVideoUnrewarded();
    void PayReward();

    engine::AdvertEvents* subscribedTo = nullptr;
    std::array<int, 14> subscriptions{};
    // The rewarded video last shown has not earned its reward yet, nor been given up on.
    bool awaitingReward = false;
    int videoNumber = 0;
};

} // namespace quillory
