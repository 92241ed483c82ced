#include "engine/platform/Adverts.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace engine {

ENGINE_COMPONENT(AdvertVideoPlayer);

namespace {

struct Pending {
    uint64_t generation = 0;
    std::function<void()> finish;
};

struct State {
    std::vector<Pending> pending;
    bool hooked = false;
    uint64_t hookGeneration = 0;
    Adverts* installed = nullptr;
    Ref<AdvertVideoPlayer> showing;
};

State& Shared() {
    static State state;
    return state;
}

} // namespace

Adverts& Adverts::Active() {
    static LocalAdverts local;
    Adverts* installed = Shared().installed;
    return installed ? *installed : local;
}

Adverts* Adverts::Install(Adverts* service) {
    return std::exchange(Shared().installed, service);
}

void Adverts::Deliver(Done done, AdvertOutcome outcome, std::string error) {
    State& state = Shared();
    const uint64_t generation = Engine::Generation();
    if (Engine* engine = Engine::Current(); engine && (!state.hooked || state.hookGeneration != generation)) {
        engine->AddHook(EnginePhase::Input, [] { Adverts::FinishPending(); });
        state.hooked = true;
        state.hookGeneration = generation;
    }
    state.pending.push_back({generation, [done = std::move(done), outcome, error = std::move(error)] {
                                 if (done) {
                                     done(outcome, error);
                                 }
                             }});
}

size_t Adverts::PendingCount() {
    return Shared().pending.size();
}

void Adverts::FinishPending() {
    State& state = Shared();
    std::vector<Pending> due;
    due.swap(state.pending);
    const uint64_t generation = Engine::Generation();
    for (Pending& request : due) {
        if (request.generation == generation) {
            request.finish();
        }
    }
}

// --- the local placeholder ---

bool LocalAdverts::IsShowing() {
    return Shared().showing.Get() != nullptr;
}

void LocalAdverts::ShowInterstitial(Done done) {
    Play(INTERSTITIAL_SECONDS, std::move(done));
}

void LocalAdverts::ShowRewarded(bool skippable, Done done) {
    (void)skippable;
    Play(REWARDED_SECONDS, std::move(done));
}

void LocalAdverts::Play(float seconds, Done done) {
    if (IsShowing()) {
        Deliver(std::move(done), AdvertOutcome::Failed, "an advert is already on screen");
        return;
    }
    GameObject* video = Object::Instantiate(VIDEO_TEMPLATE);
    AdvertVideoPlayer* player = video ? video->GetComponent<AdvertVideoPlayer>() : nullptr;
    if (!player) {
        if (video) {
            Object::Destroy(video);
        }
        Deliver(std::move(done), AdvertOutcome::Failed,
                std::string("the placeholder template ") + VIDEO_TEMPLATE + " could not be made");
        return;
    }
    player->length = seconds;
    player->done = std::move(done);
    Shared().showing = player;
}

// --- the scripted fake ---

void ScriptedAdverts::ShowInterstitial(Done done) {
    if (interstitialReady) {
        ++interstitialsShown;
    }
    Finish(interstitialReady, std::move(done));
}

void ScriptedAdverts::ShowRewarded(bool skippable, Done done) {
    (void)skippable;
    if (rewardedReady) {
        ++rewardedShown;
    }
    Finish(rewardedReady, std::move(done));
}

void ScriptedAdverts::Finish(bool ready, Done done) {
    if (!ready) {
        Deliver(std::move(done), AdvertOutcome::NotReady);
        return;
    }
    AdvertOutcome outcome = fallback;
    if (!outcomes.empty()) {
        outcome = outcomes.front();
        outcomes.pop_front();
    }
    Deliver(std::move(done), outcome, outcome == AdvertOutcome::Failed ? failureText : std::string());
}

// --- the placeholder's player ---

void AdvertVideoPlayer::Describe(FieldList<AdvertVideoPlayer>& f) {
    f.Field("length", &AdvertVideoPlayer::length).Method("ExecuteClose", &AdvertVideoPlayer::ExecuteClose);
}

void AdvertVideoPlayer::Update() {
    if (ended) {
        return;
    }
    elapsed += Time::unscaledDeltaTime;
    const float progress = length > 0.0f ? std::clamp(elapsed / length, 0.0f, 1.0f) : 1.0f;
    if (Transform* bar = transform->Find("Frame/Progress/Fill")) {
        if (auto* fill = bar->gameObject->GetComponent<ui::Image>()) {
            fill->fillAmount = progress;
        }
    }
    if (Transform* seconds = transform->Find("Frame/Seconds")) {
        if (auto* text = seconds->gameObject->GetComponent<ui::Text>()) {
            text->text = std::to_string(static_cast<int>(std::ceil(std::max(0.0f, length - elapsed))));
        }
    }
    if (progress >= 1.0f) {
        End(AdvertOutcome::Rewarded);
    }
}

void AdvertVideoPlayer::ExecuteClose() {
    End(AdvertOutcome::ClosedEarly);
}

void AdvertVideoPlayer::OnDestroy() {
    // Taken away by a scene load before it ended: it counts as closed.
    if (!ended) {
        ended = true;
        Adverts::Deliver(std::move(done), AdvertOutcome::ClosedEarly);
    }
}

void AdvertVideoPlayer::End(AdvertOutcome outcome) {
    if (ended) {
        return;
    }
    ended = true;
    Adverts::Deliver(std::move(done), outcome);
    Object::Destroy(gameObject);
}

} // namespace engine
