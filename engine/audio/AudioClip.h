#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct AudioClipResult;

// A decoded sound held in memory as interleaved 16-bit samples (mono or stereo).
// Copies share the samples; a default-constructed clip is "no clip".
class AudioClip {
public:
    AudioClip() = default;

    // Decodes any file libsndfile reads (WAV, OGG, FLAC...). The clip is named after the file's stem.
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
    std::span<const int16_t> Samples() const;

    // Same samples (not merely equal ones).
    bool operator==(const AudioClip& other) const { return data == other.data; }

private:
    friend class AudioBackend;
    friend class AudioSource;

    struct Data {
        uint64_t id = 0; // unique per clip, keys the device's buffer cache
        std::string name;
        int sampleRate = 0;
        int channels = 0;
        std::vector<int16_t> samples;
    };
    std::shared_ptr<const Data> data;
};

struct AudioClipResult {
    AudioClip clip;    // no clip on failure
    std::string error; // empty on success; names the file and what was wrong

    explicit operator bool() const { return error.empty(); }
};

} // namespace engine
