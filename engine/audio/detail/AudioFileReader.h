#pragma once

#include <cstdint>
#include <filesystem>
#include <sndfile.h>
#include <vector>

namespace engine {

// A sound file read as interleaved 16-bit frames, a chunk at a time. Loading, decoding again and
// streaming all read through this, so they agree sample for sample. Private to engine/audio.
class AudioFileReader {
public:
    // -1..1 to 16 bits, clamped; NaN is silence.
    static int16_t ToPcm16(float s);

    AudioFileReader() = default;
    ~AudioFileReader() { Close(); }
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Opens the file for reads of up to maxChunkFrames at a time; false when libsndfile cannot
    // decode it (Error() says why). Room for the reads is made here, so reading allocates nothing.
    bool Open(const std::filesystem::path& path, int64_t maxChunkFrames);
    void Close();
    bool IsOpen() const { return file != nullptr; }
    const std::filesystem::path& Path() const { return path; }
    int SampleRate() const { return info.samplerate; }
    int Channels() const { return info.channels; }
    // What the header claims, which a damaged file may get wrong.
    int64_t HeaderFrames() const { return info.frames; }

    // Reads up to frameCount (at most the chunk Open was given) frames into out, which has room for
    // frameCount * Channels() samples. Returns the frames read: fewer at the end of the file or on
    // an error (HasError tells them apart).
    int64_t Read(int16_t* out, int64_t frameCount);
    bool Seek(int64_t frame);
    bool HasError() const;
    // Why the last open or read failed.
    const char* Error() const;

private:
    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::filesystem::path path;
    bool floating = false;
    bool openFailed = false;
    std::vector<float> floats; // float files are read here first, then clamped to 16 bits
};

} // namespace engine
