/*
 * Static front for the single AudioBackend. Most calls pass straight through, while the loopback
 * renders also convert between the format the device mixes in and the one the caller wants. When
 * the two match, the backend writes directly into the result; otherwise it goes through a
 * temporary buffer.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/detail/AudioBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool AudioDevice::Open(const AudioDeviceSettings& settings) {
    return AudioBackend::Get().Open(settings);
}

void AudioDevice::Close() {
    AudioBackend::Get().Close();
}

bool AudioDevice::IsOpen() {
    return AudioBackend::Get().IsOpen();
}

bool AudioDevice::IsLoopback() {
    return AudioBackend::Get().IsOpen() && AudioBackend::Get().IsLoopback();
}

int AudioDevice::SampleRate() {
    return AudioBackend::Get().SampleRate();
}

int AudioDevice::Channels() {
    return AudioBackend::Get().Channels();
}

void AudioDevice::Update() {
    AudioBackend::Get().Update();
}

std::vector<float> AudioDevice::RenderLoopback(int frameCount) {
    std::vector<float> out;
    RenderLoopback(frameCount, out);
    return out;
}

void AudioDevice::RenderLoopback(int frameCount, std::vector<float>& out) {
    AudioBackend& backend = AudioBackend::Get();
    if (!IsLoopback() || frameCount <= 0) {
        out.clear();
        return;
    }
    size_t count = static_cast<size_t>(frameCount) * static_cast<size_t>(backend.Channels());
    // Render writes through a bare pointer, so the storage must be sized first: 735 stereo frames
    // take 1470 samples.
    out.resize(count);
    if (backend.LoopbackType() == AudioSampleType::Float32) {
        backend.Render(out.data(), frameCount);
        return;
    }
    std::vector<int16_t> pcm(count);
    backend.Render(pcm.data(), frameCount);
    // Dividing by 32768 maps -32768 to exactly -1, while 32767 ends just below 1.
    std::transform(pcm.begin(), pcm.end(), out.begin(),
                   [](int16_t s) { return static_cast<float>(s) / 32768.0f; });
}

std::vector<int16_t> AudioDevice::RenderLoopbackInt16(int frameCount) {
    AudioBackend& backend = AudioBackend::Get();
    if (!IsLoopback() || frameCount <= 0) {
        return {};
    }
    size_t count = static_cast<size_t>(frameCount) * static_cast<size_t>(backend.Channels());
    std::vector<int16_t> out(count);
    if (backend.LoopbackType() == AudioSampleType::Int16) {
        backend.Render(out.data(), frameCount);
        return out;
    }
    std::vector<float> mix(count);
    backend.Render(mix.data(), frameCount);
    std::transform(mix.begin(), mix.end(), out.begin(), [](float s) {
        // A mix can exceed full scale, so it is clamped before the cast: 0.5 gives 16384, but 1.0
        // gives 32768, which does not fit 16 bits and becomes 32767.
        return static_cast<int16_t>(std::lrint(std::clamp(s * 32768.0f, -32768.0f, 32767.0f)));
    });
    return out;
}

} // namespace engine
