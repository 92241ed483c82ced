#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Vector3.h"

#include <vector>

namespace engine {

// Sends its object's NavMeshAgent through a list of points in turn; what the navigation testbed's
// crowd uses. Authored fields:
//   targets         world positions, visited in order
//   loop            after the last, start again with the first (true); otherwise stay there
//   arriveDistance  a target counts as reached this close, or within the agent's stopping
//                   distance when that is larger (0.5)
class NavMeshWalker : public Component {
public:
    std::vector<Vector3> targets;
    bool loop = true;
    float arriveDistance = 0.5f;

    static void Describe(FieldList<NavMeshWalker>& f);

    // The index of the target it heads for.
    int current() const { return index; }

    void Start() override;
    void Update() override;

private:
    void Head();

    int index = 0;
};

} // namespace engine
