/*
 * Collects a benchmark's frames as they are simulated and turns them into JSON figures afterwards.
 * Add feeds two stores: a list of times per section, which Sections boils down to percentiles, and
 * a short list of the slowest frames in descending order, which Slowest writes out as it stands.
 */
#include "app/FrameSplits.h"

#include "app/Benchmark.h"

#include <algorithm>
#include <utility>

namespace quillory {

FrameSplits::FrameSplits(size_t frames) {
    for (auto& section : sections) {
        section.reserve(frames);
    }
    // One place more than is kept, since Add inserts before it drops the last.
    slowest.reserve(kSlowestFrames + 1);
}

void FrameSplits::Add(int64_t frame, double simulationMicros, const engine::FrameSplit& split) {
    for (size_t i = 0; i < kSimulationSections.size(); ++i) {
        sections[i].push_back(split.micros[static_cast<size_t>(kSimulationSections[i])]);
    }
    // A full list turns away a frame that only ties with its last entry, so the earlier one stays.
    if (slowest.size() == kSlowestFrames && simulationMicros <= slowest.back().micros) {
        return;
    }
    // The comparison is reversed because the list descends: with 90, 70 and 50 kept, a new 70 goes
    // in before the 50, behind its equal.
    const auto at = std::upper_bound(slowest.begin(), slowest.end(), simulationMicros,
                                     [](double micros, const SlowFrame& f) { return micros > f.micros; });
    slowest.insert(at, SlowFrame{frame, simulationMicros, split});
    if (slowest.size() > kSlowestFrames) {
        slowest.pop_back();
    }
}

nlohmann::ordered_json FrameSplits::Sections() const {
    nlohmann::ordered_json out;
    for (size_t i = 0; i < kSimulationSections.size(); ++i) {
        const Percentiles p = Summarise(sections[i]);
        out[engine::FrameSectionName(kSimulationSections[i])] = {{"p50", Rounded(p.p50)},
                                                                 {"p99", Rounded(p.p99)}};
    }
    return out;
}

nlohmann::ordered_json FrameSplits::Slowest() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const SlowFrame& f : slowest) {
        nlohmann::ordered_json j;
        j["frame"] = f.frame;
        j["micros"] = Rounded(f.micros);
        j["cpuMicros"] = Rounded(f.split.cpuMicros);
        // Only a strictly larger time replaces the choice, so a tie goes to the section listed
        // first in kSimulationSections.
        engine::FrameSection phase = kSimulationSections[0];
        for (engine::FrameSection s : kSimulationSections) {
            if (f.split.micros[static_cast<size_t>(s)] > f.split.micros[static_cast<size_t>(phase)]) {
                phase = s;
            }
        }
        j["phase"] = engine::FrameSectionName(phase);
        j["phaseMicros"] = Rounded(f.split.micros[static_cast<size_t>(phase)]);
        // Without a recorded component call these keys are left out altogether.
        if (f.split.slowestType) {
            j["component"] = engine::FrameProfile::TypeName(*f.split.slowestType);
            j["hook"] = f.split.slowestHook ? f.split.slowestHook : "";
            j["componentPhase"] = engine::FrameSectionName(f.split.slowestSection);
            j["componentMicros"] = Rounded(f.split.slowestMicros);
        }
        out.push_back(std::move(j));
    }
    return out;
}

} // namespace quillory
