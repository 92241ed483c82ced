#pragma once

#include "engine/core/Vector3.h"
#include "engine/navigation/NavMeshAgent.h"

namespace quillory {

// The goal an agent's path was last asked for. A chaser's target moves a little every frame; the
// agent keeps its path until the target is kRetarget or more from that goal, so a path is planned
// only when it would differ.
class PathGoal {
public:
    static constexpr float kRetarget = 1.0f;

    // Asks the agent for a path to where unless its current one already leads within kRetarget of
    // it; true when the agent took a new destination.
    bool HeadFor(engine::NavMeshAgent& agent, engine::Vector3 where) {
        if (asked && (where - lastAsked).sqrMagnitude() < kRetarget * kRetarget) {
            return false;
        }
        return Ask(agent, where);
    }
    // Asks for a path to where whatever the last goal was.
    bool Ask(engine::NavMeshAgent& agent, engine::Vector3 where) {
        if (!agent.SetDestination(where)) {
            return false;
        }
        asked = true;
        lastAsked = where;
        return true;
    }
    // The agent lost its path (disabled, or it has none): the next HeadFor asks again.
    void Forget() { asked = false; }

private:
    bool asked = false;
    engine::Vector3 lastAsked;
};

} // namespace quillory
