#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <vector>

namespace engine {
class InputSystem;
class Transform;
} // namespace engine

namespace quillory {

class Car;
class CoverageGrid;

// Plays a round as a player would, through the input system's keys: a tap to start, then the
// steering keys towards the unpainted ground and the pick-ups it can reach in a straight line, away
// from buildings and the level's edge. The pick-ups are the round's, as the collectable and
// power-up managers keep them.
//
// Steer runs once after each whole frame (paint counted, picked-up objects gone), as a player
// reacts to what was drawn; what it presses takes effect in the next frame's input.
class AutoDriver : public engine::Component {
public:
    // The round's first input.
    void Tap();
    // Chooses the steer for the next frame.
    void Steer(Car* car);
    // Lets go of the steering keys once the round is over.
    void Release();

private:
    enum class SteerKey { None, Left, Right };

    static constexpr int DECISION_EVERY = 3;
    static constexpr int COMMIT_FRAMES = 24;
    static constexpr int PICK_UP_REFRESH = 120;
    static constexpr float DEAD_BAND = 6;
    static constexpr float LOOK_AHEAD = 36;

    void Send(SteerKey steer);
    void RefreshPickUps();
    static engine::Vector3 Heading(float yawDegrees);
    // How far the car can go that way before a building, a solid collider or the level's edge.
    static float FreeDistance(Car* car, float heading);
    static bool Unpainted(const CoverageGrid& grid, float x, float z);
    float Choose(Car* car, float yaw) const;

    std::vector<engine::Ref<engine::Transform>> pickUps;
    SteerKey held = SteerKey::None;
    int64_t frame = 0;
    int64_t holdUntil = 0;
    float chosenHeading = 0;
};

} // namespace quillory
