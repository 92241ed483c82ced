/*
 * Plays one clip at a time on a game object and sends the events it passes. Each player joins a
 * shared live list when constructed, and UpdateAll walks that list once per call to advance the
 * enabled ones. Play only sets the clip and rewinds the time; the pose is first written by the
 * next Update, through a binding made on demand and kept for later plays.
 */
#include "engine/animation/Animation.h"

#include "engine/animation/AnimationAssets.h"
#include "engine/animation/detail/AnimationEvents.h"
#include "engine/animation/detail/LiveList.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(Animation);

namespace {

LiveList<Animation>& LivePlayers() {
    static LiveList<Animation> list;
    return list;
}

} // namespace

Animation::Animation() {
    LivePlayers().Add(this);
}

Animation::~Animation() {
    LivePlayers().Remove(this);
}

void Animation::Describe(FieldList<Animation>& f) {
    NameWrapModes(f);
    f.Field("clip", &Animation::clipName)
        .Field("clips", &Animation::clipNames)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field("wrapMode", &Animation::wrapMode)
        .Field("useUnscaledTime", &Animation::useUnscaledTime)
        .Method("Play", static_cast<bool (Animation::*)()>(&Animation::Play))
        .Method("Stop", static_cast<void (Animation::*)()>(&Animation::Stop));
}

void Animation::Awake() {
    for (const std::string& name : clipNames) {
        if (auto c = AnimationAssets::FindClip(name)) {
            AddClip(std::move(c));
        }
    }
    if (!clipName.empty()) {
        // A default clip that is also named in clips comes back from the library as the same
        // pointer, so AddClip doesn't list it twice.
        if (auto c = AnimationAssets::FindClip(clipName)) {
            SetClip(std::move(c));
        }
    }
}

void Animation::OnEnable() {
    if (playAutomatically && defaultClip) {
        Play();
    }
}

void Animation::OnDisable() {
    Stop();
}

void Animation::SetClip(std::shared_ptr<const AnimationClip> value) {
    defaultClip = value;
    AddClip(std::move(value));
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> value) {
    if (value && std::find(clipList.begin(), clipList.end(), value) == clipList.end()) {
        clipList.push_back(std::move(value));
    }
}

std::shared_ptr<const AnimationClip> Animation::GetClip(std::string_view name) const {
    for (const auto& c : clipList) {
        if (c->name == name) {
            return c;
        }
    }
    return nullptr;
}

bool Animation::Start(const std::shared_ptr<const AnimationClip>& target) {
    if (!isActiveAndEnabled()) {
        return false;
    }
    if (playing != target) {
        playing = target;
        playTime = 0.0;
        // Makes the first Update include events placed exactly at the start time; later steps
        // leave their start out, as the step before has already covered it.
        fresh = true;
    }
    return true;
}

bool Animation::Play() {
    return defaultClip && Start(defaultClip);
}

bool Animation::Play(std::string_view name) {
    auto target = GetClip(name);
    if (!target) {
        Log::Warning("Animation '{}': no clip \"{}\"", gameObject ? gameObject->name : std::string(), name);
        return false;
    }
    return Start(target);
}

void Animation::Stop() {
    playing = nullptr;
    playTime = 0.0;
}

void Animation::Stop(std::string_view name) {
    if (playing && playing->name == name) {
        Stop();
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    return playing && playing->name == name;
}

const ClipBinding& Animation::BindingFor(const std::shared_ptr<const AnimationClip>& target) {
    for (const auto& b : bindings) {
        if (b->clipPtr() == target) {
            return *b;
        }
    }
    // Each binding has its own allocation, so a returned reference stays valid when the vector
    // grows.
    bindings.push_back(std::make_unique<ClipBinding>(target, *gameObject));
    return *bindings.back();
}

void Animation::Update(float deltaTime) {
    if (!playing || !gameObject) {
        return;
    }
    // Held for the whole step: an event may stop this player or start another clip.
    std::shared_ptr<const AnimationClip> current = playing;
    const WrapMode mode = wrapMode == WrapMode::Default ? current->wrapMode : wrapMode;
    const double prev = playTime;
    const bool includeFrom = fresh;
    fresh = false;
    const double length = current->length;
    playTime += std::max(0.0f, deltaTime);
    const bool once = !AnimationClip::IsLooping(mode) && mode != WrapMode::ClampForever;
    const bool ended = once && playTime >= length;
    // Ends exactly on the last frame: with a length of 1.0, a time of 0.95 and a step of 0.1, the
    // time reaches 1.05 and is set back to 1.0.
    if (ended) {
        playTime = length;
    }
    // playTime itself keeps growing in looping modes. WrapTime maps it into the clip for the pose,
    // while CollectEvents takes the unwrapped span.
    BindingFor(current).Apply(current->WrapTime(playTime, mode));
    std::vector<const AnimationEvent*> events;
    current->CollectEvents(prev, playTime, includeFrom, mode, events);
    if (ended) {
        // Stopped before the events go out, so a handler may play the same clip again from the
        // start. Stopping afterwards would cancel whatever the handler had started.
        Stop();
    }
    if (!events.empty()) {
        SendAnimationEvents(*this, events);
    }
}

void Animation::UpdateAll(float deltaTime, float unscaledDeltaTime) {
    LivePlayers().ForEach([&](Animation* a) {
        if (a->gameObject && a->isActiveAndEnabled()) {
            a->Update(a->useUnscaledTime ? unscaledDeltaTime : deltaTime);
        }
    });
}

} // namespace engine
