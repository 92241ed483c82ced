/*
 * Turns the children of the spawner's own transform into a random set of distinct places and
 * instantiates one randomly drawn template at each. All the work is in Start: the children are
 * gathered, the preconditions are checked, and only then is anything placed. No reference to the
 * placed objects is kept here.
 */
#include "game/traffic/PoliceSpawner.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshSurface.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(PoliceSpawner);

void PoliceSpawner::Describe(engine::FieldList<PoliceSpawner>& f) {
    f.Field("policePrefabs", &PoliceSpawner::policePrefabs).Field("count", &PoliceSpawner::count);
}

void PoliceSpawner::Start() {
    std::vector<engine::Transform*> points;
    for (int i = 0; i < transform->childCount(); ++i) {
        points.push_back(transform->GetChild(i));
    }
    const char* missing = nullptr;
    if (count <= 0 || points.empty()) {
        missing = "no police spawn points";
    } else if (policePrefabs.empty()) {
        missing = "no police templates";
    } else if (engine::Object::FindObjectsOfType<engine::NavMeshSurface>().empty()) {
        missing = "no navigation mesh";
    }
    if (missing) {
        engine::Log::Info("Police spawner '{}': {}; the level plays without police", gameObject->name,
                          missing);
        return;
    }
    // Each car needs a point of its own, so the count is capped: a count of 5 with 3 children
    // places 3.
    const int placed = std::min(count, static_cast<int>(points.size()));
    for (int i = 0; i < placed; ++i) {
        // A partial shuffle: the first `placed` points are drawn without repeats.
        std::swap(points[static_cast<size_t>(i)],
                  points[static_cast<size_t>(engine::Random::Range(i, static_cast<int>(points.size())))]);
        const engine::TemplateRef& prefab = policePrefabs[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int>(policePrefabs.size())))];
        engine::Transform* at = points[static_cast<size_t>(i)];
        // A template that makes no object leaves its point empty; the loop goes on with the next
        // point.
        if (!engine::Object::Instantiate(prefab.name, at->position(), at->rotation())) {
            engine::Log::Error("Police spawner '{}': template '{}' makes no object", gameObject->name,
                               prefab.name);
        }
    }
}

} // namespace quillory
