#pragma once

#include "engine/core/FrameProfile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace quillory {

// The sections a simulated frame is split into in the figures: all but drawing.
inline constexpr std::array<engine::FrameSection, 9> kSimulationSections = {
    engine::FrameSection::Input,    engine::FrameSection::Update,     engine::FrameSection::PhysicsStep,
    engine::FrameSection::Contacts, engine::FrameSection::Navigation, engine::FrameSection::Animation,
    engine::FrameSection::UI,       engine::FrameSection::Audio,      engine::FrameSection::Other,
};

// A benchmark's frames by section, and its slowest frames with what took their time. Sized before
// the frames run, so keeping them costs the frames nothing but the copies.
class FrameSplits {
public:
    static constexpr size_t kSlowestFrames = 10;

    explicit FrameSplits(size_t frames);

    void Add(int64_t frame, double simulationMicros, const engine::FrameSplit& split);

    // Each section's p50 and p99, by section name.
    nlohmann::ordered_json Sections() const;
    // The slowest frames, slowest first: number, time, processor time, the largest section and the
    // component call that took longest.
    nlohmann::ordered_json Slowest() const;

private:
    struct SlowFrame {
        int64_t frame = 0;
        double micros = 0;
        engine::FrameSplit split;
    };
    std::array<std::vector<double>, kSimulationSections.size()> sections;
    std::vector<SlowFrame> slowest;
};

} // namespace quillory
