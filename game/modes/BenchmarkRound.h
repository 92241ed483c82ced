#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace quillory {

class AutoDriver;
class GameController;

// A round's figures as it ends (or as the frame limit cuts it), all but the times.
struct RoundFigures {
    int64_t frames = 0;
    bool roundOver = false;
    double simulatedSeconds = 0;
    float paintedPercent = 0;
    int coins = 0;
    int blueprints = 0;
    int fuelCans = 0;
    int32_t distance = 0;
    // The traffic as the round ends: roaming cars, walkers, police still in play, route cars on the road.
    size_t roamingCars = 0;
    size_t pedestrians = 0;
    size_t policeCars = 0;
    size_t routeCars = 0;
    int64_t policeRams = 0;
    int64_t shellsFired = 0;
};

// The benchmark's round: one map loaded the way the play button loads one, with the shared
// generator seeded, and played from the first tap by an AutoDriver on the round controller until
// the round ends or a frame limit cuts it. The after-round screens are the caller's to tap through.
class BenchmarkRound {
public:
    static constexpr const char* LARGEST_MAP = "Level_24";
    static constexpr const char* FALLBACK_ROUND = "RoundTestbed";
    static constexpr int32_t DEFAULT_SEED = 1;
    // Ten minutes of game time at 60 frames a second: a round that cannot run dry still ends.
    static constexpr int64_t DEFAULT_FRAME_CAP = 36000;

    // The map asked for, else the largest there is; note says when that is not LARGEST_MAP.
    static std::string ChooseMap(const std::optional<std::string>& asked, std::string& note);

    explicit BenchmarkRound(engine::Engine& engine) : engine(engine) {}

    // From the started game (its settings hub running): reseeds the generator, loads the map and
    // waits for its round controller and HUD. Empty, else why the round did not start.
    std::string Load(const std::string& map, int32_t seed);
    // From the first tap to the round's end or frameCap frames; afterFrame gets the time each
    // engine step took, in microseconds, less the sleep that holds a window's frame rate. A car that runs dry
    // ends the round: the driver gives up at the last-save offer. Empty, else why the round could not be
    // played out.
    std::string Play(int64_t frameCap, const std::function<void(double stepMicros)>& afterFrame);
    // Valid after Play.
    const RoundFigures& Figures() const { return figures; }
    // Ends a round that the frame limit cut short, as quitting it would, and lets go of the keys.
    void End();

private:
    engine::Engine& engine;
    engine::Ref<GameController> round;
    engine::Ref<AutoDriver> driver;
    RoundFigures figures;
};

} // namespace quillory
