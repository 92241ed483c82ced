#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "engine/input/KeyCode.h"
#include "game/modes/StreetGraph.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace engine {
class InputSystem;
class Transform;
} // namespace engine

namespace quillory {

class Car;
class CoverageGrid;

// Plays a round as a player would, through the input system's keys: a tap to start, then the
// steering keys. On a map with a street graph (NAME.streets.json beside the scene) it plans along
// the streets to the nearest way still unpainted on its right, preferring streets with pick-ups on
// them and keeping out of the reach of police cars still waiting (once woken they follow, ram the
// car and take the colour off what it painted), keeps to the right close enough to colour the props
// it passes, and steers for a pick-up close ahead; without a graph it steers towards the unpainted
// ground and the pick-ups it can reach in a straight line, away from buildings and the level's edge.
// The pick-ups are the round's, as the collectable and power-up managers keep them. As a player
// reads the gauge, it goes for the nearest fuel can once half the can fits in its tank, if the can
// holds enough to be worth the way; a team match's cans come over its whole length and keep it
// going. The car has no reverse: when it has not moved a car length in a second it turns away at
// full lock (the way the wall slid it, else to the freer side) and plans afresh, so it never stays
// pinned.
//
// Steer runs once after each whole frame (paint counted, picked-up objects gone), as a player
// reacts to what was drawn; what it presses takes effect in the next frame's input. The same seed
// gives the same drive: every choice is made from the round's own state.
class AutoDriver : public engine::Component {
public:
    // The round's first input.
    void Tap();
    // Chooses the steer for the next frame.
    void Steer(Car* car);
    // Lets go of the steering keys once the round is over.
    void Release();
    // Steers with these keys instead of the arrows (a keyboard share of a team match).
    void UseKeys(engine::KeyCode left, engine::KeyCode right);
    // Steers with the pad's d-pad: through the input script's pad in that slot, or with
    // virtualPad, through the platform's software pad of that number.
    void UsePad(int pad, bool virtualPad);

    // How often the car was found pinned and turned away.
    int64_t Unpins() const { return unpins; }
    // True while it plans along the map's street graph.
    bool FollowsStreets() const { return streets.has_value(); }
    // True while it heads for a fuel can.
    bool SeeksFuel() const { return fuelTarget.Get() != nullptr; }

private:
    enum class SteerKey { None, Left, Right };

    static constexpr int DECISION_EVERY = 3;
    static constexpr int COMMIT_FRAMES = 24;
    static constexpr int PICK_UP_REFRESH = 120;
    static constexpr float DEAD_BAND = 6;
    static constexpr float LOOK_AHEAD = 36;
    // Pinned: less than a car length in this long.
    static constexpr float PINNED_SECONDS = 1;
    static constexpr float TURN_AWAY_MAX_SECONDS = 1.5f;

    struct PickUp {
        engine::Ref<engine::Transform> at;
        bool fuel = false;
        float value = 0;
    };

    void Send(SteerKey steer);
    void RefreshPickUps();
    // Keeps the fuel target while it lies and is wanted, else chooses the nearest wanted can.
    void WatchFuel(Car* car);
    // True when a can holding this much is worth the way for the car: enough of it fits.
    static bool Wanted(const Car* car, float canValue);
    // The wanted fuel can nearest the car in a straight line, and what it holds.
    engine::Transform* NearestFuel(Car* car, float& value) const;
    static engine::Vector3 Heading(float yawDegrees);
    // How far the car can go that way before a building, a solid collider or the level's edge.
    static float FreeDistance(Car* car, float heading);
    static bool Unpainted(const CoverageGrid& grid, float x, float z);
    float Choose(Car* car, float yaw) const;
    void SteerInOpenGround(Car* car, float yaw);

    void LoadStreets();
    // Watches the last second of the car's way; true (and the turn-away started) when it is pinned.
    bool Pinned(Car* car, float yaw);
    void Plan(Car* car);
    void SteerOnStreets(Car* car, float yaw);
    // The share of the right half of street edge, driven from a to b (forward) or back, that is
    // still unpainted; 0 without a coverage grid.
    float UnpaintedShare(int edge, bool forward) const;
    // The police cars still waiting for the car: where each stands, with y the radius of its reach.
    static std::vector<engine::Vector3> WaitingPolice();
    // How far right of point on the street's middle the car should drive.
    float SideOffset(Car* car, engine::Vector3 on, engine::Vector3 right) const;
    // The closest lying pick-up ahead that the car can reach straight on, if any.
    const engine::Transform* PickUpAhead(Car* car, float yaw) const;

    std::vector<PickUp> pickUps;
    // The fuel can the car is heading for, none while its tank is full enough.
    engine::Ref<engine::Transform> fuelTarget;
    float fuelTargetValue = 0;
    SteerKey held = SteerKey::None;
    engine::KeyCode leftKey = engine::KeyCode::LeftArrow;
    engine::KeyCode rightKey = engine::KeyCode::RightArrow;
    int padSlot = -1;
    bool padVirtual = false;
    // A team match's share: a switch from one side to the other lets go for a frame first.
    bool splitSideSwitch = false;
    int64_t frame = 0;
    int64_t holdUntil = 0;
    float chosenHeading = 0;

    bool streetsLoaded = false;
    std::optional<StreetGraph> streets;
    // The nodes to drive through; routeAt is the next one.
    std::vector<int> route;
    size_t routeAt = 0;
    engine::Vector3 routeFrom;
    // Bumped by each plan, so a leg of a new route is told from the same index of the last.
    int64_t routeStamp = 0;
    int64_t sideLeg = -1;
    float sideOffset = 0;

    struct Trace {
        float time = 0;
        engine::Vector3 position;
    };
    std::deque<Trace> trace;
    float runningTime = 0;
    float carLength = 0;
    // While turning away, the key held; lastUnpin is when it began.
    SteerKey turnAwayKey = SteerKey::None;
    SteerKey lastTurnAwayKey = SteerKey::None;
    float lastUnpin = -100;
    float pinnedYaw = 0;
    int64_t unpins = 0;
};

} // namespace quillory
