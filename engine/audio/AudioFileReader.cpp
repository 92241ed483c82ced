/*
 * Reads a sound file through libsndfile as 16-bit frames, chunk by chunk. Open decides the route:
 * integer files go straight into the caller's buffer, while float files pass through the floats
 * scratch buffer and ToPcm16. Read returns 0 and Seek false until an Open has succeeded.
 */
#include "engine/audio/detail/AudioFileReader.h"

#include <algorithm>
#include <cmath>

namespace engine {

int16_t AudioFileReader::ToPcm16(float s) {
    // NaN would be undefined in the conversion; treat it as silence.
    float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
    return static_cast<int16_t>(std::lrint(clamped * 32767.0f));
}

bool AudioFileReader::Open(const std::filesystem::path& where, int64_t maxChunkFrames) {
    Close();
    path = where;
    info = SF_INFO{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    // Remembered separately because a failed open leaves no handle for HasError to ask.
    openFailed = file == nullptr;
    if (!file) {
        return false;
    }
    // Integer files are read as they are; float files are clamped to -1..1 (as AudioClip::FromPcm
    // does) rather than rescaled by their peak, so loudness is kept.
    int subtype = info.format & SF_FORMAT_SUBMASK;
    floating = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    size_t room = floating && info.channels > 0
                      ? static_cast<size_t>(maxChunkFrames) * static_cast<size_t>(info.channels)
                      : 0;
    if (floats.size() < room) {
        floats.resize(room);
    }
    return true;
}

void AudioFileReader::Close() {
    if (file) {
        sf_close(file);
        file = nullptr;
    }
}

int64_t AudioFileReader::Read(int16_t* out, int64_t frameCount) {
    if (!file || frameCount <= 0) {
        return 0;
    }
    if (!floating) {
        return std::max<sf_count_t>(sf_readf_short(file, out, frameCount), 0);
    }
    // Held to what the scratch buffer fits: 4096 floats of stereo allow 2048 frames, so a larger
    // request comes back short before the end of the file.
    frameCount = std::min<int64_t>(frameCount, static_cast<int64_t>(floats.size()) / info.channels);
    sf_count_t got = std::max<sf_count_t>(sf_readf_float(file, floats.data(), frameCount), 0);
    std::transform(floats.begin(), floats.begin() + static_cast<std::ptrdiff_t>(got * info.channels), out,
                   ToPcm16);
    return got;
}

bool AudioFileReader::Seek(int64_t frame) {
    return file && sf_seek(file, frame, SEEK_SET) == frame;
}

bool AudioFileReader::HasError() const {
    return openFailed || (file && sf_error(file) != SF_ERR_NO_ERROR);
}

const char* AudioFileReader::Error() const {
    // With no file open, libsndfile answers a null handle with the reason the last open failed.
    return sf_strerror(file);
}

} // namespace engine
