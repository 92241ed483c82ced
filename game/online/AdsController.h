#pragma once

#include "engine/core/FieldList.h"
#include "engine/platform/Adverts.h"
#include "game/utility/Singleton.h"

#include <functional>
#include <string>

namespace quillory {

// The game's side of the advertising service: shows interstitials and rewarded videos and pays a
// rewarded video by where the player is: fuel in a single-player round, one battery on the
// battery store, the pre-round screen or in a lobby. A rewarded video that ends without its reward
// (closed early, failed or not ready) ends a waiting single-player round, so the round never stays
// paused with nothing on screen.
class AdsController : public Singleton<AdsController> {
public:
    // The fuel a rewarded video gives in a round, before the upgrade bonus.
    static constexpr float VIDEO_FUEL = 30.0f;
    static constexpr float VIDEO_FUEL_BONUS_FACTOR = 0.3f;

    using Completed = std::function<void(bool shown)>;

    // True while the service reports a rewarded video ready (false until its first report).
    bool rewardedVideosReady = false;
    // An advert is on screen.
    bool isAdShowing = false;

    static void Describe(engine::FieldList<AdsController>& f);
    void Awake() override;
    void Update() override;

    void ShowInterstitialAd(Completed onCompleted = nullptr);
    void ShowRewardedAd(bool skippable, Completed onCompleted = nullptr);

    // The service's events.
    void OnRewardedVideoRewarded();
    void OnRewardedVideoFailedToShow();
    void OnRewardedVideoClosed();
    void OnAdError(const std::string& error);

private:
    void FinishRewarded(engine::AdvertOutcome outcome, const std::string& error,
                        const Completed& onCompleted);
    void Unmute();
    float mutedVolume = 1.0f;
};

} // namespace quillory
