/*
 * Fills authored world points with cars and pedestrians when the level starts, one object per
 * point. Start decides whether anything is placed at all, then hands each kind's templates and
 * points to Place, which draws a template and a heading for every point. The two kinds are
 * independent, so missing templates for one do not keep the other from being placed.
 */
#include "game/traffic/RoamingSpawner.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshSurface.h"

namespace quillory {

ENGINE_COMPONENT(RoamingSpawner);

void RoamingSpawner::Describe(engine::FieldList<RoamingSpawner>& f) {
    f.Field("carPrefabs", &RoamingSpawner::carPrefabs)
        .Field("pedestrianPrefabs", &RoamingSpawner::pedestrianPrefabs)
        .Field("carSpawns", &RoamingSpawner::carSpawns)
        .Field("pedestrianSpawns", &RoamingSpawner::pedestrianSpawns);
}

void RoamingSpawner::Start() {
    // Checked before the navigation mesh, so a level that authors no points logs nothing about a
    // missing mesh.
    if (carSpawns.empty() && pedestrianSpawns.empty()) {
        return;
    }
    if (engine::Object::FindObjectsOfType<engine::NavMeshSurface>().empty()) {
        engine::Log::Info("Roaming spawner '{}': no navigation mesh; the level plays without roaming traffic",
                          gameObject->name);
        return;
    }
    Place(carPrefabs, carSpawns, "roaming car");
    Place(pedestrianPrefabs, pedestrianSpawns, "pedestrian");
}

void RoamingSpawner::Place(const std::vector<engine::TemplateRef>& prefabs,
                           const std::vector<engine::Vector3>& points, const char* kind) {
    // Having no points of one kind is normal and stays silent; points without templates are an
    // error, and the draw below needs a non-empty list.
    if (points.empty()) {
        return;
    }
    if (prefabs.empty()) {
        engine::Log::Error("Roaming spawner '{}': {} spawns but no {} templates", gameObject->name,
                           points.size(), kind);
        return;
    }
    for (const engine::Vector3& at : points) {
        const engine::TemplateRef& prefab =
            prefabs[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(prefabs.size())))];
        // Each faces its own way, so the cars do not all set off in line.
        const engine::Quaternion facing =
            engine::Quaternion::Euler(0, engine::Random::Range(0.0f, 360.0f), 0);
        if (!engine::Object::Instantiate(prefab.name, at, facing)) {
            engine::Log::Error("Roaming spawner '{}': template '{}' makes no object", gameObject->name,
                               prefab.name);
        }
    }
}

} // namespace quillory
