/*
 * Keeps an audio voice in step with the plain fields of a component on a game object. Authored
 * names become a clip and a mixer group on waking; after that the component's fields are the
 * master copy, and Sync copies them one way into the voice. Starting or resuming sound syncs
 * first, and SyncAll repeats the copy for sources that are sounding. A list shared by all
 * instances, kept by constructor and destructor, tells SyncAll whom to visit.
 */
#include "engine/audio/AudioSourceComponent.h"

#include "engine/audio/AudioClipCache.h"
#include "engine/audio/AudioListenerComponent.h"
#include "engine/audio/AudioMixers.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <vector>

namespace engine {

ENGINE_COMPONENT(AudioSourceComponent);

namespace {

// A function-local static is built on first use, so the list exists before the first component
// adds itself, even one constructed during static initialization.
std::vector<AudioSourceComponent*>& LiveSources() {
    static std::vector<AudioSourceComponent*> sources;
    return sources;
}

} // namespace

AudioSourceComponent::AudioSourceComponent() {
    LiveSources().push_back(this);
}

AudioSourceComponent::~AudioSourceComponent() {
    std::erase(LiveSources(), this);
}

void AudioSourceComponent::Describe(FieldList<AudioSourceComponent>& f) {
    f.EnumNames<AudioRolloffMode>(
        {{"Logarithmic", AudioRolloffMode::Logarithmic}, {"Linear", AudioRolloffMode::Linear}});
    // "clip" and "output" bind to the name strings, not to the clip and group objects, which Awake
    // looks up from them.
    f.Field("clip", &AudioSourceComponent::clipName)
        .Field("volume", &AudioSourceComponent::volume)
        .Field("pitch", &AudioSourceComponent::pitch)
        .Field("loop", &AudioSourceComponent::loop)
        .Field("mute", &AudioSourceComponent::mute)
        .Field("playOnAwake", &AudioSourceComponent::playOnAwake)
        .Field("spatialBlend", &AudioSourceComponent::spatialBlend)
        .Field("minDistance", &AudioSourceComponent::minDistance)
        .Field("maxDistance", &AudioSourceComponent::maxDistance)
        .Field("rolloffMode", &AudioSourceComponent::rolloffMode)
        .Field("ignoreListenerVolume", &AudioSourceComponent::ignoreListenerVolume)
        .Field("ignoreListenerPause", &AudioSourceComponent::ignoreListenerPause)
        .Field("output", &AudioSourceComponent::outputName)
        .Method("Play", &AudioSourceComponent::Play)
        .Method("Stop", &AudioSourceComponent::Stop);
}

// An empty name leaves the clip or group as it is, so one assigned from code before waking
// survives.
void AudioSourceComponent::Awake() {
    voice.name = gameObject->name;
    if (!clipName.empty()) {
        clip = AudioClipCache::Get(clipName);
    }
    if (!outputName.empty()) {
        outputAudioMixerGroup = AudioMixers::FindGroup(outputName);
    }
}

void AudioSourceComponent::OnEnable() {
    if (playOnAwake && clip) {
        Play();
    }
}

void AudioSourceComponent::OnDisable() {
    voice.Stop();
}

// Overwrites the voice's settings, so change the component's fields instead. Without a transform
// the voice keeps its last position.
void AudioSourceComponent::Sync() {
    voice.clip = clip;
    voice.volume = volume;
    voice.pitch = pitch;
    voice.loop = loop;
    voice.mute = mute;
    voice.playOnAwake = playOnAwake;
    voice.spatialBlend = spatialBlend;
    voice.minDistance = minDistance;
    voice.maxDistance = maxDistance;
    voice.rolloffMode = rolloffMode;
    voice.ignoreListenerVolume = ignoreListenerVolume;
    voice.ignoreListenerPause = ignoreListenerPause;
    voice.outputAudioMixerGroup = outputAudioMixerGroup;
    if (transform) {
        voice.position = AudioListenerComponent::ToAudioSpace(transform->position());
    }
}

void AudioSourceComponent::SyncAll() {
    // A silent voice has nothing to bring up to date: Play, PlayOneShot and UnPause sync first.
    for (AudioSourceComponent* source : LiveSources()) {
        if (source->voice.HasVoices() && source->gameObject && source->isActiveAndEnabled()) {
            source->Sync();
        }
    }
}

void AudioSourceComponent::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSourceComponent '{}': cannot play while disabled or inactive",
                     gameObject ? gameObject->name : std::string());
        return;
    }
    // SyncAll skips silent voices, so theirs may be stale: with volume lowered from 1 to 0.5 while
    // stopped, this copy is what makes the clip start at 0.5.
    Sync();
    voice.Play();
}

void AudioSourceComponent::Stop() {
    voice.Stop();
}

void AudioSourceComponent::Pause() {
    voice.Pause();
}

void AudioSourceComponent::UnPause() {
    Sync();
    voice.UnPause();
}

void AudioSourceComponent::PlayOneShot(const AudioClip& oneShotClip, float volumeScale) {
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSourceComponent '{}': cannot play while disabled or inactive",
                     gameObject ? gameObject->name : std::string());
        return;
    }
    Sync();
    voice.PlayOneShot(oneShotClip, volumeScale);
}

bool AudioSourceComponent::isPlaying() const {
    return voice.isPlaying();
}

float AudioSourceComponent::time() const {
    return voice.time();
}

void AudioSourceComponent::SetTime(float seconds) {
    // A stopped voice may still hold an earlier clip, so the current one goes in before the seek;
    // the other fields can wait for the next sync.
    voice.clip = clip;
    voice.SetTime(seconds);
}

} // namespace engine
