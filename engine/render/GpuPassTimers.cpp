/*
 * Measures GPU time per render pass with elapsed-time queries, reading results only once they are
 * ready so that the CPU does not wait. BeginFrame decides whether a frame is timed, Switch ends
 * the running span and starts the next, and EndFrame queues the spans. Gather later turns them
 * into times, which Take hands over. GL allows one GL_TIME_ELAPSED query at a time, so a span must
 * end before another begins.
 */
#include "engine/render/detail/GpuPassTimers.h"

#include <algorithm>

namespace engine::detail {

namespace {

// Frames whose results are not in yet; older ones are given up (their queries reused) rather than
// waited for.
constexpr size_t kMaxWaiting = 16;
// Results nobody took are dropped oldest first past this many.
constexpr size_t kMaxFinished = 4096;

} // namespace

void GpuPassTimers::SetEnabled(bool enable, int stride) {
    if (!enable && timing) {
        glEndQuery(GL_TIME_ELAPSED);
        timing = false;
    }
    if (!enable) {
        open = false;
        drawing.spans.clear();
    }
    on = enable;
    every = std::max(stride, 1);
}

GLuint GpuPassTimers::NewQuery() {
    if (spare.empty()) {
        GLuint ids[8];
        glGenQueries(8, ids);
        spare.insert(spare.end(), ids, ids + 8);
    }
    const GLuint q = spare.back();
    spare.pop_back();
    return q;
}

void GpuPassTimers::BeginFrame(int64_t frame) {
    if (!on) {
        return;
    }
    Gather();
    drawing.frame = frame;
    drawing.spans.clear();
    // With every at 4, frames 0, 4 and 8 are timed; in the others Switch and EndFrame return at
    // once.
    open = frame % every == 0;
    timing = false;
}

void GpuPassTimers::Switch(RenderPass pass) {
    // Asking again for the running pass extends its span instead of spending another query.
    if (!open || (timing && pass == current)) {
        return;
    }
    if (timing) {
        glEndQuery(GL_TIME_ELAPSED);
        glFlush();
    }
    current = pass;
    const GLuint q = NewQuery();
    glBeginQuery(GL_TIME_ELAPSED, q);
    drawing.spans.push_back({pass, q});
    timing = true;
}

void GpuPassTimers::EndFrame() {
    if (!open) {
        return;
    }
    if (timing) {
        glEndQuery(GL_TIME_ELAPSED);
        timing = false;
    }
    open = false;
    // Gather reads spans.back(), so a frame without spans must not enter the queue.
    if (drawing.spans.empty()) {
        return;
    }
    waiting.push_back(std::move(drawing));
    drawing = {};
    while (waiting.size() > kMaxWaiting) {
        for (const Span& s : waiting.front().spans) {
            spare.push_back(s.query);
        }
        waiting.pop_front();
    }
}

void GpuPassTimers::Gather() {
    while (!waiting.empty()) {
        Frame& f = waiting.front();
        // The device finishes queries in order: the last one in says the frame is in.
        GLuint available = 0;
        glGetQueryObjectuiv(f.spans.back().query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) {
            return;
        }
        RenderPassTimes times;
        times.frame = f.frame;
        for (const Span& s : f.spans) {
            GLuint64 nanos = 0;
            glGetQueryObjectui64v(s.query, GL_QUERY_RESULT, &nanos);
            // Adds, because a pass entered twice has two spans. Nanoseconds become microseconds:
            // 2500 adds 2.5.
            times[s.pass] += static_cast<double>(nanos) / 1000.0;
            spare.push_back(s.query);
        }
        finished.push_back(times);
        // Dropping half at once, 2048 of 4097, keeps the costly erase at the front rare.
        if (finished.size() > kMaxFinished) {
            finished.erase(finished.begin(),
                           finished.begin() + static_cast<std::ptrdiff_t>(kMaxFinished / 2));
        }
        waiting.pop_front();
    }
}

std::vector<RenderPassTimes> GpuPassTimers::Take() {
    // In the middle of a timed frame this returns just what was gathered earlier.
    if (on && !open) {
        Gather();
    }
    std::vector<RenderPassTimes> out;
    out.swap(finished);
    return out;
}

void GpuPassTimers::Release() {
    SetEnabled(false);
    for (const Frame& f : waiting) {
        for (const Span& s : f.spans) {
            spare.push_back(s.query);
        }
    }
    waiting.clear();
    if (!spare.empty()) {
        glDeleteQueries(static_cast<GLsizei>(spare.size()), spare.data());
    }
    spare.clear();
    finished.clear();
}

} // namespace engine::detail
