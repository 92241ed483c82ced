#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/CoverageGrid.h"
#include "game/paint/MaskCamera.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/SimpleCar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace paint_proof {

struct Box {
    float x0, z0, x1, z1;
};

// What the proof needs of the starter car: the brush it paints with and how close its body comes
// to a wall.
struct Brush {
    float sizeX = 5.0f; // the car's construction default when its template gives none
    float sizeZ = 5.0f;
    float offsetX = 0.0f; // in the car's own axes: x right, z forward
    float offsetZ = 0.0f;
    float clearance = 0.0f; // half the diagonal of the car's box: it fits at any heading
    float halfWidth = 0.0f; // half its narrower side: what it reaches at any heading
};

// The starter car's brush and body, from its template file as the game loads it.
inline Brush StarterBrush(const std::filesystem::path& templateFile) {
    Brush b;
    std::ifstream in(templateFile);
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json& root = doc.at("objects").at(0);
    float sx = 1.0f, sz = 1.0f;
    for (const auto& c : root.at("components")) {
        const std::string type = c.value("type", "");
        if (type == "Car") {
            if (c.contains("brushSize")) {
                b.sizeX = c["brushSize"].at(0).get<float>();
                b.sizeZ = c["brushSize"].at(1).get<float>();
            }
            if (c.contains("brushOffset")) {
                b.offsetX = c["brushOffset"].at(0).get<float>();
                b.offsetZ = c["brushOffset"].at(2).get<float>();
            }
        } else if (type == "BoxCollider" && !c.value("isTrigger", false) && c.contains("size")) {
            sx = std::max(sx, c["size"].at(0).get<float>());
            sz = std::max(sz, c["size"].at(2).get<float>());
        }
    }
    b.clearance = 0.5f * std::hypot(sx, sz);
    b.halfWidth = 0.5f * std::min(sx, sz);
    return b;
}

// The level as the proof sees it, read from the loaded scene.
struct Level {
    float halfSize = 0.0f;
    int gridSize = 0;
    float spawnX = 0.0f, spawnZ = 0.0f;
    std::vector<Box> solids; // every solid box collider but the ground and the car's
    // A colourable object: its stamp's grid rectangle (when it has one) and the triggers a car meets.
    struct Colourable {
        std::string name;
        bool stamps = false;
        float x = 0, z = 0, sizeX = 0, sizeZ = 0;
        std::vector<Box> triggers;
    };
    std::vector<Colourable> colourables;
};

inline Box WorldBox(const engine::BoxCollider& c) {
    const engine::Transform& t = *c.gameObject->transform;
    const engine::Vector3 centre = c.center;
    const engine::Vector3 size = c.size;
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 8; ++k) {
        const engine::Vector3 local(centre.x + size.x * ((k & 1) ? 0.5f : -0.5f),
                                    centre.y + size.y * ((k & 2) ? 0.5f : -0.5f),
                                    centre.z + size.z * ((k & 4) ? 0.5f : -0.5f));
        const engine::Vector3 w = t.TransformPoint(local);
        b.x0 = std::min(b.x0, w.x);
        b.z0 = std::min(b.z0, w.z);
        b.x1 = std::max(b.x1, w.x);
        b.z1 = std::max(b.z1, w.z);
    }
    return b;
}

inline bool Under(const engine::GameObject* go, const engine::GameObject* root) {
    for (const engine::Transform* t = go->transform; t; t = t->parent()) {
        if (t->gameObject == root) {
            return true;
        }
    }
    return false;
}

// Reads the loaded level: the mask camera's L and grid size, the spawn, the solids, the stamps.
inline Level ReadLevel(const engine::GameObject* car) {
    Level level;
    if (quillory::MaskCamera* mask = engine::Object::FindObjectOfType<quillory::MaskCamera>()) {
        level.gridSize = mask->Grid().Size();
        if (engine::Camera* cam = mask->maskCamera) {
            level.halfSize = cam->orthographicSize;
        }
    }
    if (engine::GameObject* spawn = engine::GameObject::FindWithTag("PlayerSpawn")) {
        level.spawnX = spawn->transform->position().x;
        level.spawnZ = spawn->transform->position().z;
    }
    for (engine::BoxCollider* c : engine::Object::FindObjectsOfType<engine::BoxCollider>()) {
        // Police and civil cars drive out of the way; they are no walls.
        if (c->isTrigger || c->gameObject->tag == "Ground" || (car && Under(c->gameObject, car)) ||
            c->gameObject->GetComponentInParent<quillory::PathfindingCarFollow>(true) ||
            c->gameObject->GetComponentInParent<quillory::SimpleCar>(true)) {
            continue;
        }
        level.solids.push_back(WorldBox(*c));
    }
    for (quillory::ColorizeObject* o : engine::Object::FindObjectsOfType<quillory::ColorizeObject>()) {
        Level::Colourable& c = level.colourables.emplace_back();
        c.name = o->gameObject->name;
        if (engine::Transform* sprite = o->spriteTransform) {
            const engine::Vector3 at = sprite->position();
            const engine::Vector3 scale = sprite->localScale();
            c.stamps = true;
            c.x = at.x;
            c.z = at.z;
            c.sizeX = scale.x * quillory::ColorizeObject::kStampFactor;
            c.sizeZ = scale.y * quillory::ColorizeObject::kStampFactor;
        }
        for (engine::BoxCollider* b : o->gameObject->GetComponents<engine::BoxCollider>()) {
            if (b->isTrigger) {
                c.triggers.push_back(WorldBox(*b));
            }
        }
    }
    return level;
}

struct Result {
    bool spawnFree = false;
    int unpaintedCells = 0;
    std::vector<std::string> unpaintedExamples; // world points of a few unpainted cells
    std::vector<std::string> untouchable;       // colourable objects no reachable car meets (they
                                                // stamp nothing)
};

// The proof. The car's centre moves on a lattice of kStep over the ground; a lattice point is
// free when the car's body, at any heading, clears every solid box (each grown by the car's half
// diagonal), and reachable when a chain of free neighbours joins it to the spawn (boxes are wider
// than a step, so the straight move between free neighbours is free too). Then the level's real
// coverage grid is stamped, through the game's own CoverageGrid, with every colourable stamp and
// with the brush at the reachable points, and every cell must be painted. The brush points are a
// subset of what the car can reach, so 100 % here is 100 % in play.
inline Result Prove(const Level& level, const Brush& brush) {
    constexpr float kStep = 0.5f;
    Result result;
    const float L = level.halfSize;
    const int n = static_cast<int>(std::floor(2.0f * L / kStep)) + 1;
    auto coord = [&](int i) { return -L + static_cast<float>(i) * kStep; };
    std::vector<uint8_t> blocked(static_cast<size_t>(n) * n, 0);
    auto idx = [&](int i, int j) { return static_cast<size_t>(j) * n + i; };
    auto first = [&](float v) { return std::max(0, static_cast<int>(std::floor((v + L) / kStep))); };
    for (const Box& b : level.solids) {
        const float r = brush.clearance;
        for (int j = first(b.z0 - r); j < n && coord(j) < b.z1 + r; ++j) {
            for (int i = first(b.x0 - r); i < n && coord(i) < b.x1 + r; ++i) {
                if (coord(i) > b.x0 - r && coord(j) > b.z0 - r) {
                    blocked[idx(i, j)] = 1;
                }
            }
        }
    }
    // The ground ends at L: a car centre beyond L - clearance would hang over its edge.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (std::abs(coord(i)) > L - brush.clearance || std::abs(coord(j)) > L - brush.clearance) {
                blocked[idx(i, j)] = 1;
            }
        }
    }
    const int si = std::clamp(static_cast<int>(std::lround((level.spawnX + L) / kStep)), 0, n - 1);
    const int sj = std::clamp(static_cast<int>(std::lround((level.spawnZ + L) / kStep)), 0, n - 1);
    std::vector<uint8_t> reached(static_cast<size_t>(n) * n, 0);
    if (blocked[idx(si, sj)]) {
        return result;
    }
    result.spawnFree = true;
    std::vector<std::pair<int, int>> stack{{si, sj}};
    reached[idx(si, sj)] = 1;
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        stack.pop_back();
        const int di[4] = {1, -1, 0, 0};
        const int dj[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int a = i + di[k], b = j + dj[k];
            if (a >= 0 && b >= 0 && a < n && b < n && !blocked[idx(a, b)] && !reached[idx(a, b)]) {
                reached[idx(a, b)] = 1;
                stack.push_back({a, b});
            }
        }
    }

    // A colourable object colours, and stamps, only when a car meets one of its triggers: some
    // reachable centre must lie within the car's half width of it.
    quillory::CoverageGrid grid;
    grid.Reset(level.gridSize, L);
    for (const Level::Colourable& c : level.colourables) {
        bool met = false;
        const float r = brush.halfWidth;
        for (const Box& t : c.triggers) {
            for (int j = first(t.z0 - r); j < n && coord(j) < t.z1 + r && !met; ++j) {
                for (int i = first(t.x0 - r); i < n && coord(i) < t.x1 + r && !met; ++i) {
                    if (!reached[idx(i, j)]) {
                        continue;
                    }
                    const float dx = std::max({t.x0 - coord(i), 0.0f, coord(i) - t.x1});
                    const float dz = std::max({t.z0 - coord(j), 0.0f, coord(j) - t.z1});
                    met = std::hypot(dx, dz) < r;
                }
            }
        }
        if (!met) {
            result.untouchable.push_back(c.name);
        } else if (c.stamps) {
            grid.Stamp(c.x, c.z, c.sizeX, c.sizeZ, true);
        }
    }
    // Brush stamps at every reachable point near the edge of the reachable area, and on a coarser
    // lattice inside it where neighbouring stamps overlap anyway.
    constexpr int kNear = 4;
    const bool offset = brush.offsetX != 0.0f || brush.offsetZ != 0.0f;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (!reached[idx(i, j)]) {
                continue;
            }
            bool edge = false;
            for (int b = std::max(0, j - kNear); b <= std::min(n - 1, j + kNear) && !edge; ++b) {
                for (int a = std::max(0, i - kNear); a <= std::min(n - 1, i + kNear) && !edge; ++a) {
                    edge = !reached[idx(a, b)];
                }
            }
            if (!edge && (i % kNear != 0 || j % kNear != 0)) {
                continue;
            }
            const float x = coord(i), z = coord(j);
            if (!offset) {
                grid.Stamp(x, z, brush.sizeX, brush.sizeZ, true);
                continue;
            }
            // Facing +z, +x, -z and -x: the brush sits at the offset turned with the car.
            const float ox = brush.offsetX, oz = brush.offsetZ;
            const float turns[4][2] = {{ox, oz}, {oz, -ox}, {-ox, -oz}, {-oz, ox}};
            for (const auto& t : turns) {
                grid.Stamp(x + t[0], z + t[1], brush.sizeX, brush.sizeZ, true);
            }
        }
    }
    result.unpaintedCells = grid.GridSqrSize() - grid.CellsActiveCount();
    for (int i = 0; i < grid.Size() && result.unpaintedExamples.size() < 5; ++i) {
        for (int j = 0; j < grid.Size() && result.unpaintedExamples.size() < 5; ++j) {
            if (!grid.Cell(i, j)) {
                const float x = static_cast<float>(grid.GridHalfSize() - i) * grid.CellSize();
                const float z = static_cast<float>(grid.GridHalfSize() - j) * grid.CellSize();
                result.unpaintedExamples.push_back("(" + std::to_string(x) + ", " + std::to_string(z) + ")");
                j += 64; // one example per patch
            }
        }
    }
    return result;
}

} // namespace paint_proof
