#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/detail/AudioFileReader.h"

#include <AL/al.h>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A long clip played from its file through a few queued OpenAL buffers, each refilled from the file
// as it plays out, so neither our memory nor the device's ever holds the whole clip. The stream
// loops the clip itself (a queued voice's own looping would repeat the queue) and knows where each
// queued buffer starts in the clip, so its voice reports its place as a whole-buffer voice does.
// Private to engine/audio; one per AudioSource that has played a long clip.
class AudioStream {
public:
    // Clips longer than this stream; shorter ones go to the device whole.
    static constexpr float kLongerThanSeconds = 8.0f;
    static constexpr int kBuffers = 4;
    static constexpr float kBufferSeconds = 0.25f;

    static bool Suits(const AudioClip::Data& clip);

    AudioStream() = default;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Queues the clip on voice from frame on, ready for alSourcePlay. False when the clip's file
    // cannot be read (logged once for the clip); a voice streaming another clip is then stopped.
    bool Start(ALuint voice, const std::shared_ptr<const AudioClip::Data>& clip, int64_t frame, bool loop);
    // Refills the buffers that have played out and carries on a voice that ran dry before they were;
    // false once the clip has played out or its file failed (then the voice is stopped).
    bool Pump();
    // Switched off, the clip ends at the end of the pass now playing, whatever is queued beyond it.
    void SetLoop(bool loop);
    // Moves the voice to frame of the clip, playing or paused as it was.
    void Seek(int64_t frame);
    // The clip frame the voice is at.
    int64_t Position() const;
    // The voice still has clip to play, even if it ran dry a moment ago.
    bool HasMore() const;
    // The voice is given something else to play: forget the queue.
    void Detach();
    // The device is closing or the source goes: stop the voice, delete the buffers, close the file.
    void Release();

private:
    struct Queued {
        ALuint id = 0;
        int64_t start = 0; // counted across passes: start / frames is the pass
        int64_t frames = 0;
    };

    // Fills a free buffer with what comes next and queues it; false if the file failed.
    bool Fill(ALuint id);
    // Queues from frame of the clip on a voice that holds nothing.
    bool Requeue(int64_t frame);
    // Where the voice is, counted across passes as Queued::start is.
    int64_t Playing() const;
    void Fail(const char* why);
    void ForgetQueue();

    ALuint voice = 0;
    std::shared_ptr<const AudioClip::Data> clip;
    AudioFileReader reader;
    std::vector<int16_t> pcm; // one buffer's worth, made when the clip starts
    int64_t bufferFrames = 0;
    std::array<ALuint, kBuffers> buffers{};
    std::array<Queued, kBuffers> queue{}; // a ring in the voice's queue order
    int head = 0;
    int queued = 0;
    std::array<ALuint, kBuffers> spare{};
    int spareCount = 0;
    int64_t next = 0;    // where the next buffer starts, counted across passes
    int64_t passEnd = 0; // where the pass being read ends; reading stops there unless looping
    bool loop = false;
    bool failed = false;
};

} // namespace engine
