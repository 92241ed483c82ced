/*
 * Wraps a Detour crowd so that its agents can be addressed by ids that survive the crowd being
 * replaced. An id is a position in a table of slots; each slot keeps the agent's current crowd
 * index together with the parameters and target needed to add it again. Add and SetParams rebuild
 * the crowd when it is full or an agent is too wide for it, while Update advances the simulation
 * and the queries read its agents. Area masks are turned into the crowd's numbered filters, which
 * a rebuild has to restore as well.
 */
#include "engine/navigation/NavCrowd.h"

#include "engine/core/Log.h"
#include "engine/navigation/detail/NavMeshDetour.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The starting capacity; Add doubles it when the crowd is full, so 32 becomes 64, then 128.
constexpr int FirstCapacity = 32;
// Sizes the stack buffers in Corners and sets the corridor length from which CornersLongerThan
// declines to answer.
constexpr int MaxCorners = 256;
// Picks the row of the levels table in Init that agents use: row 2 is {7, 2, 3}, so 7 divisions, 2
// rings and depth 3.
constexpr int AvoidanceQuality = 2;

// What must outlive a crowd. The position of a slot in the table is the public id, while index is
// the crowd's own number for the agent and is assigned anew by Rebuild.
struct Slot {
    bool used = false;
    int index = -1;
    NavCrowdAgentParams params;
    bool hasTarget = false;
    Vector3 target;
};

} // namespace

// Owns the Detour crowd and shares ownership of the mesh, which the crowd reads through a plain
// pointer and which must therefore live as long as it does.
struct NavCrowd::Impl {
    std::shared_ptr<const NavMeshData> mesh;
    dtCrowd* crowd = nullptr;
    int capacity = 0;
    float maxRadius = 0.0f;
    std::vector<Slot> slots;
    // Area masks by the crowd filter that serves them; filter 0 passes every area.
    std::vector<int> filterMasks{-1};
    bool warnedFilters = false;
    int count = 0;

    ~Impl() { dtFreeCrowd(crowd); }

    // Returns the filter number for a mask, claiming a new one at the first use. Entries are never
    // removed, so a number keeps its meaning for agents already using it. For example, masks -1,
    // 5, 5, 3 give filters 0, 1, 1, 2.
    int FilterFor(int areaMask) {
        for (size_t i = 0; i < filterMasks.size(); ++i) {
            if (filterMasks[i] == areaMask) {
                return static_cast<int>(i);
            }
        }
        if (static_cast<int>(filterMasks.size()) >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
            if (!warnedFilters) {
                Log::Warning("Navigation crowd: more than {} different area masks; the others use every area",
                             DT_CROWD_MAX_QUERY_FILTER_TYPE);
                warnedFilters = true;
            }
            // Filter 0 is the fallback once the numbers run out, so the agent still moves but its
            // mask no longer restricts it.
            return 0;
        }
        filterMasks.push_back(areaMask);
        const int index = static_cast<int>(filterMasks.size()) - 1;
        *crowd->getEditableFilter(index) = NavMeshData::Impl::Filter(areaMask);
        return index;
    }

    // Builds Detour's parameters from ours and may register a filter on the way, so the crowd must
    // already exist.
    dtCrowdAgentParams ToDetour(const NavCrowdAgentParams& p) {
        dtCrowdAgentParams d;
        // Zeroes the fields that are not assigned below, such as the user data pointer.
        std::memset(&d, 0, sizeof(d));
        d.radius = std::max(p.radius, 0.01f);
        d.height = std::max(p.height, 0.01f);
        d.maxSpeed = std::max(p.maxSpeed, 0.0f);
        d.maxAcceleration = std::max(p.maxAcceleration, 0.0f);
        // Both ranges scale with the agent: a radius of 0.5 looks 6 units around for neighbours
        // and optimizes its path over 15.
        d.collisionQueryRange = d.radius * 12.0f;
        d.pathOptimizationRange = d.radius * 30.0f;
        d.separationWeight = 2.0f;
        d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // Avoidance samples velocities up to the top speed, so a standing agent skips it.
        if (p.avoidOthers && d.maxSpeed > 0.0f) {
            d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        }
        d.obstacleAvoidanceType = AvoidanceQuality;
        d.queryFilterType = static_cast<unsigned char>(FilterFor(p.areaMask));
        return d;
    }

    // A new crowd for more agents or a wider one; members keep their places and targets.
    void Rebuild(int newCapacity, float newMaxRadius) {
        // Positions live only in the old crowd, so they are copied out before it is freed.
        std::vector<Vector3> positions(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].used) {
                positions[i] = FromDetour(crowd->getAgent(slots[i].index)->npos);
            }
        }
        dtFreeCrowd(crowd);
        Init(newCapacity, newMaxRadius);
        for (size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].used) {
                continue;
            }
            const float pos[3] = {positions[i].x, positions[i].y, positions[i].z};
            // Must follow Init, which has restored the filters that the masks map to.
            const dtCrowdAgentParams params = ToDetour(slots[i].params);
            // The new crowd numbers its agents itself, so the old index must be replaced before
            // Request uses it.
            slots[i].index = crowd->addAgent(pos, &params);
            if (slots[i].hasTarget) {
                Request(slots[i]);
            }
        }
    }

    // Creates an empty crowd and gives it the avoidance settings and the filters known so far. It
    // overwrites the crowd pointer, so Rebuild frees the old crowd first.
    void Init(int newCapacity, float newMaxRadius) {
        crowd = dtAllocCrowd();
        capacity = newCapacity;
        maxRadius = newMaxRadius;
        crowd->init(capacity, maxRadius, mesh->impl().mesh);
        dtObstacleAvoidanceParams params;
        // Starting from the library's defaults keeps the settings that the loop does not touch.
        std::memcpy(&params, crowd->getObstacleAvoidanceParams(0), sizeof(params));
        // Sampling rings of growing quality, as the library's own demo sets them up.
        static constexpr unsigned char levels[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i) {
            params.velBias = 0.5f;
            params.adaptiveDivs = levels[i][0];
            params.adaptiveRings = levels[i][1];
            params.adaptiveDepth = levels[i][2];
            crowd->setObstacleAvoidanceParams(i, &params);
        }
        // Starts at 1 because filter 0 stays as the new crowd made it. Without this loop, rebuilt
        // agents would keep their filter numbers but lose the area limits behind them.
        for (size_t i = 1; i < filterMasks.size(); ++i) {
            *crowd->getEditableFilter(static_cast<int>(i)) = NavMeshData::Impl::Filter(filterMasks[i]);
        }
    }

    // Asks the crowd to head for the slot's target, first snapped to the mesh with the agent's own
    // filter so that it lands on an area the agent may use. When no polygon is near, it returns
    // false before the crowd is touched.
    bool Request(Slot& slot) {
        const dtQueryFilter* filter = crowd->getFilter(crowd->getAgent(slot.index)->params.queryFilterType);
        Vector3 onMesh;
        const dtPolyRef ref = mesh->impl().Nearest(slot.target, mesh->QueryExtents(), *filter, onMesh);
        if (ref == 0) {
            return false;
        }
        const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
        return crowd->requestMoveTarget(slot.index, ref, pos);
    }

    // Yields null for a negative id, one past the table or a freed slot; the public methods rely
    // on this to ignore such ids.
    Slot* Find(int id) {
        return id >= 0 && static_cast<size_t>(id) < slots.size() && slots[static_cast<size_t>(id)].used
                   ? &slots[static_cast<size_t>(id)]
                   : nullptr;
    }
    const Slot* Find(int id) const { return const_cast<Impl*>(this)->Find(id); }
    const dtCrowdAgent* Agent(int id) const {
        const Slot* slot = Find(id);
        return slot ? crowd->getAgent(slot->index) : nullptr;
    }
};

NavCrowd::NavCrowd(std::shared_ptr<const NavMeshData> mesh) : impl(std::make_unique<Impl>()) {
    impl->mesh = std::move(mesh);
    impl->Init(FirstCapacity, 2.0f);
}

NavCrowd::~NavCrowd() = default;

// Snaps the position to the mesh, enlarges the crowd if needed, then takes the lowest free id. Ids
// are reused: with 0, 1 and 2 in use, removing 1 makes the next Add return 1.
int NavCrowd::Add(Vector3 position, const NavCrowdAgentParams& params) {
    const dtQueryFilter filter = NavMeshData::Impl::Filter(params.areaMask);
    Vector3 onMesh;
    if (impl->mesh->impl().Nearest(position, impl->mesh->QueryExtents(), filter, onMesh) == 0) {
        return -1;
    }
    // Capacity and largest radius are fixed when a Detour crowd is initialized, so exceeding
    // either takes a rebuild. It happens before the agent is added, and the new agent is not yet
    // among the slots that are carried over.
    if (impl->count >= impl->capacity || params.radius > impl->maxRadius) {
        impl->Rebuild(impl->count >= impl->capacity ? impl->capacity * 2 : impl->capacity,
                      std::max(impl->maxRadius, params.radius));
    }
    size_t id = 0;
    while (id < impl->slots.size() && impl->slots[id].used) {
        ++id;
    }
    if (id == impl->slots.size()) {
        impl->slots.emplace_back();
    }
    // The reference is taken after emplace_back, which may move the slots.
    Slot& slot = impl->slots[id];
    const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
    const dtCrowdAgentParams detourParams = impl->ToDetour(params);
    const int index = impl->crowd->addAgent(pos, &detourParams);
    if (index < 0) {
        return -1;
    }
    // The slot is marked used only now, so a refused agent leaves it free.
    slot = Slot{true, index, params, false, {}};
    ++impl->count;
    return static_cast<int>(id);
}

bool NavCrowd::CanPlace(Vector3 position, int areaMask) const {
    Vector3 onMesh;
    return impl->mesh->impl().Nearest(position, impl->mesh->QueryExtents(),
                                      NavMeshData::Impl::Filter(areaMask), onMesh) != 0;
}

void NavCrowd::Remove(int id) {
    if (Slot* slot = impl->Find(id)) {
        impl->crowd->removeAgent(slot->index);
        *slot = Slot{};
        --impl->count;
    }
}

void NavCrowd::SetParams(int id, const NavCrowdAgentParams& params) {
    Slot* slot = impl->Find(id);
    if (!slot) {
        return;
    }
    if (params.radius > impl->maxRadius) {
        // Stored before the rebuild, which reads the slots to add the agents again and so applies
        // the new parameters too.
        slot->params = params;
        impl->Rebuild(impl->capacity, params.radius);
        return;
    }
    slot->params = params;
    const dtCrowdAgentParams detourParams = impl->ToDetour(params);
    impl->crowd->updateAgentParameters(slot->index, &detourParams);
}

bool NavCrowd::Move(int id, Vector3 position) {
    Slot* slot = impl->Find(id);
    if (!slot) {
        return false;
    }
    dtCrowdAgent* agent = impl->crowd->getEditableAgent(slot->index);
    // Agents that are off the mesh or on an off-mesh link are not walking and have no ordinary
    // corridor movement to slide along.
    if (agent->state != DT_CROWDAGENT_STATE_WALKING) {
        return false;
    }
    const float pos[3] = {position.x, position.y, position.z};
    if (!agent->corridor.movePosition(pos, impl->mesh->impl().query,
                                      impl->crowd->getFilter(agent->params.queryFilterType))) {
        return false;
    }
    // The corridor may stop short of the request, at a wall for instance, so the agent takes the
    // corridor's position and not the one asked for.
    dtVcopy(agent->npos, agent->corridor.getPos());
    return true;
}

bool NavCrowd::SetTarget(int id, Vector3 target) {
    Slot* slot = impl->Find(id);
    if (!slot) {
        return false;
    }
    // Request reads the target from the slot, so the new one is written first and the old one put
    // back on failure. The agent then goes on to its former target, and a later rebuild requests
    // that one.
    const bool hadTarget = slot->hasTarget;
    const Vector3 oldTarget = slot->target;
    slot->target = target;
    slot->hasTarget = true;
    if (!impl->Request(*slot)) {
        slot->hasTarget = hadTarget;
        slot->target = oldTarget;
        return false;
    }
    return true;
}

void NavCrowd::ResetTarget(int id) {
    if (Slot* slot = impl->Find(id)) {
        slot->hasTarget = false;
        impl->crowd->resetMoveTarget(slot->index);
    }
}

// A zero or negative step, or an empty crowd, leaves everything as it is.
void NavCrowd::Update(float deltaTime) {
    if (deltaTime > 0.0f && impl->count > 0) {
        impl->crowd->update(deltaTime, nullptr);
    }
}

Vector3 NavCrowd::Position(int id) const {
    const dtCrowdAgent* agent = impl->Agent(id);
    return agent ? FromDetour(agent->npos) : Vector3();
}

Vector3 NavCrowd::Velocity(int id) const {
    const dtCrowdAgent* agent = impl->Agent(id);
    return agent ? FromDetour(agent->vel) : Vector3();
}

bool NavCrowd::HasTarget(int id) const {
    const Slot* slot = impl->Find(id);
    return slot && slot->hasTarget;
}

bool NavCrowd::PathPending(int id) const {
    const dtCrowdAgent* agent = impl->Agent(id);
    // A replan keeps following the old corridor meanwhile, so only a first search is pending.
    return agent && !agent->targetReplan &&
           (agent->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
            agent->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
            agent->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavCrowd::PathFailed(int id) const {
    const dtCrowdAgent* agent = impl->Agent(id);
    return agent && agent->targetState == DT_CROWDAGENT_TARGET_FAILED;
}

bool NavCrowd::PathPartial(int id) const {
    const dtCrowdAgent* agent = impl->Agent(id);
    return agent && agent->partial;
}

// Fills the caller's vector, reusing its storage. It is empty for an unknown id and holds just the
// agent's position when there is no valid corridor, so a length summed over it is then 0.
void NavCrowd::Corners(int id, std::vector<Vector3>& corners) {
    corners.clear();
    Slot* slot = impl->Find(id);
    if (!slot) {
        return;
    }
    dtCrowdAgent* agent = impl->crowd->getEditableAgent(slot->index);
    corners.push_back(FromDetour(agent->npos));
    if (!slot->hasTarget || agent->targetState != DT_CROWDAGENT_TARGET_VALID ||
        agent->corridor.getPathCount() == 0) {
        return;
    }
    float verts[MaxCorners * 3];
    unsigned char flags[MaxCorners];
    dtPolyRef polys[MaxCorners];
    // Returns how many corners were written, each as three consecutive floats in verts; corner 2,
    // for example, starts at verts[6].
    const int n = agent->corridor.findCorners(verts, flags, polys, MaxCorners, impl->mesh->impl().query,
                                              impl->crowd->getFilter(agent->params.queryFilterType));
    for (int i = 0; i < n; ++i) {
        corners.push_back(FromDetour(&verts[i * 3]));
    }
}

// Compares the straight horizontal distance to the corridor's end with length, which is far
// cheaper than finding the corners. Where the bound might not hold it returns false, and the
// caller has to measure.
bool NavCrowd::CornersLongerThan(int id, float length) const {
    // Corners closer than this to the corridor's start are dropped, so a target that near gives
    // no corners at all; ends may also sit a hair off the target once clamped to its polygon.
    constexpr float DroppedNear = 0.02f;
    constexpr float EndSlack = 0.05f;
    const Slot* slot = impl->Find(id);
    if (!slot || !slot->hasTarget) {
        return false;
    }
    const dtCrowdAgent* agent = impl->crowd->getAgent(slot->index);
    // A corridor of as many polygons as corners kept may have its corners cut short.
    const int polygons = agent->corridor.getPathCount();
    if (agent->targetState != DT_CROWDAGENT_TARGET_VALID || polygons == 0 || polygons >= MaxCorners - 1) {
        return false;
    }
    const float* end = agent->corridor.getTarget();
    // Here Corners may drop the end itself, and the straight line would no longer be a lower
    // bound.
    if (dtVdist2D(agent->corridor.getPos(), end) <= DroppedNear) {
        return false;
    }
    // Ignoring height can only make the distance smaller, which keeps the bound valid. With 10
    // units across, 10 * 0.9999 - 0.05 = 9.949, so a length of 9.9 gives true and 9.95 gives
    // false.
    const float across = dtVdist2D(agent->npos, end);
    return across * (1.0f - 1e-4f) - EndSlack > length;
}

int NavCrowd::AgentCount() const {
    return impl->count;
}

const NavMeshData& NavCrowd::Mesh() const {
    return *impl->mesh;
}

} // namespace engine
