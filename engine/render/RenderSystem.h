#pragma once

#include "engine/core/Image.h"
#include "engine/core/Result.h"
#include "engine/render/RenderPassTimes.h"
#include "engine/render/RenderPath.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

struct RenderSystemOptions {
    // Wait for the display between frames.
    bool vsync = true;
};

// Drawing for a windowed engine, from its start to Shutdown (or destruction): opens an OpenGL 3.3
// core context on the engine's window (made with WindowFlags()), and in every frame's Render phase
// draws the enabled cameras, shows the frame and keeps it for ReadLastFrame. F11 and Alt+Enter
// switch between the window and the full screen; cameras follow the window's size. A headless
// engine opens nothing and draws nothing (components still load and particles still simulate).
// One at a time.
class RenderSystem {
public:
    explicit RenderSystem(Engine& engine, RenderSystemOptions options = {});
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The SDL window flags the engine's window needs (EngineOptions::windowFlags).
    static uint32_t WindowFlags();

    // False when a windowed engine could not get OpenGL 3.3; error() says why (for the caller to
    // report).
    bool ok() const;
    const std::string& error() const;
    // A graphics device is open (windowed and ok).
    bool HasDevice() const;
    void Shutdown();

    // The last frame shown, rows from the top; empty before the first frame or without a device. A
    // frame drawn straight into the window is drawn again for this (into the renderer's own frame,
    // with render textures as the frame left them).
    Image ReadLastFrame() const;
    int64_t FramesDrawn() const;

    // How frames are drawn from now on (RenderPath); the defaults without a device.
    RenderPath path() const;
    void SetPath(const RenderPath& path);
    // Frames go straight into the window's buffers: the path asks for it and the window's buffers
    // can take them (double-buffered, 24 bits of depth or more).
    bool DrawsToWindow() const;

    // Times each pass of the frames drawn from now on with the device's timer queries (off by
    // default: each pass then goes to the device on its own, which costs a software rasteriser a
    // good part of the frame's time). With every above 1, one frame in that many is timed, and the
    // frames between take the time they take untimed.
    void TimePasses(bool on, int every = 1);
    // The timed frames whose results are in since the last call, oldest first; a frame's results
    // come a frame or more after it was drawn.
    std::vector<RenderPassTimes> TakePassTimes();
    // The shader programs the device has built so far (a software driver holds each one's machine
    // code); 0 without a device.
    size_t ProgramsBuilt() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace engine
