#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fmt/format.h>
#include <sndfile.h>
#include <system_error>

namespace engine {

namespace {

constexpr int kMaxSampleRate = 768000;

uint64_t NextClipId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Why a clip's shape is unusable, or empty when it is fine.
std::string CheckShape(int sampleRate, int channels, size_t sampleCount) {
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate) {
        return fmt::format("sample rate {} is out of range", sampleRate);
    }
    if (channels != 1 && channels != 2) {
        return fmt::format("{} channels; only mono and stereo play", channels);
    }
    if (sampleCount == 0) {
        return "no audio in it";
    }
    if (sampleCount % static_cast<size_t>(channels) != 0) {
        return fmt::format("{} samples do not make whole {}-channel frames", sampleCount, channels);
    }
    return {};
}

int16_t ToPcm16(float s) {
    // NaN would be undefined in the conversion; treat it as silence.
    float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lrint(clamped * 32767.0f));
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

AudioClipResult AudioClip::FromPcm(std::string name, int sampleRate, int channels,
                                   std::vector<int16_t> samples) {
    AudioClipResult result;
    if (std::string why = CheckShape(sampleRate, channels, samples.size()); !why.empty()) {
        result.error = fmt::format("Audio clip '{}': {}", name, why);
        return result;
    }
    auto data = std::make_shared<Data>();
    data->id = NextClipId();
    data->name = std::move(name);
    data->sampleRate = sampleRate;
    data->channels = channels;
    data->frames = static_cast<int64_t>(samples.size()) / channels;
    data->samples = std::move(samples);
    result.clip.data = std::move(data);
    return result;
}

AudioClipResult AudioClip::FromPcm(std::string name, int sampleRate, int channels,
                                   std::span<const float> samples) {
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), ToPcm16);
    return FromPcm(std::move(name), sampleRate, channels, std::move(pcm));
}

AudioClipResult AudioClip::Load(const std::filesystem::path& path) {
    AudioClipResult result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        result.error = fmt::format("Audio file '{}' not found", path.string());
        return result;
    }

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        result.error =
            fmt::format("Audio file '{}' could not be decoded: {}", path.string(), sf_strerror(nullptr));
        return result;
    }
    if (info.channels != 1 && info.channels != 2) {
        result.error = fmt::format("Audio file '{}' is unusable: {}", path.string(),
                                   CheckShape(info.samplerate, info.channels, 1));
        return result;
    }
    // Integer files are read as they are; float files are clamped to -1..1 (as FromPcm does) rather
    // than rescaled by their peak, so loudness is kept.
    int subtype = info.format & SF_FORMAT_SUBMASK;
    bool floating = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;

    // Read in chunks rather than trusting the header's frame count: a damaged header may claim anything.
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<int16_t> samples;
    // Room for what the header claims, within reason: the samples are then neither copied as they
    // grow nor once more by the shrink below, each copy a second clip's worth at the load's peak. A
    // header that lies only costs the growing.
    constexpr sf_count_t kMaxReservedFrames = sf_count_t{48000} * 60 * 10;
    if (info.frames > 0) {
        samples.reserve(static_cast<size_t>(std::min(info.frames, kMaxReservedFrames) * info.channels));
    }
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames * info.channels));
    std::vector<float> floats(floating ? chunk.size() : 0);
    for (;;) {
        sf_count_t got = floating ? sf_readf_float(file.get(), floats.data(), kChunkFrames)
                                  : sf_readf_short(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) {
            break;
        }
        size_t count = static_cast<size_t>(got * info.channels);
        if (floating) {
            std::transform(floats.begin(), floats.begin() + static_cast<std::ptrdiff_t>(count), chunk.begin(),
                           ToPcm16);
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        result.error =
            fmt::format("Audio file '{}' could not be decoded: {}", path.string(), sf_strerror(file.get()));
        return result;
    }
    if (std::string why = CheckShape(info.samplerate, info.channels, samples.size()); !why.empty()) {
        result.error = fmt::format("Audio file '{}' is unusable: {}", path.string(), why);
        return result;
    }
    // Grown by doubling: a clip is held for as long as it may play, so it keeps no spare room.
    samples.shrink_to_fit();
    result = FromPcm(path.stem().string(), info.samplerate, info.channels, std::move(samples));
    if (result) {
        std::const_pointer_cast<Data>(result.clip.data)->source = path;
    }
    return result;
}

const std::vector<int16_t>& AudioClip::Data::Decoded() const {
    if (samples.empty() && !source.empty()) {
        AudioClipResult again = Load(source);
        // The file changed under us: a clip keeps its shape, so only the same one is taken.
        if (again && again.clip.data->channels == channels && again.clip.data->frames == frames) {
            samples = std::move(again.clip.data->samples);
        } else {
            Log::Error("Audio: clip '{}' could not be read again from '{}': {}", name, source.string(),
                       again ? "the file changed" : again.error);
        }
    }
    return samples;
}

void AudioClip::Data::Release() const {
    if (!source.empty()) {
        std::vector<int16_t>().swap(samples);
    }
}

const std::string& AudioClip::Name() const {
    static const std::string none;
    return data ? data->name : none;
}

int AudioClip::SampleRate() const {
    return data ? data->sampleRate : 0;
}

int AudioClip::Channels() const {
    return data ? data->channels : 0;
}

int64_t AudioClip::Frames() const {
    return data ? data->frames : 0;
}

float AudioClip::Length() const {
    return data ? static_cast<float>(static_cast<double>(Frames()) / data->sampleRate) : 0.0f;
}

std::span<const int16_t> AudioClip::Samples() const {
    return data ? std::span<const int16_t>(data->Decoded()) : std::span<const int16_t>();
}

size_t AudioClip::ResidentBytes() const {
    return data ? data->samples.capacity() * sizeof(int16_t) : 0;
}

} // namespace engine
