#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace engine {

// What the advertising service tells the game. Every event is raised on the main thread between
// frames (with the platform events of a later frame than the one that caused it). A rewarded video
// that was watched to its end raises rewarded and closed, in either order; one that failed raises
// only show failed, with the service's error text.
struct AdvertEvents {
    Event<> rewardedVideoAvailable;
    Event<> rewardedVideoUnavailable;
    Event<> rewardedVideoOpened;
    Event<> rewardedVideoClicked;
    Event<> rewardedVideoRewarded;
    Event<> rewardedVideoClosed;
    Event<const std::string&> rewardedVideoShowFailed;
    Event<> interstitialReady;
    Event<const std::string&> interstitialLoadFailed;
    Event<> interstitialOpened;
    Event<> interstitialClicked;
    Event<> interstitialShowSucceeded;
    Event<const std::string&> interstitialShowFailed;
    Event<> interstitialClosed;
};

// The advertising service: rewarded videos and interstitials that it loads by itself. Showing never
// blocks; what happens to the advert comes back as events. Events queued for an engine that is gone
// by their frame are dropped.
class Adverts {
public:
    using PlainEvent = Event<> AdvertEvents::*;
    using ErrorEvent = Event<const std::string&> AdvertEvents::*;

    virtual ~Adverts() = default;

    virtual bool IsRewardedVideoAvailable() = 0;
    virtual bool IsInterstitialReady() = 0;
    // A request while nothing is available, or while an advert is on screen, fails to show.
    virtual void ShowRewardedVideo() = 0;
    virtual void ShowInterstitial() = 0;
    // The application went to the background (true) or came back (false).
    virtual void SetPause(bool paused) = 0;

    // The service requests go to: the installed one, else the local one.
    static Adverts& Active();
    // Installs a service (not owned) and returns the one it replaces; nullptr restores the local one.
    static Adverts* Install(Adverts* service);

    // The events of whichever service is active. Using them starts the active service in the current
    // engine: on the next frame it announces what it has loaded.
    static AdvertEvents& Events();

    // Queues an event for the next frame.
    static void Raise(PlainEvent event);
    static void Raise(ErrorEvent event, std::string error);
    static size_t PendingCount();
    // Raises every queued event now (the frame hook calls it).
    static void FinishPending();

protected:
    // Once per engine, on the service's first frame there: announce the adverts it holds.
    virtual void Begin() {}
};

// This machine has no advertising service: an advert is a short placeholder "video", the template
// assets/templates/AdvertVideo.json, which the player watches to its end or closes. Adverts are
// loaded at once, and a rewarded video is unavailable only while one plays. A placeholder that
// cannot be made fails to show.
class LocalAdverts : public Adverts {
public:
    static constexpr const char* VIDEO_TEMPLATE = "AdvertVideo";
    static constexpr float INTERSTITIAL_SECONDS = 3.0f;
    static constexpr float REWARDED_SECONDS = 5.0f;

    bool IsRewardedVideoAvailable() override { return !IsShowing(); }
    bool IsInterstitialReady() override { return true; }
    void ShowRewardedVideo() override;
    void ShowInterstitial() override;
    // The placeholder stands still while the application is in the background.
    void SetPause(bool paused) override;

    // Whether a placeholder is on screen.
    static bool IsShowing();
    static bool IsPaused();

protected:
    void Begin() override;

private:
    void Play(bool rewarded);
};

// How a scripted advert ends.
enum class AdvertOutcome {
    Watched,     // to its end: a rewarded video earns its reward
    ClosedEarly, // closed before its end
    Failed,      // could not be shown
};

// The scriptable service for tests. Readiness is by flag (the setters also raise the matching
// event); each shown advert ends with the next of outcomes (then fallback), its events queued for
// the next frame. Counts what was shown and keeps the pause states it was given.
class ScriptedAdverts : public Adverts {
public:
    bool interstitialReady = true;
    bool rewardedReady = true;
    std::deque<AdvertOutcome> outcomes;
    AdvertOutcome fallback = AdvertOutcome::Watched;
    // A watched rewarded video raises closed before rewarded.
    bool rewardAfterClose = false;
    std::string failureText = "no fill";
    int interstitialsShown = 0;
    int rewardedShown = 0;
    std::vector<bool> pauses;

    bool IsRewardedVideoAvailable() override { return rewardedReady; }
    bool IsInterstitialReady() override { return interstitialReady; }
    void ShowRewardedVideo() override;
    void ShowInterstitial() override;
    void SetPause(bool paused) override { pauses.push_back(paused); }

    void SetRewardedReady(bool ready);
    void SetInterstitialReady(bool ready);

protected:
    // Announces the flags' readiness.
    void Begin() override;

private:
    AdvertOutcome Next();
};

// Drives the placeholder video: its progress fill and its countdown, and its close button
// ("ExecuteClose" on the template's root). It ends once, as watched or closed.
class AdvertVideoPlayer : public Component {
public:
    float length = LocalAdverts::REWARDED_SECONDS;
    float elapsed = 0.0f;
    bool rewarded = true;

    static void Describe(FieldList<AdvertVideoPlayer>& f);
    void Update() override;
    void OnDestroy() override;
    void ExecuteClose();

private:
    void End(bool watched);
    bool ended = false;
};

} // namespace engine
