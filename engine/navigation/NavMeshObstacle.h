#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/navigation/NavMeshTypes.h"

namespace engine {

// A box carved out of the navigation mesh when it is built, keeping the agents' radius from it.
// Authored fields:
//   center   the box's centre in the object's local space (0, 0, 0)
//   size     its size in local space, scaled by the object (1, 1, 1)
// Enabling or disabling an obstacle rebuilds the mesh when it is next needed; moving one does not.
// Agents steer around each other, not around obstacles that were not carved.
class NavMeshObstacle : public Component {
public:
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};

    ~NavMeshObstacle() override;

    static void Describe(FieldList<NavMeshObstacle>& f);

    // The carved box in world space.
    NavMeshBox WorldBox() const;

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
