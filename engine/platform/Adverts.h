#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace engine {

// How one advert ended.
enum class AdvertOutcome {
    Rewarded,    // watched to its end (for a rewarded video: the reward is due)
    ClosedEarly, // the player closed it before its end
    Failed,      // it could not be shown
    NotReady,    // none was ready when it was asked for
};

// The advertising service: interstitials and rewarded videos. Showing never blocks; the outcome
// arrives once, on the main thread, on a later frame of the engine current at the request (a
// request still pending when that engine is gone is dropped), with the service's error text for
// a failure.
class Adverts {
public:
    using Done = std::function<void(AdvertOutcome outcome, const std::string& error)>;

    virtual ~Adverts() = default;

    virtual bool IsInterstitialReady() = 0;
    virtual bool IsRewardedReady() = 0;
    // An advert already on screen makes a second request fail.
    virtual void ShowInterstitial(Done done) = 0;
    virtual void ShowRewarded(bool skippable, Done done) = 0;

    // The service requests go to: the installed one, else the local one.
    static Adverts& Active();
    // Installs a service (not owned) and returns the one it replaces; nullptr restores the local one.
    static Adverts* Install(Adverts* service);

    // Hands an outcome to done with the next frame's platform events.
    static void Deliver(Done done, AdvertOutcome outcome, std::string error = {});
    static size_t PendingCount();
    static void FinishPending();
};

// This machine has no advertising service: an advert is a short placeholder "video", the template
// assets/templates/AdvertVideo.json, which the player watches to its end or closes. Adverts are
// always ready; a placeholder that cannot be made fails the request.
class LocalAdverts : public Adverts {
public:
    static constexpr const char* VIDEO_TEMPLATE = "AdvertVideo";
    static constexpr float INTERSTITIAL_SECONDS = 3.0f;
    static constexpr float REWARDED_SECONDS = 5.0f;

    bool IsInterstitialReady() override { return true; }
    bool IsRewardedReady() override { return true; }
    void ShowInterstitial(Done done) override;
    void ShowRewarded(bool skippable, Done done) override;

    // Whether a placeholder is on screen.
    static bool IsShowing();

private:
    void Play(float seconds, Done done);
};

// The scriptable service for tests: readiness by flag and the outcome of each show taken in order
// from outcomes (then fallback). A request while not ready ends NotReady. Counts what was shown.
class ScriptedAdverts : public Adverts {
public:
    bool interstitialReady = true;
    bool rewardedReady = true;
    std::deque<AdvertOutcome> outcomes;
    AdvertOutcome fallback = AdvertOutcome::Rewarded;
    std::string failureText = "no fill";
    int interstitialsShown = 0;
    int rewardedShown = 0;

    bool IsInterstitialReady() override { return interstitialReady; }
    bool IsRewardedReady() override { return rewardedReady; }
    void ShowInterstitial(Done done) override;
    void ShowRewarded(bool skippable, Done done) override;

private:
    void Finish(bool ready, Done done);
};

// Drives the placeholder video: its progress fill and its countdown, and its close button
// ("ExecuteClose" on the template's root). It ends once, as watched or closed.
class AdvertVideoPlayer : public Component {
public:
    float length = LocalAdverts::REWARDED_SECONDS;
    float elapsed = 0.0f;
    Adverts::Done done;

    static void Describe(FieldList<AdvertVideoPlayer>& f);
    void Update() override;
    void OnDestroy() override;
    void ExecuteClose();

private:
    void End(AdvertOutcome outcome);
    bool ended = false;
};

} // namespace engine
