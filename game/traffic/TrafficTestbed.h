#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector3.h"

#include <vector>

namespace quillory {

class RouteController;

// Runs the traffic testbed as a round would: the round counts as started, the cars of the even
// templates turn friendly as they enter (so both brushes are seen), and a turret fires the shell templates
// in turn at its targets.
// Authored fields: spawner (path), turret (path), shells (templates), targets (world points),
// shellInterval (seconds, 2).
class TrafficTestbed : public engine::Component {
public:
    engine::Ref<RouteController> spawner;
    engine::Ref<engine::Transform> turret;
    std::vector<engine::TemplateRef> shells;
    std::vector<engine::Vector3> targets;
    float shellInterval = 2;

    static void Describe(engine::FieldList<TrafficTestbed>& f);
    void Start() override;
    void Update() override;

private:
    engine::Routine Fire();
};

} // namespace quillory
