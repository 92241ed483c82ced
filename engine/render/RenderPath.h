#pragma once

namespace engine {

// How the renderer goes about a frame. The defaults are the fast path; the other settings draw as
// the renderer first did, and the picture is the same to the eye either way.
struct RenderPath {
    // Lays down the depth of the opaque surfaces before shading them, so that each pixel is shaded
    // once, for the surface that shows.
    bool depthPrepass = true;
    // Texels on a side of the sun's shadow map (clamped to 64..4096).
    int shadowMapSize = 640;
    // Soft shadows from four filtered lookups a texel apart, each a 2 x 2 comparison. Otherwise one
    // such lookup: on a map of half the texels its edge is as wide on the ground as the four
    // lookups' on the full map, for a quarter of the sampling and of the map's drawing.
    bool softShadowFourTaps = false;
    // Fits the shadow map to the heights of the surfaces the camera sees and leaves out the casters
    // off it; otherwise it spans the camera's view between the lowest and highest caster anywhere.
    bool shadowsFitView = true;
    // Draws the screen's frame straight into the window's buffers (when the window has a depth
    // buffer of 24 bits or more); otherwise into a frame of the renderer's own, copied to the window
    // when shown. The copy costs a software rasteriser as much as a pass of its own.
    bool drawToWindow = true;
};

} // namespace engine
