#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct AudioClipResult;

// A sound as interleaved 16-bit samples (mono or stereo). Copies share the samples; a
// default-constructed clip is "no clip". A clip read from a file is checked whole when loaded but
// holds no samples: they are read from the file when first wanted (a play, or Samples()) and given
// up again once the audio device holds its own copy; a long one plays streamed from its file and
// is never held whole. Its shape never changes.
class AudioClip {
public:
    AudioClip() = default;

    // Checks any file libsndfile reads (WAV, OGG, FLAC...) by decoding it whole; keeps only its
    // shape. The clip is named after the file's stem.
    static AudioClipResult Load(const std::filesystem::path& path);
    // Wraps interleaved PCM already in memory.
    static AudioClipResult FromPcm(std::string name, int sampleRate, int channels,
                                   std::vector<int16_t> samples);
    // Float samples in -1..1 (clamped), converted to 16 bits.
    static AudioClipResult FromPcm(std::string name, int sampleRate, int channels,
                                   std::span<const float> samples);

    bool IsValid() const { return data != nullptr; }
    explicit operator bool() const { return IsValid(); }

    const std::string& Name() const;
    int SampleRate() const;
    int Channels() const;
    int64_t Frames() const;
    // Length in seconds.
    float Length() const;
    // A file's clip reads them in and holds them until a play hands them to the device; empty when
    // the file cannot be read as it was loaded.
    std::span<const int16_t> Samples() const;
    // Bytes of samples held in memory now (none for a file's clip until they are wanted).
    size_t ResidentBytes() const;

    // Same samples (not merely equal ones).
    bool operator==(const AudioClip& other) const { return data == other.data; }

private:
    friend class AudioBackend;
    friend class AudioSource;
    friend class AudioStream;

    struct Data {
        uint64_t id = 0; // unique per clip, keys the device's buffer cache
        std::string name;
        int sampleRate = 0;
        int channels = 0;
        int64_t frames = 0;
        std::filesystem::path source; // the file the samples are read from; empty: made in memory
        // Decoded on demand and released after upload; the clip's shape above never changes.
        mutable std::vector<int16_t> samples;
        // The source could not be read as loaded (gone, changed, damaged): reported once, then silent.
        mutable bool unreadable = false;

        // The samples, decoded from the source when not held.
        const std::vector<int16_t>& Decoded() const;
        // Logs, once for the clip, why its file cannot be read any more, and marks it unreadable.
        void ReportUnreadable(const std::string& why) const;
        // Gives the samples up when the source can bring them back.
        void Release() const;
    };
    std::shared_ptr<const Data> data;
};

struct AudioClipResult {
    AudioClip clip;    // no clip on failure
    std::string error; // empty on success; names the file and what was wrong

    explicit operator bool() const { return error.empty(); }
};

} // namespace engine
