/*
 * Plays a clip on a source's own OpenAL voice, and one-shots on voices borrowed from the backend's
 * pool. Play puts a whole buffer or a stream on the voice; Apply then carries changed fields,
 * listener and mixer settings, and pauses over to the voices. Params works out the wanted values
 * and ApplyParams writes those that differ from what the voice already has. The started flag marks
 * a voice as live and is cleared once it is found to have played out. Nearly all voice access
 * depends on an open device, and a time set while nothing plays waits in pendingTime.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioPlayLog.h"
#include "engine/audio/detail/AudioBackend.h"
#include "engine/audio/detail/AudioStream.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kMaxPitch = 10.0f;
constexpr float kMaxVolumeScale = 16.0f;

float Clamped(float value, float low, float high, float ifNan) {
    // std::clamp lets NaN through, so each caller names the value that replaces it.
    return std::isnan(value) ? ifNan : std::clamp(value, low, high);
}

ALint StateOf(ALuint id) {
    // Preset so that a query that fails and writes nothing reads as stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    return state;
}

// Keeps a started voice in step with the pause flags; false once it has played out.
bool Reconcile(ALuint id, bool halted) {
    ALint state = StateOf(id);
    // A stopped voice must not be restarted here: alSourcePlay would begin the sound again from
    // the start.
    if (state == AL_STOPPED || state == AL_INITIAL) {
        return false;
    }
    if (halted && state == AL_PLAYING) {
        alSourcePause(id);
    } else if (!halted && state == AL_PAUSED) {
        alSourcePlay(id);
    }
    return true;
}

// Turns seconds into a frame inside the clip, which must have at least one. At 44100 Hz, 1.5 s is
// frame 66150; in a clip of 44100 frames that becomes 44099. The product is taken in double
// because a float cannot hold every whole number above 16777216.
ALint FrameAt(float seconds, int sampleRate, int64_t frames) {
    auto frame = static_cast<int64_t>(std::floor(static_cast<double>(seconds) * sampleRate));
    return static_cast<ALint>(std::clamp<int64_t>(frame, 0, frames - 1));
}

std::string GroupName(const std::shared_ptr<AudioMixerGroup>& group) {
    return group ? group->Name() : std::string();
}

} // namespace

// Writes all values when onVoice is null, as for a voice just started, otherwise only the
// differences. Gains are compared before scaling, so volumeScale must stay the same for as long as
// a voice plays one sound.
void AudioSource::ApplyParams(unsigned int id, const VoiceParams& params, float volumeScale,
                              const VoiceParams* onVoice) {
    // Each call takes the device's lock; a moving source changes only its position most frames.
    if (!onVoice || params.gain != onVoice->gain) {
        alSourcef(id, AL_GAIN, params.gain * volumeScale);
    }
    if (!onVoice || params.pitch != onVoice->pitch) {
        alSourcef(id, AL_PITCH, params.pitch);
    }
    if (!onVoice || params.relative != onVoice->relative) {
        alSourcei(id, AL_SOURCE_RELATIVE, params.relative ? AL_TRUE : AL_FALSE);
    }
    if (!onVoice || params.at != onVoice->at) {
        alSource3f(id, AL_POSITION, params.at.x, params.at.y, params.at.z);
    }
    if (!onVoice || params.minDistance != onVoice->minDistance) {
        alSourcef(id, AL_REFERENCE_DISTANCE, params.minDistance);
    }
    if (!onVoice || params.maxDistance != onVoice->maxDistance) {
        alSourcef(id, AL_MAX_DISTANCE, params.maxDistance);
    }
    if (!onVoice || params.rolloff != onVoice->rolloff) {
        alSourcef(id, AL_ROLLOFF_FACTOR, params.rolloff);
    }
}

AudioSource::AudioSource() {
    AudioBackend::Get().Register(this);
}

// One-shots go first because their pool entries point back at this source. The stream is let go
// before the voice it was started on.
AudioSource::~AudioSource() {
    AudioBackend& backend = AudioBackend::Get();
    ReleaseOneShots();
    if (stream && backend.IsOpen()) {
        stream->Release();
    }
    backend.DestroyVoice(voice);
    backend.Unregister(this);
}

AudioSource::VoiceParams AudioSource::Params() const {
    VoiceParams params;
    float listenerGain = ignoreListenerVolume ? 1.0f : Clamped(AudioListener::volume, 0.0f, 1.0f, 1.0f);
    float groupGain = outputAudioMixerGroup ? outputAudioMixerGroup->Gain() : 1.0f;
    // A NaN volume gives silence, while a NaN listener volume counts as full. The group gain is
    // not limited to 1: a group at +20 dB multiplies by 10.
    params.gain = mute ? 0.0f : Clamped(volume, 0.0f, 1.0f, 0.0f) * groupGain * listenerGain;
    params.pitch = Clamped(pitch, 0.0f, kMaxPitch, 1.0f);

    // OpenAL has no partial spatialisation: a partly 3D source is placed that far along the way from
    // the listener to its position, so it pans and fades by that share.
    float blend = Clamped(spatialBlend, 0.0f, 1.0f, 0.0f);
    params.relative = blend <= 0.0f;
    if (!params.relative) {
        const AudioVector3& ear = AudioListener::position;
        // With the ear at x = 0, the source at x = 10 and a blend of 0.25, the voice sits at x =
        // 2.5.
        params.at = {ear.x + blend * (position.x - ear.x), ear.y + blend * (position.y - ear.y),
                     ear.z + blend * (position.z - ear.z)};
    }
    params.minDistance = Clamped(minDistance, 0.0f, 1e9f, 1.0f);
    // Never below the minimum, so the span of the linear fade cannot be negative.
    params.maxDistance = std::max(params.minDistance, Clamped(maxDistance, 0.0f, 1e9f, 500.0f));
    if (!params.relative && rolloffMode == AudioRolloffMode::Linear) {
        // The device fades every source one way; a linear source fades itself and is only panned.
        params.rolloff = 0.0f;
        const AudioVector3& ear = AudioListener::position;
        float dx = params.at.x - ear.x;
        float dy = params.at.y - ear.y;
        float dz = params.at.z - ear.z;
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        float span = params.maxDistance - params.minDistance;
        // With distances 1 to 11 and the voice 6 away, the fade is 1 - 5/10 = 0.5. The distance is
        // the blended one, so a partly 3D source fades less. Equal minimum and maximum leave no
        // span to divide by, and the fade becomes a step.
        float fade = span > 0.0f ? 1.0f - (distance - params.minDistance) / span
                                 : (distance <= params.minDistance ? 1.0f : 0.0f);
        params.gain *= std::clamp(fade, 0.0f, 1.0f);
    }
    return params;
}

int64_t AudioSource::PlayingFrames() const {
    return playing ? playing->frames : 0;
}

bool AudioSource::Halted() const {
    return userPaused || (AudioListener::pause && !ignoreListenerPause);
}

// Starts the clip on the source's own voice, replacing what it played before, and leaves one-shots
// alone. The call is logged before the device is looked at. The pending start time is used up even
// when no device is open or no voice can be had.
void AudioSource::Play() {
    if (!clip) {
        return;
    }
    AudioPlayLog::Add({clip.Name(), name, GroupName(outputAudioMixerGroup), volume, loop, false});
    float startAt = pendingTime;
    pendingTime = 0.0f;
    AudioBackend& backend = AudioBackend::Get();
    if (!backend.IsOpen()) {
        return;
    }
    if (voice == 0) {
        voice = backend.CreateVoice();
    }
    if (voice == 0) {
        return;
    }
    const bool streamIt = AudioStream::Suits(*clip.data);
    if (streamIt) {
        if (!stream) {
            stream = std::make_unique<AudioStream>();
        }
        // Queued from the start time on; the voice's own looping stays off, the stream loops.
        ALint startFrame = startAt > 0.0f ? FrameAt(startAt, clip.data->sampleRate, clip.data->frames) : 0;
        if (!stream->Start(voice, clip.data, startFrame, loop)) {
            return;
        }
    } else {
        ALuint buffer = backend.BufferFor(clip);
        if (buffer == 0) {
            return;
        }
        // OpenAL refuses to change the buffer of a playing or paused source, so the voice is
        // stopped first. A stream that used this voice earlier is detached before the buffer goes
        // on.
        alSourceStop(voice);
        if (stream) {
            stream->Detach();
        }
        alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
    }
    streaming = streamIt;
    // Kept apart from clip, which the game may change while this sound is still heard; time and
    // SetTime measure by what is on the voice.
    playing = clip.data;
    started = true;
    userPaused = false;
    appliedParams = Params();
    // Written in full, since the cached values may not match this voice. From here on
    // appliedParams describes it, and ApplyVoice sends only differences.
    ApplyParams(voice, appliedParams, 1.0f);
    appliedLoop = loop;
    if (!streaming) {
        alSourcei(voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        if (startAt > 0.0f) {
            // An offset set on a stopped source takes effect at the next alSourcePlay, so it comes
            // before that call and after the buffer is attached.
            alSourcei(voice, AL_SAMPLE_OFFSET, FrameAt(startAt, playing->sampleRate, PlayingFrames()));
        }
    }
    alSourcePlay(voice);
    appliedHalted = Halted();
    // The voice is started even under a listener pause and then paused at once. Reconcile would
    // take a voice that was never started for one that has played out.
    Reconcile(voice, appliedHalted);
}

// Ends the main sound and all one-shots of this source. Clearing started makes time() fall back to
// pendingTime, now zero, and keeps later updates from refilling a stream.
void AudioSource::Stop() {
    pendingTime = 0.0f;
    started = false;
    userPaused = false;
    if (voice != 0 && AudioBackend::Get().IsOpen()) {
        alSourceStop(voice);
    }
    ReleaseOneShots();
}

void AudioSource::Pause() {
    if (userPaused) {
        return;
    }
    // With nothing sounding the flag stays clear, so a pause does not hold back a one-shot played
    // later.
    if (!isPlaying() && oneShotCount == 0) {
        return;
    }
    userPaused = true;
    Apply();
}

void AudioSource::UnPause() {
    if (!userPaused) {
        return;
    }
    userPaused = false;
    Apply();
}

void AudioSource::PlayOneShot(const AudioClip& oneShotClip, float volumeScale) {
    if (!oneShotClip) {
        Log::Warning("AudioSource '{}': PlayOneShot without a clip", name);
        return;
    }
    float scale = Clamped(volumeScale, 0.0f, kMaxVolumeScale, 0.0f);
    // Logs the volume as the game set it, times the limited scale: volume 0.5 with scale 2 is
    // recorded as 1.
    AudioPlayLog::Add(
        {oneShotClip.Name(), name, GroupName(outputAudioMixerGroup), volume * scale, false, true});
    AudioBackend& backend = AudioBackend::Get();
    ALuint buffer = backend.BufferFor(oneShotClip);
    if (buffer == 0) {
        return;
    }
    AudioBackend::OneShot* shot = backend.AcquireOneShot();
    if (!shot) {
        return;
    }
    shot->owner = this;
    // The count lets Pause, Apply and ReleaseOneShots tell whether the pool holds anything of this
    // source without searching it.
    ++oneShotCount;
    shot->clip = oneShotClip.data;
    shot->volumeScale = scale;
    alSourcei(shot->id, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(shot->id, AL_LOOPING, AL_FALSE);
    shot->applied = Params();
    // The pooled voice may carry another sound's settings, so all values are written.
    ApplyParams(shot->id, shot->applied, scale);
    alSourcePlay(shot->id);
    // A one-shot started while the source or the listener is paused waits, and begins when the
    // pause ends.
    Reconcile(shot->id, Halted());
}

bool AudioSource::isPlaying() const {
    if (!started || voice == 0 || !AudioBackend::Get().IsOpen()) {
        return false;
    }
    ALint state = StateOf(voice);
    // A stream that ran dry in a long frame is carried on at the next update.
    if (streaming && state == AL_STOPPED) {
        return stream->HasMore() && !userPaused;
    }
    // A voice held only by the listener's pause still counts as playing; one paused by the user
    // does not.
    return state == AL_PLAYING || (state == AL_PAUSED && !userPaused);
}

float AudioSource::time() const {
    if (started && voice != 0 && playing && AudioBackend::Get().IsOpen()) {
        if (streaming) {
            // A stream reports its own position instead of the voice's offset. Once it has nothing
            // more and the voice has stopped, the pending time is the answer.
            return stream->HasMore() || StateOf(voice) != AL_STOPPED
                       ? static_cast<float>(static_cast<double>(stream->Position()) / playing->sampleRate)
                       : pendingTime;
        }
        ALint state = StateOf(voice);
        if (state == AL_PLAYING || state == AL_PAUSED) {
            ALint offset = 0;
            alGetSourcei(voice, AL_SAMPLE_OFFSET, &offset);
            return static_cast<float>(static_cast<double>(offset) / playing->sampleRate);
        }
    }
    return pendingTime;
}

void AudioSource::SetTime(float seconds) {
    seconds = Clamped(seconds, 0.0f, 1e9f, 0.0f);
    if (started && voice != 0 && playing && AudioBackend::Get().IsOpen()) {
        // A stream that has run dry but has more to give still counts as live, so it is moved
        // rather than left for the next Play.
        if (streaming && (stream->HasMore() || StateOf(voice) != AL_STOPPED)) {
            stream->Seek(FrameAt(seconds, playing->sampleRate, PlayingFrames()));
            return;
        }
        ALint state = StateOf(voice);
        if (state == AL_PLAYING || state == AL_PAUSED) {
            alSourcei(voice, AL_SAMPLE_OFFSET, FrameAt(seconds, playing->sampleRate, PlayingFrames()));
            return;
        }
    }
    // Nothing is live, so the time waits for the next Play. It may equal the clip's full length;
    // FrameAt then starts on the last frame.
    pendingTime = clip ? std::min(seconds, clip.Length()) : seconds;
}

void AudioSource::Apply() {
    AudioBackend& backend = AudioBackend::Get();
    if (!backend.IsOpen()) {
        return;
    }
    // Worked out once and shared by the main voice and the one-shots, which differ only in their
    // volumeScale.
    VoiceParams params = Params();
    bool halted = Halted();
    ApplyVoice(params, halted);
    if (oneShotCount == 0) {
        return;
    }
    for (AudioBackend::OneShot& shot : backend.OneShots()) {
        if (shot.owner == this) {
            // This may release the shot, so ReleaseOneShot must not add or remove elements of the
            // pool while it is being walked.
            backend.ApplyOneShot(shot, params, halted);
        }
    }
}

void AudioSource::ApplyVoice(const VoiceParams& params, bool halted) {
    if (!started || voice == 0) {
        return;
    }
    if (params != appliedParams) {
        ApplyParams(voice, params, 1.0f, &appliedParams);
        appliedParams = params;
    }
    if (loop != appliedLoop) {
        if (streaming) {
            stream->SetLoop(loop);
        } else {
            alSourcei(voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        }
        appliedLoop = loop;
    }
    if (streaming) {
        // Refilled every frame; it may have played out, or its file failed.
        appliedHalted = halted;
        // Pump comes first so that a stream that ran dry can be carried on before Reconcile reads
        // the stopped voice as finished.
        if (!stream->Pump() || !Reconcile(voice, halted)) {
            started = false;
        }
        return;
    }
    // A looping voice keeps playing until told otherwise; any other may have played out.
    if (halted != appliedHalted || !loop) {
        appliedHalted = halted;
        // A looping voice gets here only when the halted state changes, which saves a state query
        // on the other frames.
        if (!Reconcile(voice, halted)) {
            started = false;
        }
    }
}

// Defined in this file because it needs Reconcile, which is local to it.
void AudioBackend::ApplyOneShot(OneShot& shot, const AudioSource::VoiceParams& params, bool halted) {
    if (params != shot.applied) {
        AudioSource::ApplyParams(shot.id, params, shot.volumeScale, &shot.applied);
        shot.applied = params;
    }
    // One-shots never loop: each frame asks whether this one has played out.
    if (!Reconcile(shot.id, halted)) {
        ReleaseOneShot(shot);
    }
}

// Refills the stream without touching parameters or pauses; a false from Pump ends the sound, as
// in ApplyVoice.
void AudioSource::PumpStream() {
    if (started && streaming && !stream->Pump()) {
        started = false;
    }
}

// Gives up the main voice and resets its state. With voice back at 0, the next Play creates a new
// one. A pending time is kept, and one-shots are not touched.
void AudioSource::ReleaseVoices() {
    if (stream) {
        stream->Release();
    }
    AudioBackend::Get().DestroyVoice(voice);
    voice = 0;
    streaming = false;
    playing.reset();
    started = false;
    userPaused = false;
}

void AudioSource::ReleaseOneShots() {
    if (oneShotCount == 0) {
        return;
    }
    AudioBackend& backend = AudioBackend::Get();
    for (AudioBackend::OneShot& shot : backend.OneShots()) {
        if (shot.owner == this) {
            backend.ReleaseOneShot(shot);
        }
    }
}

} // namespace engine
