#include "engine/audio/detail/AudioStream.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

ALint StateOf(ALuint id) {
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    return state;
}

} // namespace

bool AudioStream::Suits(const AudioClip::Data& clip) {
    return !clip.source.empty() &&
           static_cast<double>(clip.frames) > static_cast<double>(kLongerThanSeconds) * clip.sampleRate;
}

bool AudioStream::Start(ALuint onVoice, const std::shared_ptr<const AudioClip::Data>& toPlay, int64_t frame,
                        bool looping) {
    const AudioClip::Data& data = *toPlay;
    if (data.unreadable) {
        return false;
    }
    // The file stays open between plays of the same clip: music starts again often.
    if (clip != toPlay || !reader.IsOpen()) {
        // What the voice streams now can be read no further: it stops with the file.
        if (queued > 0) {
            alSourceStop(voice);
            alSourcei(voice, AL_BUFFER, 0);
            ForgetQueue();
        }
        clip.reset();
        bufferFrames =
            std::max<int64_t>(1, std::lround(kBufferSeconds * static_cast<float>(data.sampleRate)));
        if (!reader.Open(data.source, bufferFrames)) {
            data.ReportUnreadable(reader.Error());
            return false;
        }
        if (reader.Channels() != data.channels || reader.SampleRate() != data.sampleRate) {
            reader.Close();
            data.ReportUnreadable("the file changed");
            return false;
        }
        size_t room = static_cast<size_t>(bufferFrames) * static_cast<size_t>(data.channels);
        if (pcm.size() < room) {
            pcm.resize(room);
        }
        clip = toPlay;
    }
    if (buffers[0] == 0) {
        alGetError();
        alGenBuffers(kBuffers, buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            buffers = {};
            Log::Error("Audio: no buffers to stream clip '{}'", data.name);
            return false;
        }
    }
    voice = onVoice;
    loop = looping;
    failed = false;
    alSourceStop(voice);
    if (frame <= 0) {
        return Requeue(0);
    }
    // OpenAL fades in a voice that starts at an offset, against a click: a stream starts one frame
    // into its queue, so it fades in as a whole-buffer voice started there does.
    if (!Requeue(frame - 1)) {
        return false;
    }
    alSourcei(voice, AL_SAMPLE_OFFSET, 1);
    return true;
}

bool AudioStream::Requeue(int64_t frame) {
    alSourcei(voice, AL_BUFFER, 0);
    alSourcei(voice, AL_LOOPING, AL_FALSE);
    ForgetQueue();
    frame = std::clamp<int64_t>(frame, 0, clip->frames - 1);
    if (!reader.Seek(frame)) {
        Fail("it cannot be sought");
        return false;
    }
    next = frame;
    passEnd = clip->frames;
    while (spareCount > 0 && (loop || next < passEnd)) {
        if (!Fill(spare[static_cast<size_t>(--spareCount)])) {
            return false;
        }
    }
    return true;
}

bool AudioStream::Fill(ALuint id) {
    const int channels = clip->channels;
    int64_t filled = 0;
    // A looping buffer runs on across the clip's end, so every buffer keeps its size (OpenAL keeps
    // a buffer's storage while its size stays) and the join is as seamless as within the clip.
    while (filled < bufferFrames) {
        if (next == passEnd) {
            if (!loop) {
                break;
            }
            passEnd += clip->frames;
            if (!reader.Seek(0)) {
                Fail("it cannot be read from its start again");
                return false;
            }
        }
        int64_t want = std::min(bufferFrames - filled, passEnd - next);
        int64_t got = reader.Read(pcm.data() + filled * channels, want);
        if (got != want) {
            Fail(reader.HasError() ? reader.Error() : "it ends early");
            return false;
        }
        filled += want;
        next += want;
    }
    if (filled == 0) {
        spare[static_cast<size_t>(spareCount++)] = id;
        return true;
    }
    alBufferData(id, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 static_cast<ALsizei>(filled * channels * static_cast<int64_t>(sizeof(int16_t))),
                 clip->sampleRate);
    alSourceQueueBuffers(voice, 1, &id);
    queue[static_cast<size_t>((head + queued) % kBuffers)] = {id, next - filled, filled};
    ++queued;
    return true;
}

bool AudioStream::Pump() {
    if (voice == 0 || failed || !clip) {
        return false;
    }
    ALint processed = 0;
    alGetSourcei(voice, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && queued > 0; --processed) {
        ALuint id = 0;
        alSourceUnqueueBuffers(voice, 1, &id);
        head = (head + 1) % kBuffers;
        --queued;
        spare[static_cast<size_t>(spareCount++)] = id;
    }
    while (spareCount > 0 && (loop || next < passEnd)) {
        if (!Fill(spare[static_cast<size_t>(--spareCount)])) {
            return false;
        }
    }
    if (StateOf(voice) == AL_STOPPED) {
        if (queued == 0) {
            return false; // played out
        }
        // It ran dry before this refill (a long frame): carry on from what is queued now.
        alSourcePlay(voice);
    }
    return true;
}

void AudioStream::SetLoop(bool looping) {
    if (looping == loop) {
        return;
    }
    loop = looping;
    if (looping || voice == 0 || failed || !clip) {
        return;
    }
    int64_t at = Playing();
    int64_t end = (at / clip->frames + 1) * clip->frames;
    if (next <= end) {
        passEnd = end;
        return;
    }
    // The next pass is queued already and OpenAL cannot take back buffers not yet played: queue
    // again from here, without it.
    Seek(at % clip->frames);
}

void AudioStream::Seek(int64_t frame) {
    if (voice == 0 || failed || !clip) {
        return;
    }
    ALint state = StateOf(voice);
    bool resume = state == AL_PLAYING || state == AL_PAUSED || (state == AL_STOPPED && HasMore());
    alSourceStop(voice);
    if (!Requeue(frame) || !resume) {
        return;
    }
    alSourcePlay(voice);
    if (state == AL_PAUSED) {
        alSourcePause(voice);
    }
}

int64_t AudioStream::Playing() const {
    ALint state = StateOf(voice);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        // The offset counts from the head of the voice's queue, played buffers not yet taken back
        // included, as the ring does.
        ALint offset = 0;
        alGetSourcei(voice, AL_SAMPLE_OFFSET, &offset);
        int64_t before = 0;
        for (int i = 0; i < queued; ++i) {
            const Queued& entry = queue[static_cast<size_t>((head + i) % kBuffers)];
            if (offset < before + entry.frames) {
                return entry.start + (offset - before);
            }
            before += entry.frames;
        }
    }
    return next;
}

int64_t AudioStream::Position() const {
    return voice != 0 && clip ? Playing() % clip->frames : 0;
}

bool AudioStream::HasMore() const {
    return voice != 0 && clip && !failed && (loop || next < passEnd);
}

void AudioStream::Detach() {
    ForgetQueue();
}

void AudioStream::Release() {
    if (voice != 0) {
        alSourceStop(voice);
        alSourcei(voice, AL_BUFFER, 0);
    }
    if (buffers[0] != 0) {
        alDeleteBuffers(kBuffers, buffers.data());
    }
    buffers = {};
    ForgetQueue();
    voice = 0;
    reader.Close();
    clip.reset();
    failed = false;
}

void AudioStream::Fail(const char* why) {
    clip->ReportUnreadable(why);
    failed = true;
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, 0);
    ForgetQueue();
}

void AudioStream::ForgetQueue() {
    head = 0;
    queued = 0;
    spare = buffers;
    spareCount = buffers[0] != 0 ? kBuffers : 0;
}

} // namespace engine
