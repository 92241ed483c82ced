#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioVector3.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioStream;

// How a placed source fades with distance: Logarithmic as minDistance / distance, Linear from
// full volume at minDistance down to silence at maxDistance.
enum class AudioRolloffMode { Logarithmic, Linear };

// A voice: plays one clip at a time (Play) plus any number of overlapping one-shots (PlayOneShot),
// each of those on its own OpenAL source from the device's pool. A clip read from a file and longer
// than a few seconds streams from its file (one-shots never do). The fields are plain: they reach
// OpenAL when the source starts and on every AudioDevice::Update that finds them changed, so change
// them freely.
// Neither copied nor moved: the device keeps track of every live source.
class AudioSource {
public:
    AudioSource();
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    std::string name; // shown in the play log; the owning object's name
    AudioClip clip;
    float volume = 1.0f; // 0..1
    float pitch = 1.0f;  // playback speed, 0..10
    bool loop = false;
    bool mute = false;       // silent but still playing, so it keeps its place
    bool playOnAwake = true; // stored for the component that owns the source
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;
    bool ignoreListenerVolume = false;
    bool ignoreListenerPause = false;
    // 0: 2D, centred and unattenuated; 1: fully placed at position. Only mono clips are placed.
    float spatialBlend = 0.0f;
    AudioVector3 position{};
    float minDistance = 1.0f;   // full volume up to here
    float maxDistance = 500.0f; // no quieter beyond here (Logarithmic), silent from here (Linear)
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    // Starts clip from the beginning (or from a time set while stopped).
    void Play();
    // Stops the clip and this source's one-shots.
    void Stop();
    // Holds the clip and this source's one-shots where they are; UnPause carries on.
    void Pause();
    void UnPause();
    // Plays clip once over whatever is playing, at volume times volumeScale, with this source's settings.
    void PlayOneShot(const AudioClip& oneShotClip, float volumeScale = 1.0f);

    // True while the clip plays (one-shots do not count), also while the listener holds it.
    bool isPlaying() const;
    // The clip's play position in seconds.
    float time() const;
    // Seeks while playing or paused; when stopped, the next Play starts there.
    void SetTime(float seconds);

    // The clip's voice is started or one-shots of this source sound: only then do the fields
    // matter to OpenAL.
    bool HasVoices() const { return started || oneShotCount > 0; }

private:
    friend class AudioBackend;

    // What one OpenAL source is told, worked out from the fields and the listener.
    struct VoiceParams {
        float gain = 1.0f;
        float pitch = 1.0f;
        bool relative = true;
        AudioVector3 at{};
        float minDistance = 1.0f;
        float maxDistance = 500.0f;
        float rolloff = 1.0f;

        bool operator==(const VoiceParams&) const = default;
    };
    // Sets the voice's fields; with onVoice (what the voice holds now), only those that differ.
    static void ApplyParams(unsigned int id, const VoiceParams& params, float volumeScale,
                            const VoiceParams* onVoice = nullptr);
    VoiceParams Params() const;
    bool Halted() const;
    int64_t PlayingFrames() const;
    // Pushes the fields to OpenAL and follows pauses and finished voices.
    void Apply();
    // The clip's voice alone, as once a frame; only what changed reaches OpenAL.
    void ApplyVoice(const VoiceParams& params, bool halted);
    // The device is closing: drop every OpenAL object this source holds.
    void ReleaseVoices();
    // Tops up a streaming clip's queue between slices of a render.
    void PumpStream();
    void ReleaseOneShots();

    unsigned int voice = 0;                         // OpenAL source of the clip, made on first Play
    std::shared_ptr<const AudioClip::Data> playing; // what the voice holds, alive while attached
    std::unique_ptr<AudioStream> stream;            // made when the first long clip plays
    bool streaming = false;                         // the voice plays from stream, not one buffer
    bool started = false;
    bool userPaused = false;
    float pendingTime = 0.0f;
    int oneShotCount = 0; // the device's one-shot voices this source owns
    // What the clip's voice was last told.
    VoiceParams appliedParams;
    bool appliedLoop = false;
    bool appliedHalted = false;
};

} // namespace engine
