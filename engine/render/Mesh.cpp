/*
 * Builds triangle meshes, either from code for a few simple shapes or from JSON text, and computes
 * the normals and bounds derived from their arrays. The flat shapes are put together face by face
 * by one helper that appends vertices and corrects the winding, while the cylinder writes its
 * arrays itself; the shapes then pass through a common last step that names them and sets their
 * bounds. The JSON path reads the arrays, validates them, fills in absent normals and computes the
 * bounds, in that order. Recalculating normals or bounds also raises the mesh's version number,
 * which is how a change to the arrays is announced.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Files.h"

#include <cmath>
#include <fmt/format.h>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Appends a flat-shaded polygon (a fan over its corners) with one normal, winding it outwards.
void AddFace(Mesh& m, std::initializer_list<Vector3> corners, Vector3 normal,
             std::initializer_list<Vector2> uvs = {}) {
    // Indices are offsets into the whole mesh, so the vertex count before this face is the base
    // that its triangles add to.
    const auto base = static_cast<uint32_t>(m.vertices.size());
    auto uv = uvs.begin();
    for (Vector3 c : corners) {
        m.vertices.push_back(c);
        m.normals.push_back(normal);
        // A face with too few uvs, or none, gets zeros for the rest, so the four vertex arrays
        // grow in step and keep the equal lengths Validate asks for.
        m.uv.push_back(uv != uvs.end() ? *uv++ : Vector2());
        m.colors.push_back(Color::white);
    }
    const auto n = static_cast<uint32_t>(corners.size());
    // Four corners give (0, 1, 2) and (0, 2, 3), each plus base. The fan needs a convex polygon
    // with its corners listed in order around the edge. Writing i + 1 < n rather than i < n - 1
    // keeps an empty list from wrapping the unsigned count.
    for (uint32_t i = 1; i + 1 < n; ++i) {
        uint32_t a = base, b = base + i, c = base + i + 1;
        Vector3 cross = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        // A triangle whose cross product points against the normal has two corners swapped, so
        // callers may list corners in either direction but must pass a normal that points out of
        // the surface.
        if (Vector3::Dot(cross, normal) < 0.0f) {
            std::swap(b, c);
        }
        m.triangles.insert(m.triangles.end(), {a, b, c});
    }
}

// Call it after the last vertex is added, because the bounds are taken from the vertices present
// at this moment.
std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, const char* name) {
    m->name = name;
    m->RecalculateBounds();
    return m;
}

} // namespace

// Gives an empty mesh default bounds, and still raises the version in that case.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
    } else {
        // Starting from the first vertex rather than from zero keeps the origin out of the box
        // when the mesh lies away from it.
        Vector3 lo = vertices[0], hi = vertices[0];
        for (Vector3 v : vertices) {
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        bounds.SetMinMax(lo, hi);
    }
    ++version;
}

// Replaces the normals with sums over the triangles that use each vertex. Corners that share an
// index come out smooth, while vertices duplicated per face, as AddFace makes them, stay flat.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Triangles with an index past the vertices are skipped, so this can run on arrays that
        // have not been through Validate.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) {
            continue;
        }
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large triangles weigh more in the sum than small ones.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) {
        // A vertex used by no triangle, or whose triangles cancel out or have no area, has a zero
        // sum with no direction; it gets up instead.
        n = n.sqrMagnitude() > 0.0f ? n.normalized() : Vector3::up;
    }
    ++version;
}

// Stops at the first problem found. Normals, uvs and colors may be empty, but when present they
// need one entry per vertex. Indices are zero-based, so with 4 vertices the index 3 passes and 4
// fails.
Result<> Mesh::Validate() const {
    if (!normals.empty() && normals.size() != vertices.size()) {
        return Error(fmt::format("{} normals for {} vertices", normals.size(), vertices.size()));
    }
    if (!uv.empty() && uv.size() != vertices.size()) {
        return Error(fmt::format("{} uvs for {} vertices", uv.size(), vertices.size()));
    }
    if (!colors.empty() && colors.size() != vertices.size()) {
        return Error(fmt::format("{} colors for {} vertices", colors.size(), vertices.size()));
    }
    if (triangles.size() % 3 != 0) {
        return Error(fmt::format("{} indices is not a whole number of triangles", triangles.size()));
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (triangles[i] >= vertices.size()) {
            return Error(
                fmt::format("index {} at {} is past the {} vertices", triangles[i], i, vertices.size()));
        }
    }
    return Ok();
}

// Each side has its own four corners, 24 vertices and 36 indices in all, since a corner shared
// between sides could hold only one normal and one uv.
std::shared_ptr<Mesh> Mesh::Box() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    const std::initializer_list<Vector2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    AddFace(*m, {{h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}}, Vector3::right, uvs);
    AddFace(*m, {{-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}}, Vector3::left, uvs);
    AddFace(*m, {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}}, Vector3::up, uvs);
    AddFace(*m, {{-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}}, Vector3::down, uvs);
    AddFace(*m, {{h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}}, Vector3::forward, uvs);
    AddFace(*m, {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}}, Vector3::back, uvs);
    return Finish(m, "Box");
}

std::shared_ptr<Mesh> Mesh::Quad() {
    auto m = std::make_shared<Mesh>();
    // The first three corners wind towards +z, against the normal, so AddFace swaps them and
    // stores (0, 2, 1) and (0, 3, 2).
    AddFace(*m, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, Vector3::back,
            {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return Finish(m, "Quad");
}

std::shared_ptr<Mesh> Mesh::Plane() {
    auto m = std::make_shared<Mesh>();
    AddFace(*m, {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}}, Vector3::up,
            {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return Finish(m, "Plane");
}

// Fewer than 3 segments would enclose no volume, so the count is raised to 3. The default 16 gives
// 17 side columns of 2 vertices and two caps of 18, 70 vertices in total.
std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
    segments = std::max(segments, 3);
    auto m = std::make_shared<Mesh>();
    const float r = 0.5f, h = 0.5f;
    const float step = 6.2831853f / static_cast<float>(segments);
    // Sides share a smooth normal per column; caps are flat.
    for (int i = 0; i <= segments; ++i) {
        // The loop runs one column past the last segment: the first and last columns share a
        // position, but u is 0 in one and 1 in the other, so a texture wraps once without running
        // backwards across the closing segment.
        float a = step * static_cast<float>(i);
        Vector3 n(std::cos(a), 0.0f, std::sin(a));
        float u = static_cast<float>(i) / static_cast<float>(segments);
        // Bottom goes first and top second, so column i owns indices 2i and 2i + 1; the side
        // triangles below rely on this order.
        m->vertices.push_back({n.x * r, -h, n.z * r});
        m->vertices.push_back({n.x * r, h, n.z * r});
        m->normals.insert(m->normals.end(), {n, n});
        m->uv.insert(m->uv.end(), {Vector2(u, 0.0f), Vector2(u, 1.0f)});
        m->colors.insert(m->colors.end(), {Color::white, Color::white});
    }
    for (int i = 0; i < segments; ++i) {
        auto b = static_cast<uint32_t>(i * 2);
        // Goes round the quad between two columns. For i = 1, b is 2 and the corners are 2, 4, 5,
        // 3, split into (2, 4, 5) and (2, 5, 3).
        uint32_t quad[4] = {b, b + 2, b + 3, b + 1};
        for (auto [x, y, z] : {std::array<uint32_t, 3>{quad[0], quad[1], quad[2]},
                               std::array<uint32_t, 3>{quad[0], quad[2], quad[3]}}) {
            Vector3 cross = Vector3::Cross(m->vertices[y] - m->vertices[x], m->vertices[z] - m->vertices[x]);
            // The sum of the three corners without its height points from the axis towards the
            // triangle, which serves as the outward direction for the winding test.
            Vector3 out = m->vertices[x] + m->vertices[y] + m->vertices[z];
            out.y = 0.0f;
            if (Vector3::Dot(cross, out) < 0.0f) {
                std::swap(y, z);
            }
            m->triangles.insert(m->triangles.end(), {x, y, z});
        }
    }
    for (float y : {h, -h}) {
        Vector3 n = y > 0 ? Vector3::up : Vector3::down;
        // Caps get vertices of their own because their normals differ from those of the sides. The
        // index is taken before the centre is added, so the rim starts at center + 1.
        const auto center = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({0.0f, y, 0.0f});
        m->normals.push_back(n);
        m->uv.push_back({0.5f, 0.5f});
        m->colors.push_back(Color::white);
        for (int i = 0; i <= segments; ++i) {
            float a = step * static_cast<float>(i);
            m->vertices.push_back({std::cos(a) * r, y, std::sin(a) * r});
            m->normals.push_back(n);
            // Maps the cap onto the circle that fits in the unit uv square, with the centre at
            // (0.5, 0.5).
            m->uv.push_back({0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
            m->colors.push_back(Color::white);
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t a = center, b = center + 1 + static_cast<uint32_t>(i), c = b + 1;
            Vector3 cross = Vector3::Cross(m->vertices[b] - m->vertices[a], m->vertices[c] - m->vertices[a]);
            if (Vector3::Dot(cross, n) < 0.0f) {
                std::swap(b, c);
            }
            m->triangles.insert(m->triangles.end(), {a, b, c});
        }
    }
    return Finish(m, "Cylinder");
}

std::shared_ptr<Mesh> Mesh::Wedge() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    // The ramp falls by 1 in y while z grows by 1, so its normal leans equally towards +y and +z.
    Vector3 slope = Vector3(0.0f, 1.0f, 1.0f).normalized();
    AddFace(*m, {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}}, Vector3::back);
    AddFace(*m, {{-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}}, Vector3::down);
    AddFace(*m, {{-h, h, -h}, {h, h, -h}, {h, -h, h}, {-h, -h, h}}, slope);
    AddFace(*m, {{h, -h, -h}, {h, -h, h}, {h, h, -h}}, Vector3::right);
    AddFace(*m, {{-h, -h, h}, {-h, -h, -h}, {-h, h, -h}}, Vector3::left);
    return Finish(m, "Wedge");
}

// Makes a shape on the first request and hands the same mesh to later callers, so a change made
// through one pointer shows for all of them. Unknown names are not stored.
std::shared_ptr<Mesh> Mesh::Builtin(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> shapes;
    if (auto it = shapes.find(name); it != shapes.end()) {
        return it->second;
    }
    std::shared_ptr<Mesh> made;
    if (name == "Box") {
        made = Box();
    } else if (name == "Quad") {
        made = Quad();
    } else if (name == "Plane") {
        made = Plane();
    } else if (name == "Cylinder") {
        made = Cylinder();
    } else if (name == "Wedge") {
        made = Wedge();
    } else {
        return nullptr;
    }
    shapes.emplace(std::string(name), made);
    return made;
}

Result<std::shared_ptr<Mesh>> Mesh::FromJsonText(std::string_view text, std::string_view label) {
    Result<nlohmann::json> parsed = ParseJson(text, label);
    if (!parsed) {
        return Error(parsed.error());
    }
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_object()) {
        return Error(fmt::format("{}: expected an object", label));
    }
    auto mesh = std::make_shared<Mesh>();
    // Appends one named array to out. An absent key is an error only when required; a present one
    // must hold numbers in whole groups, so 7 positions in groups of 3 are refused.
    auto numbers = [&](const char* key, size_t group, bool required, std::vector<float>& out) -> Result<> {
        auto it = doc.find(key);
        if (it == doc.end()) {
            return required ? Result<>(Error(fmt::format("{}: {}: missing", label, key))) : Ok();
        }
        if (!it->is_array()) {
            return Error(fmt::format("{}: {}: expected an array of numbers", label, key));
        }
        for (size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_number()) {
                return Error(fmt::format("{}: {}[{}]: expected a number", label, key, i));
            }
            out.push_back((*it)[i].get<float>());
        }
        if (out.size() % group != 0) {
            return Error(fmt::format("{}: {}: {} numbers is not a whole number of groups of {}", label, key,
                                     out.size(), group));
        }
        return Ok();
    };
    std::vector<float> p, n, t, c;
    for (auto [key, group, required, out] :
         {std::tuple{"positions", size_t{3}, true, &p}, std::tuple{"normals", size_t{3}, false, &n},
          std::tuple{"uvs", size_t{2}, false, &t}, std::tuple{"colors", size_t{4}, false, &c}}) {
        if (auto r = numbers(key, group, required, *out); !r) {
            return Error(r.error());
        }
    }
    for (size_t i = 0; i + 2 < p.size(); i += 3) {
        mesh->vertices.push_back({p[i], p[i + 1], p[i + 2]});
    }
    for (size_t i = 0; i + 2 < n.size(); i += 3) {
        // Normals in the file need not have unit length.
        mesh->normals.push_back(Vector3(n[i], n[i + 1], n[i + 2]).normalized());
    }
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
        mesh->uv.push_back({t[i], t[i + 1]});
    }
    for (size_t i = 0; i + 3 < c.size(); i += 4) {
        mesh->colors.push_back({c[i], c[i + 1], c[i + 2], c[i + 3]});
    }
    auto idx = doc.find("indices");
    if (idx == doc.end() || !idx->is_array()) {
        return Error(fmt::format("{}: indices: expected an array of whole numbers", label));
    }
    for (size_t i = 0; i < idx->size(); ++i) {
        const auto& v = (*idx)[i];
        // A number written with a fraction, such as 2.0, is refused along with negative ones.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0)) {
            return Error(fmt::format("{}: indices[{}]: expected a whole number, 0 or more", label, i));
        }
        mesh->triangles.push_back(v.get<uint32_t>());
    }
    // The lengths are compared only here, once all arrays are filled. Absent uvs and colors stay
    // empty, which passes.
    if (auto valid = mesh->Validate(); !valid) {
        return Error(fmt::format("{}: {}", label, valid.error()));
    }
    if (mesh->normals.empty()) {
        mesh->RecalculateNormals();
    }
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace engine
