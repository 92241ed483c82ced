#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class AudioOutput {
    System,   // the system's default (or named) device: the windowed game
    Loopback, // no hardware; the mix is pulled with RenderLoopback: headless runs and tests
};

enum class AudioSampleType { Float32, Int16 };

struct AudioDeviceSettings {
    AudioOutput output = AudioOutput::System;
    std::string deviceName;                                // System only; empty for the default device
    int sampleRate = 44100;                                // Loopback only
    int channels = 2;                                      // Loopback only: 1 (mono), else stereo
    AudioSampleType sampleType = AudioSampleType::Float32; // Loopback only: the format rendered natively
};

// The process-wide OpenAL device and context. Sources, clips and listener state outlive it: closing
// stops every voice, and reopening lets them play again.
class AudioDevice {
public:
    // Opens the device, closing any open one first. A System device that cannot be opened falls back to
    // the loopback device with one log line. False (and silence) only when even loopback fails.
    static bool Open(const AudioDeviceSettings& settings = {});
    static void Close();

    static bool IsOpen();
    static bool IsLoopback();
    static int SampleRate();
    static int Channels();

    // Pushes listener, group and source state to OpenAL and reclaims finished one-shots.
    // Once a frame (it also refills streaming clips); RenderLoopback does it itself.
    static void Update();

    // Mixes the next frameCount frames of the loopback device, interleaved by channel. Sounds advance
    // only as far as they are rendered, so a headless loop renders each frame's worth to keep time.
    // Empty when no loopback device is open.
    static std::vector<float> RenderLoopback(int frameCount);
    // The same into out, which keeps its storage from one frame to the next; out is left empty when
    // no loopback device is open.
    static void RenderLoopback(int frameCount, std::vector<float>& out);
    static std::vector<int16_t> RenderLoopbackInt16(int frameCount);
};

} // namespace engine
