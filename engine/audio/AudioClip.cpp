#include "engine/audio/AudioClip.h"

#include "engine/audio/detail/AudioFileReader.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fmt/format.h>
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
    std::transform(samples.begin(), samples.end(), pcm.begin(), AudioFileReader::ToPcm16);
    return FromPcm(std::move(name), sampleRate, channels, std::move(pcm));
}

namespace {

// Reads the whole file, checking it as Load promises. Keeps the samples in keep when given (room
// made for expectedFrames up front), else only counts the frames, so checking holds no samples.
AudioClipResult Decode(const std::filesystem::path& path, std::vector<int16_t>* keep, int64_t& frames,
                       int& sampleRate, int& channels, int64_t expectedFrames = 0) {
    AudioClipResult result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        result.error = fmt::format("Audio file '{}' not found", path.string());
        return result;
    }

    // Read in chunks rather than trusting the header's frame count: a damaged header may claim anything.
    constexpr int64_t kChunkFrames = 4096;
    AudioFileReader reader;
    if (!reader.Open(path, kChunkFrames)) {
        result.error = fmt::format("Audio file '{}' could not be decoded: {}", path.string(), reader.Error());
        return result;
    }
    if (reader.Channels() != 1 && reader.Channels() != 2) {
        result.error = fmt::format("Audio file '{}' is unusable: {}", path.string(),
                                   CheckShape(reader.SampleRate(), reader.Channels(), 1));
        return result;
    }
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames * reader.Channels()));
    if (keep) {
        // Room for what the load counted: the samples are then neither copied as they grow nor kept
        // with spare room. A file that changed since only costs the growing.
        keep->clear();
        keep->reserve(static_cast<size_t>(expectedFrames * reader.Channels()));
    }
    frames = 0;
    for (;;) {
        int64_t got = reader.Read(chunk.data(), kChunkFrames);
        if (got <= 0) {
            break;
        }
        frames += got;
        if (keep) {
            keep->insert(keep->end(), chunk.begin(),
                         chunk.begin() + static_cast<std::ptrdiff_t>(got * reader.Channels()));
        }
    }
    if (reader.HasError()) {
        result.error = fmt::format("Audio file '{}' could not be decoded: {}", path.string(), reader.Error());
        return result;
    }
    sampleRate = reader.SampleRate();
    channels = reader.Channels();
    if (std::string why = CheckShape(sampleRate, channels, static_cast<size_t>(frames * channels));
        !why.empty()) {
        result.error = fmt::format("Audio file '{}' is unusable: {}", path.string(), why);
    }
    return result;
}

} // namespace

AudioClipResult AudioClip::Load(const std::filesystem::path& path) {
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    AudioClipResult result = Decode(path, nullptr, frames, sampleRate, channels);
    if (!result) {
        return result;
    }
    // Checked whole, then nothing kept: the samples are read again when first wanted, so a clip that
    // has not played costs no memory.
    auto data = std::make_shared<Data>();
    data->id = NextClipId();
    data->name = path.stem().string();
    data->sampleRate = sampleRate;
    data->channels = channels;
    data->frames = frames;
    data->source = path;
    result.clip.data = std::move(data);
    return result;
}

const std::vector<int16_t>& AudioClip::Data::Decoded() const {
    if (samples.empty() && !source.empty() && !unreadable) {
        std::vector<int16_t> pcm;
        int64_t gotFrames = 0;
        int gotRate = 0;
        int gotChannels = 0;
        AudioClipResult again = Decode(source, &pcm, gotFrames, gotRate, gotChannels, frames);
        // The file changed under us: a clip keeps its shape, so only the same one is taken.
        if (again && gotChannels == channels && gotFrames == frames && gotRate == sampleRate) {
            samples = std::move(pcm);
        } else {
            ReportUnreadable(again ? "the file changed" : again.error);
        }
    }
    return samples;
}

void AudioClip::Data::ReportUnreadable(const std::string& why) const {
    // Once: a clip played often would otherwise log on every play, and reading a broken file again
    // on every play would cost a frame each time.
    if (!unreadable) {
        unreadable = true;
        Log::Error("Audio: clip '{}' could not be read again from '{}': {}; it stays silent", name,
                   source.string(), why);
    }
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
