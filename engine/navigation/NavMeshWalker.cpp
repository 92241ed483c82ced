/*
 * Leads the object's NavMeshAgent through a list of positions by checking its remaining distance
 * in Update and sending the next target on arrival.
 */
#include "engine/navigation/NavMeshWalker.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/navigation/NavMeshAgent.h"

#include <algorithm>

namespace engine {

ENGINE_COMPONENT(NavMeshWalker);

void NavMeshWalker::Describe(FieldList<NavMeshWalker>& f) {
    f.Field("targets", &NavMeshWalker::targets)
        .Field("loop", &NavMeshWalker::loop)
        .Field("arriveDistance", &NavMeshWalker::arriveDistance);
}

void NavMeshWalker::Head() {
    if (NavMeshAgent* agent = GetComponent<NavMeshAgent>(); agent && !targets.empty()) {
        agent->SetDestination(targets[static_cast<size_t>(index)]);
    }
}

void NavMeshWalker::Start() {
    index = 0;
    Head();
}

void NavMeshWalker::Update() {
    NavMeshAgent* agent = GetComponent<NavMeshAgent>();
    if (!agent || targets.empty() || !agent->hasPath()) {
        return;
    }
    // The larger distance counts: an agent that halts 2 units away would never come within an
    // arriveDistance of 0.5.
    if (agent->remainingDistance() > std::max(arriveDistance, agent->stoppingDistance)) {
        return;
    }
    const int last = static_cast<int>(targets.size()) - 1;
    if (index == last && !loop) {
        return;
    }
    // Three targets run 0, 1, 2, 0; a single looping target is set again on arrival.
    index = index == last ? 0 : index + 1;
    Head();
}

} // namespace engine
