#pragma once

// Private to engine/physics: the live components and the calls they make into the running system.

#include <vector>

namespace engine {

class Collider;
class Rigidbody;

namespace physics_detail {

// In creation order, so every run walks them alike.
std::vector<Rigidbody*>& LiveBodies();
std::vector<Collider*>& LiveColliders();
// Colliders to build again at the next sync (fields assigned, enabled, their body came or went);
// each once, flagged by link.queued.
std::vector<Collider*>& ChangedColliders();

// A component stopped taking part: its contacts end now (reported unless quiet).
void BodyGone(Rigidbody* body, bool quiet);
void ColliderGone(Collider* collider, bool quiet);

} // namespace physics_detail

} // namespace engine
