#pragma once

#include <cstdint>

namespace engine::detail {

// The graphics objects behind a mesh or a texture, made lazily by the render device that draws it.
// Copies start without any (each copy uploads its own); the destructor hands them back to the
// device that made them, if it is still open.
struct GpuHandle {
    enum Kind : uint32_t { None = 0, MeshBuffers = 1, TextureObject = 2, RenderTarget = 3 };
    uint32_t kind = None;
    uint32_t ids[3] = {0, 0, 0};
    // Which device opening made them; 0 for none.
    uint64_t device = 0;
    // The content version they hold.
    uint64_t uploaded = 0;
    int width = 0;
    int height = 0;

    GpuHandle() = default;
    GpuHandle(const GpuHandle&) {}
    GpuHandle& operator=(const GpuHandle&) { return *this; }
    ~GpuHandle();
    void Release();
};

} // namespace engine::detail
