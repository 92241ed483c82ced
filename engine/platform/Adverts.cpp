/*
 * Carries advert events from a service to game code, one frame phase at a time. Services call
 * Raise, which queues the event in the shared state, and FinishPending delivers the queue from an
 * Input hook after giving a new service its Begin. The local service plays a placeholder video
 * whose player component raises the closing events, while the scripted one raises a whole show's
 * events in one call from prepared outcomes.
 */
#include "engine/platform/Adverts.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace engine {

ENGINE_COMPONENT(AdvertVideoPlayer);

namespace {

struct Pending {
    // The engine generation in which the event was raised; FinishPending drops it if another one
    // is running by then.
    uint64_t generation = 0;
    std::function<void()> raise;
};

struct State {
    AdvertEvents events;
    std::vector<Pending> pending;
    uint64_t hookGeneration = 0;
    bool hooked = false;
    // The service that has announced itself, and in which engine.
    Adverts* begun = nullptr;
    uint64_t begunGeneration = 0;
    // Not owned here. Null means that the local placeholder serves.
    Adverts* installed = nullptr;
    Ref<AdvertVideoPlayer> showing;
    bool paused = false;
};

State& Shared() {
    static State state;
    return state;
}

// Adds the hook once per engine generation, since a new engine does not have the old one's hook.
// With no engine running it does nothing, and the next Queue or Events call tries again.
void EnsureHooked() {
    State& state = Shared();
    const uint64_t generation = Engine::Generation();
    Engine* engine = Engine::Current();
    if (engine && (!state.hooked || state.hookGeneration != generation)) {
        // The service's events arrive with the platform events of the frame.
        engine->AddHook(EnginePhase::Input, [] { Adverts::FinishPending(); });
        state.hooked = true;
        state.hookGeneration = generation;
    }
}

void Queue(std::function<void()> raise) {
    EnsureHooked();
    Shared().pending.push_back({Engine::Generation(), std::move(raise)});
}

} // namespace

Adverts& Adverts::Active() {
    static LocalAdverts local;
    Adverts* installed = Shared().installed;
    return installed ? *installed : local;
}

// Returns the service replaced, so a caller can put it back later. Begin is not called here but by
// the next FinishPending, which notices the change.
Adverts* Adverts::Install(Adverts* service) {
    return std::exchange(Shared().installed, service);
}

AdvertEvents& Adverts::Events() {
    // Asking for the events is enough to get the hook in place, so the service begins even if
    // nothing has been raised yet.
    EnsureHooked();
    return Shared().events;
}

void Adverts::Raise(PlainEvent event) {
    // Handlers are looked up at delivery, so one added after the raise but before the Input phase
    // still hears it.
    Queue([event] { (Shared().events.*event).Invoke(); });
}

void Adverts::Raise(ErrorEvent event, std::string error) {
    Queue([event, error = std::move(error)] { (Shared().events.*event).Invoke(error); });
}

size_t Adverts::PendingCount() {
    return Shared().pending.size();
}

void Adverts::FinishPending() {
    State& state = Shared();
    const uint64_t generation = Engine::Generation();
    Adverts& service = Active();
    // Begin runs once for a newly active service and again in a new engine generation. It comes
    // before the queue is taken, so what it raises goes out in this same call.
    if (state.begun != &service || state.begunGeneration != generation) {
        state.begun = &service;
        state.begunGeneration = generation;
        service.Begin();
    }
    // Events raised by the handlers below wait for the next frame.
    std::vector<Pending> due = std::exchange(state.pending, {});
    for (Pending& event : due) {
        // Events left from an earlier engine are discarded along with due.
        if (event.generation == generation) {
            event.raise();
        }
    }
}

// --- the local placeholder ---

bool LocalAdverts::IsShowing() {
    return Shared().showing.Get() != nullptr;
}

bool LocalAdverts::IsPaused() {
    return Shared().paused;
}

void LocalAdverts::Begin() {
    // A placeholder still on screen blocks another, so rewarded videos are announced as
    // unavailable.
    Raise(IsShowing() ? &AdvertEvents::rewardedVideoUnavailable : &AdvertEvents::rewardedVideoAvailable);
    Raise(&AdvertEvents::interstitialReady);
}

void LocalAdverts::SetPause(bool paused) {
    Shared().paused = paused;
}

void LocalAdverts::ShowRewardedVideo() {
    Play(true);
}

void LocalAdverts::ShowInterstitial() {
    Play(false);
}

void LocalAdverts::Play(bool rewarded) {
    const ErrorEvent failed =
        rewarded ? &AdvertEvents::rewardedVideoShowFailed : &AdvertEvents::interstitialShowFailed;
    // One placeholder at a time, of either kind. The refusal is queued like other events, so the
    // caller hears of it after this call returns.
    if (IsShowing()) {
        Raise(failed, "an advert is already on screen");
        return;
    }
    GameObject* video = Object::Instantiate(VIDEO_TEMPLATE);
    AdvertVideoPlayer* player = video ? video->GetComponent<AdvertVideoPlayer>() : nullptr;
    if (!player) {
        if (video) {
            // The template was made but lacks the player that would end it, so it must not stay on
            // screen.
            Object::Destroy(video);
        }
        Raise(failed, std::string("the placeholder template ") + VIDEO_TEMPLATE + " could not be made");
        return;
    }
    player->length = rewarded ? REWARDED_SECONDS : INTERSTITIAL_SECONDS;
    player->rewarded = rewarded;
    // From here IsShowing refuses further shows. The closing events come later, from the player's
    // End or OnDestroy.
    Shared().showing = player;
    if (rewarded) {
        Raise(&AdvertEvents::rewardedVideoUnavailable);
        Raise(&AdvertEvents::rewardedVideoOpened);
    } else {
        Raise(&AdvertEvents::interstitialOpened);
        // Success is reported as soon as the advert opens, not when it ends.
        Raise(&AdvertEvents::interstitialShowSucceeded);
    }
}

// --- the scripted fake ---

void ScriptedAdverts::Begin() {
    if (rewardedReady) {
        Raise(&AdvertEvents::rewardedVideoAvailable);
    }
    if (interstitialReady) {
        Raise(&AdvertEvents::interstitialReady);
    }
}

void ScriptedAdverts::SetRewardedReady(bool ready) {
    rewardedReady = ready;
    Raise(ready ? &AdvertEvents::rewardedVideoAvailable : &AdvertEvents::rewardedVideoUnavailable);
}

void ScriptedAdverts::SetInterstitialReady(bool ready) {
    interstitialReady = ready;
    if (ready) {
        Raise(&AdvertEvents::interstitialReady);
    } else {
        Raise(&AdvertEvents::interstitialLoadFailed, failureText);
    }
}

// Uses up the prepared outcomes in order, then keeps giving fallback. With Failed and Watched
// prepared, the third call returns fallback.
AdvertOutcome ScriptedAdverts::Next() {
    if (outcomes.empty()) {
        return fallback;
    }
    const AdvertOutcome outcome = outcomes.front();
    outcomes.pop_front();
    return outcome;
}

void ScriptedAdverts::ShowRewardedVideo() {
    // A refusal here neither counts as shown nor uses up an outcome; a Failed outcome below does
    // both.
    if (!rewardedReady) {
        Raise(&AdvertEvents::rewardedVideoShowFailed, failureText);
        return;
    }
    ++rewardedShown;
    const AdvertOutcome outcome = Next();
    if (outcome == AdvertOutcome::Failed) {
        Raise(&AdvertEvents::rewardedVideoShowFailed, failureText);
        return;
    }
    Raise(&AdvertEvents::rewardedVideoOpened);
    const bool reward = outcome == AdvertOutcome::Watched;
    // The reward is raised on one side of the close or the other, so game code can be tried with
    // both orders. Outcomes other than Watched give none.
    if (reward && !rewardAfterClose) {
        Raise(&AdvertEvents::rewardedVideoRewarded);
    }
    Raise(&AdvertEvents::rewardedVideoClosed);
    if (reward && rewardAfterClose) {
        Raise(&AdvertEvents::rewardedVideoRewarded);
    }
}

void ScriptedAdverts::ShowInterstitial() {
    if (!interstitialReady) {
        Raise(&AdvertEvents::interstitialShowFailed, failureText);
        return;
    }
    ++interstitialsShown;
    // Outcomes other than Failed all play the same way here, as an interstitial has no reward.
    if (Next() == AdvertOutcome::Failed) {
        Raise(&AdvertEvents::interstitialShowFailed, failureText);
        return;
    }
    Raise(&AdvertEvents::interstitialOpened);
    Raise(&AdvertEvents::interstitialShowSucceeded);
    Raise(&AdvertEvents::interstitialClosed);
}

// --- the placeholder's player ---

void AdvertVideoPlayer::Describe(FieldList<AdvertVideoPlayer>& f) {
    f.Field("length", &AdvertVideoPlayer::length).Method("ExecuteClose", &AdvertVideoPlayer::ExecuteClose);
}

void AdvertVideoPlayer::Update() {
    if (ended) {
        return;
    }
    if (!LocalAdverts::IsPaused()) {
        // Unscaled time keeps the advert running when game time is slowed or stopped. While
        // paused, the bar and the seconds are still drawn, but nothing is added.
        elapsed += Time::unscaledDeltaTime;
    }
    // A length of zero or less counts as finished, which avoids the division and ends the video on
    // its first update.
    const float progress = length > 0.0f ? std::clamp(elapsed / length, 0.0f, 1.0f) : 1.0f;
    if (Transform* bar = transform->Find("Frame/Progress/Fill")) {
        if (auto* fill = bar->gameObject->GetComponent<ui::Image>()) {
            fill->fillAmount = progress;
        }
    }
    if (Transform* seconds = transform->Find("Frame/Seconds")) {
        if (auto* text = seconds->gameObject->GetComponent<ui::Text>()) {
            // Rounded up, so 0 appears only once the time is over: length 5 with 1.2 elapsed
            // leaves 3.8 and shows 4.
            text->text = std::to_string(static_cast<int>(std::ceil(std::max(0.0f, length - elapsed))));
        }
    }
    if (progress >= 1.0f) {
        End(true);
    }
}

void AdvertVideoPlayer::ExecuteClose() {
    // Closing by hand gives no reward, and does nothing once the video has ended.
    End(false);
}

void AdvertVideoPlayer::OnDestroy() {
    // Taken away by a scene load before it ended: it counts as closed.
    if (!ended) {
        // Raises the same events as closing by hand, without a reward. After End this is skipped,
        // so the close is not reported twice.
        ended = true;
        Adverts::Raise(rewarded ? &AdvertEvents::rewardedVideoClosed : &AdvertEvents::interstitialClosed);
        if (rewarded) {
            Adverts::Raise(&AdvertEvents::rewardedVideoAvailable);
        }
    }
}

void AdvertVideoPlayer::End(bool watched) {
    if (ended) {
        return;
    }
    // Set before Destroy, because OnDestroy checks it.
    ended = true;
    if (rewarded) {
        if (watched) {
            Adverts::Raise(&AdvertEvents::rewardedVideoRewarded);
        }
        Adverts::Raise(&AdvertEvents::rewardedVideoClosed);
        // The next video is loaded at once.
        Adverts::Raise(&AdvertEvents::rewardedVideoAvailable);
    } else {
        Adverts::Raise(&AdvertEvents::interstitialClosed);
    }
    Object::Destroy(gameObject);
}

} // namespace engine
