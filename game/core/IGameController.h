#pragma once

namespace quillory {

class Car;

// What pick-ups, cars and power-ups need from the round controller, whichever kind of round runs.
class IGameController {
public:
    virtual ~IGameController() = default;
    virtual void CollectCoin(int value) = 0;
    virtual void CollectFuel(float value, int playerID) = 0;
    virtual void CollectBlueprint(float value) = 0;
    virtual void OutOfFuel(Car* car) = 0;
    virtual Car* CarScript() = 0;
    virtual bool SnapshotsEnabled() = 0;
    virtual bool IsMultiplayer() = 0;

    // What traffic reports for the round's figures; a round that keeps none ignores it.
    virtual void PoliceRammedPlayer() {}
    virtual void ShellFired() {}
};

} // namespace quillory
