#pragma once

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Result.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/GpuHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Triangles with per-vertex normals, texture coordinates and colours. Front faces wind so that
// Cross(b - a, c - a) points out of the surface. After changing the arrays, call UploadMeshData
// (or RecalculateNormals/RecalculateBounds, which do it) so the next draw sends the new data.
class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;
    std::vector<uint32_t> triangles;
    Bounds bounds;

    void RecalculateBounds();
    // Smooth normals from the triangles.
    void RecalculateNormals();
    void UploadMeshData() { ++version; }
    uint64_t Version() const { return version; }
    // Arrays of matching length and indices inside the vertices; otherwise why not.
    Result<> Validate() const;

    // Built in code, each inside the unit cube around the origin:
    //   Box       a cube of side 1
    //   Quad      a 1 x 1 square in the x-y plane facing -z (towards a camera looking along +z)
    //   Plane     a 1 x 1 square in the x-z plane facing up
    //   Cylinder  radius 0.5, height 1, along y
    //   Wedge     a ramp: a 1 x 1 base, full height at -z sloping down to nothing at +z
    static std::shared_ptr<Mesh> Box();
    static std::shared_ptr<Mesh> Quad();
    static std::shared_ptr<Mesh> Plane();
    static std::shared_ptr<Mesh> Cylinder(int segments = 16);
    static std::shared_ptr<Mesh> Wedge();
    // One of the names above, shared; nullptr for any other name.
    static std::shared_ptr<Mesh> Builtin(std::string_view name);

    // The JSON form the content tools write: {"positions": [x, y, z, ...], "normals": [...],
    // "uvs": [u, v, ...], "colors": [r, g, b, a, ...], "indices": [...]}; normals, uvs and colors are
    // optional (smooth normals, zero, white). label names the file in errors.
    static Result<std::shared_ptr<Mesh>> FromJsonText(std::string_view text, std::string_view label);

    detail::GpuHandle gpu;

private:
    uint64_t version = 1;
};

} // namespace engine
