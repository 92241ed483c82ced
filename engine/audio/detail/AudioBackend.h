#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

// The OpenAL state behind AudioDevice and AudioSource; private to engine/audio. One per process,
// used from the main thread only.
class AudioBackend {
public:
    static constexpr size_t kMaxOneShots = 32;

    static AudioBackend& Get();

    bool Open(const AudioDeviceSettings& settings);
    void Close();
    bool IsOpen() const { return context != nullptr; }
    bool IsLoopback() const { return loopback; }
    int SampleRate() const { return sampleRate; }
    int Channels() const { return channels; }
    AudioSampleType LoopbackType() const { return loopbackType; }

    void Update();
    // Mixes frameCount frames of the loopback device in its own sample type into out.
    void Render(void* out, int frameCount);

    // A fresh OpenAL source with the engine's defaults, or 0 when OpenAL has none left.
    ALuint CreateVoice();
    void DestroyVoice(ALuint id);
    // The clip's whole buffer on this device, uploaded on first use (a long clip only comes here to
    // play as a one-shot; as a source's clip it streams); 0 when it cannot be.
    ALuint BufferFor(const AudioClip& clip);

    void Register(AudioSource* source);
    void Unregister(AudioSource* source);

    struct OneShot {
        ALuint id = 0;
        AudioSource* owner = nullptr; // null while free
        std::shared_ptr<const AudioClip::Data> clip;
        float volumeScale = 1.0f;
        uint64_t serial = 0;              // start order: the oldest is reused when every voice is busy
        AudioSource::VoiceParams applied; // what the OpenAL source was last told
    };
    // A voice ready for a new one-shot (stopped, no buffer), or null when OpenAL gives none.
    OneShot* AcquireOneShot();
    std::vector<OneShot>& OneShots() { return oneShots; }
    void ReleaseOneShot(OneShot& shot);
    // Brings a one-shot in step with its source's settings, or frees it once it has played out.
    void ApplyOneShot(OneShot& shot, const AudioSource::VoiceParams& params, bool halted);

private:
    AudioBackend() = default;
    bool OpenSystem(const std::string& deviceName, std::string& why);
    bool OpenLoopback(const AudioDeviceSettings& settings);
    bool MakeContext(const ALCint* attributes);
    void PurgeBuffers();

    struct CachedBuffer {
        ALuint id = 0;
        std::weak_ptr<const AudioClip::Data> clip;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int sampleRate = 0;
    int channels = 0;
    AudioSampleType loopbackType = AudioSampleType::Float32;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr; // looked up when the loopback device opens

    // What the listener was last told; nothing until the context is new.
    bool listenerApplied = false;
    AudioVector3 appliedEar{};
    AudioVector3 appliedForward{};
    AudioVector3 appliedUp{};

    std::vector<AudioSource*> sources;
    std::vector<OneShot> oneShots; // reserved to kMaxOneShots so pointers into it stay valid
    uint64_t nextSerial = 1;
    bool warnedStealing = false;
    std::unordered_map<uint64_t, CachedBuffer> buffers;
};

} // namespace engine
