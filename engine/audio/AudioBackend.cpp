/*
 * Runs the one OpenAL device and context with what lives inside them: a buffer per uploaded clip,
 * a pool of one-shot voices and the list of registered sources. Open replaces an earlier device
 * and can fall back to loopback, and MakeContext resets the state that belongs to a context.
 * Update pushes the listener, then the started sources, then the owned one-shots, and last drops
 * the buffers of dead clips; Render runs it before mixing. Voices must let go of their buffers
 * before those are deleted, which sets the order in Close.
 */
#include "engine/audio/detail/AudioBackend.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <climits>

namespace engine {

namespace {

// Sources may be louder than 1 through a group above 0 dB or a one-shot's volume scale.
constexpr float kMaxVoiceGain = 16.0f;
// Far less than a stream's queue holds even at a high pitch.
constexpr int kRenderSliceFrames = 1024;

// Extension functions are fetched at run time. The result is null when this OpenAL lacks the
// function, so it must be checked before it is called.
template <typename Function> Function LookUp(ALCdevice* device, const char* name) {
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

} // namespace

AudioBackend& AudioBackend::Get() {
    static AudioBackend backend;
    return backend;
}

bool AudioBackend::Open(const AudioDeviceSettings& settings) {
    Close();
    if (settings.output == AudioOutput::System) {
        std::string why;
        if (OpenSystem(settings.deviceName, why)) {
            return true;
        }
        Log::Warning("Audio: {}; playing into the loopback device instead", why);
    }
    return OpenLoopback(settings);
}

bool AudioBackend::OpenSystem(const std::string& deviceName, std::string& why) {
    std::string shown =
        deviceName.empty() ? "the default output device" : "output device '" + deviceName + "'";
    device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) {
        why = shown + " could not be opened";
        return false;
    }
    // A failed MakeContext leaves no context behind, so only the device needs closing before Open
    // moves on to loopback.
    if (!MakeContext(nullptr)) {
        why = shown + " gave no audio context";
        alcCloseDevice(device);
        device = nullptr;
        return false;
    }
    loopback = false;
    // The system device picks its own rate, so it is read back here; settings.sampleRate plays no
    // part.
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &sampleRate);
    channels = 2;
    Log::Info("Audio: playing on {}", alcGetString(device, ALC_DEVICE_SPECIFIER));
    return true;
}

bool AudioBackend::OpenLoopback(const AudioDeviceSettings& settings) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Log::Error("Audio: this OpenAL has no loopback device; sound is off");
        return false;
    }
    auto openLoopback = LookUp<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto isSupported = LookUp<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    renderSamples = LookUp<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
    device = (openLoopback && isSupported && renderSamples) ? openLoopback(nullptr) : nullptr;
    if (!device) {
        Log::Error("Audio: the loopback device could not be opened; sound is off");
        return false;
    }

    // Odd settings are bent rather than refused: 4000 Hz becomes 8000, and 6 channels become
    // stereo.
    int rate = std::clamp(settings.sampleRate, 8000, 192000);
    ALCint layout = settings.channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    ALCint type = settings.sampleType == AudioSampleType::Int16 ? ALC_SHORT_SOFT : ALC_FLOAT_SOFT;
    // No HRTF and no limiter: what is rendered is the plain sum of the voices, which tests measure.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 layout,
                                 ALC_FORMAT_TYPE_SOFT,
                                 type,
                                 ALC_FREQUENCY,
                                 rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    // The format is asked about first, and a context is only attempted when the device supports
    // it.
    if (!isSupported(device, rate, layout, type) || !MakeContext(attributes)) {
        Log::Error("Audio: the loopback device refused {} Hz, {} channel(s); sound is off", rate,
                   layout == ALC_MONO_SOFT ? 1 : 2);
        alcCloseDevice(device);
        device = nullptr;
        return false;
    }
    loopback = true;
    sampleRate = rate;
    channels = layout == ALC_MONO_SOFT ? 1 : 2;
    loopbackType = settings.sampleType;
    return true;
}

bool AudioBackend::MakeContext(const ALCint* attributes) {
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) {
            alcDestroyContext(context);
        }
        context = nullptr;
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.0f);
    // AcquireOneShot hands out pointers into this vector. With the full capacity reserved, growing
    // to kMaxOneShots never moves the elements those pointers refer to.
    oneShots.reserve(kMaxOneShots);
    warnedStealing = false;
    // A new context starts with OpenAL's default listener, so the first Update must push ours even
    // if it has not moved since the last device.
    listenerApplied = false;
    return true;
}

void AudioBackend::Close() {
    if (!device) {
        return;
    }
    if (context) {
        // The sources stay registered after this, so a device opened later serves them again.
        for (AudioSource* source : sources) {
            source->ReleaseVoices();
        }
        for (OneShot& shot : oneShots) {
            // Detaches the buffer, which OpenAL would otherwise refuse to delete below, and gives
            // the owner its one-shot count back.
            ReleaseOneShot(shot);
            alDeleteSources(1, &shot.id);
        }
        for (auto& [key, buffer] : buffers) {
            alDeleteBuffers(1, &buffer.id);
        }
        // OpenAL does not destroy a context that is still current.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    oneShots.clear();
    buffers.clear();
    alcCloseDevice(device);
    device = nullptr;
    context = nullptr;
    loopback = false;
    sampleRate = 0;
    channels = 0;
    renderSamples = nullptr;
}

void AudioBackend::Update() {
    if (!IsOpen()) {
        return;
    }
    const AudioVector3& at = AudioListener::position;
    const AudioVector3& f = AudioListener::forward;
    const AudioVector3& u = AudioListener::up;
    if (!listenerApplied || at != appliedEar || f != appliedForward || u != appliedUp) {
        const ALfloat orientation[] = {f.x, f.y, f.z, u.x, u.y, u.z};
        alListener3f(AL_POSITION, at.x, at.y, at.z);
        alListenerfv(AL_ORIENTATION, orientation);
        listenerApplied = true;
        appliedEar = at;
        appliedForward = f;
        appliedUp = u;
    }
    for (AudioSource* source : sources) {
        if (source->started) {
            source->ApplyVoice(source->Params(), source->Halted());
        }
    }
    // Each one-shot once, whichever source owns it.
    for (OneShot& shot : oneShots) {
        // A one-shot without an owner is idle in the pool and has no source to take parameters
        // from.
        if (shot.owner) {
            ApplyOneShot(shot, shot.owner->Params(), shot.owner->Halted());
        }
    }
    PurgeBuffers();
}

// Needs an open loopback device, as renderSamples is null otherwise, and room in out for
// frameCount frames in the loopback format. With 2500 frames the slices are 1024, 1024 and 452,
// with streams pumped before the second and third; in stereo float a frame is 8 bytes, so the
// second slice lands at byte 8192.
void AudioBackend::Render(void* out, int frameCount) {
    Update();
    // Rendered a slice at a time with the streams topped up between, as the device's own mixer
    // would be fed between frames: a long render never runs a stream dry.
    const size_t frameBytes = static_cast<size_t>(channels) *
                              (loopbackType == AudioSampleType::Float32 ? sizeof(float) : sizeof(int16_t));
    auto* at = static_cast<unsigned char*>(out);
    for (int done = 0; done < frameCount;) {
        if (done > 0) {
            for (AudioSource* source : sources) {
                source->PumpStream();
            }
        }
        int slice = std::min(kRenderSliceFrames, frameCount - done);
        renderSamples(device, at + static_cast<size_t>(done) * frameBytes, slice);
        done += slice;
    }
}

ALuint AudioBackend::CreateVoice() {
    if (!IsOpen()) {
        return 0;
    }
    // OpenAL holds an error until it is read, so an older one is cleared here or it would be taken
    // for a failure of alGenSources.
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        Log::Warning("Audio: OpenAL has no more voices");
        return 0;
    }
    // The default maximum gain is 1, which would cut off louder voices.
    alSourcef(id, AL_MAX_GAIN, kMaxVoiceGain);
    return id;
}

// Does nothing for id 0 or once the device is closed.
void AudioBackend::DestroyVoice(ALuint id) {
    if (IsOpen() && id != 0) {
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, 0);
        alDeleteSources(1, &id);
    }
}

// Copies of a clip share its id and so one buffer, uploaded on first use. Returns 0, meaning
// nothing to play, when the device is closed, the clip is empty or unreadable, or the upload
// fails.
ALuint AudioBackend::BufferFor(const AudioClip& clip) {
    if (!IsOpen() || !clip.data) {
        return 0;
    }
    const AudioClip::Data& data = *clip.data;
    if (auto it = buffers.find(data.id); it != buffers.end()) {
        return it->second.id;
    }
    const std::vector<int16_t>& samples = data.Decoded();
    if (samples.empty()) {
        return 0;
    }
    size_t bytes = samples.size() * sizeof(int16_t);
    // The size is passed to OpenAL as an int, which allows about 3.4 hours of 16-bit stereo at
    // 44100 Hz.
    if (bytes > static_cast<size_t>(INT_MAX)) {
        Log::Error("Audio: clip '{}' is too long to play", data.name);
        return 0;
    }
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, data.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(bytes), data.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        Log::Error("Audio: clip '{}' could not be uploaded", data.name);
        return 0;
    }
    // The entry does not keep the clip alive, which is how PurgeBuffers can tell that its last
    // holder is gone.
    buffers.emplace(data.id, CachedBuffer{id, clip.data});
    // The device keeps its own copy; a reopened device reads the file again.
    data.Release();
    return id;
}

void AudioBackend::PurgeBuffers() {
    // A clip nobody holds any more is attached to no voice either: voices keep their clip alive.
    std::erase_if(buffers, [](auto& entry) {
        if (!entry.second.clip.expired()) {
            return false;
        }
        alDeleteBuffers(1, &entry.second.id);
        return true;
    });
}

// The pointer is not owned. Update, Render and Close follow it, so a source must be unregistered
// before it is destroyed.
void AudioBackend::Register(AudioSource* source) {
    sources.push_back(source);
}

// Only the list changes here. One-shots still owned by the source are reached through shot.owner,
// so they need releasing separately.
void AudioBackend::Unregister(AudioSource* source) {
    std::erase(sources, source);
}

// Prefers an unowned voice, then one that has finished, then a new one, and only then cuts off the
// oldest. The voice comes back without owner or clip, for the caller to fill in. Null means the
// device is closed, or the pool is empty and no voice could be made.
AudioBackend::OneShot* AudioBackend::AcquireOneShot() {
    if (!IsOpen()) {
        return nullptr;
    }
    OneShot* chosen = nullptr;
    for (OneShot& shot : oneShots) {
        if (!shot.owner) {
            chosen = &shot;
            break;
        }
    }
    if (!chosen) {
        for (OneShot& shot : oneShots) {
            ALint state = AL_STOPPED;
            alGetSourcei(shot.id, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                chosen = &shot;
                break;
            }
        }
    }
    if (!chosen && oneShots.size() < kMaxOneShots) {
        // OpenAL may run out of voices before the pool is full; the search then goes on to
        // stealing.
        if (ALuint id = CreateVoice()) {
            chosen = &oneShots.emplace_back();
            chosen->id = id;
        }
    }
    if (!chosen && !oneShots.empty()) {
        // Serials rise with each acquisition, so the lowest marks the voice taken longest ago: of
        // 7, 5 and 9, the one with 5 is cut.
        chosen = &*std::min_element(oneShots.begin(), oneShots.end(),
                                    [](const OneShot& a, const OneShot& b) { return a.serial < b.serial; });
        // Warned once per context, as MakeContext clears the flag.
        if (!warnedStealing) {
            Log::Warning("Audio: all {} one-shot voices busy; cutting the oldest", oneShots.size());
            warnedStealing = true;
        }
    }
    if (chosen) {
        ReleaseOneShot(*chosen);
        chosen->serial = nextSerial++;
    }
    return chosen;
}

// Returns the voice to the pool without deleting its OpenAL source. Stopping comes first because
// OpenAL rejects a buffer change on a playing source.
void AudioBackend::ReleaseOneShot(OneShot& shot) {
    alSourceStop(shot.id);
    alSourcei(shot.id, AL_BUFFER, 0);
    if (shot.owner) {
        --shot.owner->oneShotCount;
    }
    shot.owner = nullptr;
    shot.clip.reset();
    shot.volumeScale = 1.0f;
}

} // namespace engine
