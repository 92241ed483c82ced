#pragma once

// Timer queries around the passes of a frame, read once the device has finished that frame, so
// timing never waits for the device. Private to engine/render.

#include "engine/render/RenderPassTimes.h"

#include <cstdint>
#include <deque>
#include <epoxy/gl.h>
#include <vector>

namespace engine::detail {

class GpuPassTimers {
public:
    // Off, the calls below do nothing and cost nothing. On, one frame in every `every` is timed:
    // the flushes that part the passes cost a software rasteriser time of their own, which frames
    // left untimed do not pay.
    void SetEnabled(bool on, int every = 1);
    bool enabled() const { return on; }

    // Opens the timing of a frame, first gathering the frames the device has finished.
    void BeginFrame(int64_t frame);
    // The device's work from here on counts to pass. A change of pass hands the work so far to the
    // device (a flush), so that a driver that gathers a whole frame before drawing it (a software
    // rasteriser) draws each pass apart and its timer measures that pass alone.
    void Switch(RenderPass pass);
    RenderPass pass() const { return current; }
    void EndFrame();

    // The frames finished since the last call, oldest first.
    std::vector<RenderPassTimes> Take();
    // Deletes the queries; the device's context is current.
    void Release();

private:
    struct Span {
        RenderPass pass;
        GLuint query;
    };
    struct Frame {
        int64_t frame = 0;
        std::vector<Span> spans;
    };
    void Gather();
    GLuint NewQuery();

    bool on = false;
    int every = 1;
    bool open = false;
    bool timing = false;
    RenderPass current = RenderPass::Scene;
    Frame drawing;
    std::deque<Frame> waiting;
    std::vector<GLuint> spare;
    std::vector<RenderPassTimes> finished;
};

} // namespace engine::detail
