#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <memory>
#include <string>

namespace engine {

// A sound source on a game object. Authored fields:
//   clip          the sound's resource name (AudioClipCache); empty for none
//   volume, pitch, loop, mute, playOnAwake, spatialBlend, minDistance, maxDistance, rolloffMode
//   ("Logarithmic" or "Linear"), ignoreListenerVolume, ignoreListenerPause   as on AudioSource
//   output        the mixer group it plays into, "Mixer/Group" (or "Mixer" for its Master); empty for none
// The fields are plain: they reach the voice when it starts and once a frame (AudioSystem), and the
// source follows its object's world position for 3D sound. playOnAwake plays the clip whenever the
// component becomes enabled; disabling or destroying it stops it, and a disabled or inactive source
// does not play.
class AudioSourceComponent : public Component {
public:
    AudioSourceComponent();
    ~AudioSourceComponent() override;

    AudioClip clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    bool ignoreListenerVolume = false;
    bool ignoreListenerPause = false;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;

    static void Describe(FieldList<AudioSourceComponent>& f);

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const AudioClip& oneShotClip, float volumeScale = 1.0f);
    bool isPlaying() const;
    float time() const;
    void SetTime(float seconds);

    // Pushes the fields and the object's world position to the voice.
    void Sync();
    // Every live source, for the audio system's once-a-frame sync.
    static void SyncAll();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Authored names, resolved when the component wakes.
    std::string clipName;
    std::string outputName;
    AudioSource voice;
};

} // namespace engine
