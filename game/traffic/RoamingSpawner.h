#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector3.h"

#include <vector>

namespace quillory {

// The roaming traffic of a level: when the level starts it places one roaming car at each of
// carSpawns and one pedestrian at each of pedestrianSpawns, each from a template drawn among its
// kind's, so they are scene objects like any other by the time the round starts. A level without a
// navigation mesh plays without them and says so once.
//
// Authored fields: carPrefabs, pedestrianPrefabs (template names), carSpawns, pedestrianSpawns
// (world points).
class RoamingSpawner : public engine::Component {
public:
    std::vector<engine::TemplateRef> carPrefabs;
    std::vector<engine::TemplateRef> pedestrianPrefabs;
    std::vector<engine::Vector3> carSpawns;
    std::vector<engine::Vector3> pedestrianSpawns;

    static void Describe(engine::FieldList<RoamingSpawner>& f);
    void Start() override;

private:
    void Place(const std::vector<engine::TemplateRef>& prefabs, const std::vector<engine::Vector3>& points,
               const char* kind);
};

} // namespace quillory
