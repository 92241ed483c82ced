#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "game/car/IRouteTraffic.h"
#include "game/core/Singleton.h"

#include <vector>

namespace quillory {

class Waypoint;
class WaypointCarFollow;
class WaypointRoute;

// The spawner of one route, beside its WaypointRoute. It keeps maximumCars route cars in
// circulation: at the start of a round it queues one request per car and serves the queue one car
// at a time on a half-second tick, with whole-second gaps drawn between minDelay and maxDelay. A car
// that runs out of road is parked in the pool shared by every spawner and queues a replacement that
// does not wait for the gap; a crashed car is not replaced. Parked cars stand far outside the level
// and are reused, so no car is made once the round runs. The round controller slows the traffic
// to a stop while the player is out of fuel and lets it run again after a refuel.
//
// Authored fields: trafficPrefabs (route car templates; a template's index is its trafficID),
// maximumCars (1), minDelay, maxDelay (seconds, 5 and 10).
class RouteController : public Singleton<RouteController>, public IRouteTraffic {
public:
    static constexpr float kTick = 0.5f;

    // A spawn request: which template, and whether it waits for the gap.
    struct SpawnPoolData {
        int trafficID = 0;
        bool waitForTimer = true;
        SpawnPoolData() = default;
        SpawnPoolData(int p_TrafficID, bool p_WaitForTimer)
            : trafficID(p_TrafficID), waitForTimer(p_WaitForTimer) {}
    };

    static inline const engine::Vector3 kPoolPosition{-1000, -1000, -1000};
    // Parked cars stand in a row from kPoolPosition, this far apart, so they never touch.
    static constexpr float kParkingGap = 20.0f;
    static engine::Vector3 ParkingPlace(const WaypointCarFollow& car);
    static inline const engine::Vector3 kCreatePosition{1000, 1000, 1000};

    std::vector<engine::TemplateRef> trafficPrefabs;
    engine::Ref<WaypointRoute> myRoute;
    // Parked cars of every spawner of the scene; weak, so a car destroyed with its scene is no
    // longer in it.
    static std::vector<engine::Ref<WaypointCarFollow>> trafficLimbo;
    bool internalPause = false;
    int maximumCars = 1;
    // The most cars one route keeps; a larger authored count is bounded when the spawner wakes.
    static constexpr int kMaxCarsPerRoute = 64;
    int minDelay = 5;
    int maxDelay = 10;
    std::vector<SpawnPoolData> spawnWaitingPool;
    std::vector<engine::Ref<WaypointCarFollow>> spawnedCars;

    WaypointRoute* MyRoute() const { return myRoute.Get(); }
    void PoolNewTraffic(bool p_WaitForTimer);
    WaypointCarFollow* SpawnNewTraffic(int trafficID, int spawnIndex);
    WaypointCarFollow* GetFromTrafficLimbo(int trafficID);
    WaypointCarFollow* GetFromLimboWithoutRemoving(int trafficID);
    void PushToTrafficLimbo(WaypointCarFollow* car);
    Waypoint* GetFirstWaypoint() const;
    void SlowlyStopAllTraffic();
    void RunAllTraffic();
    const std::vector<engine::Ref<WaypointCarFollow>>& GetSpawnedCars() const { return spawnedCars; }
    size_t SpawnedCarCount() const override { return spawnedCars.size(); }
    engine::GameObject* SpawnedCar(size_t index) const override;
    // The spawner can place cars: templates and a route with a start waypoint.
    bool CanSpawn() const;

    static void Describe(engine::FieldList<RouteController>& f);
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    virtual engine::Routine SpawnPoolUpdate();
    // Serves the request at index; the team-match variant places it its own way.
    virtual WaypointCarFollow* ServeRequest(size_t index);
    void PregenerateTraffic();
    // Parks a car for every queued request no parked car of its model answers, so the match
    // builds none while it runs; a request of a model with no car parked then takes another
    // parked car. The team map's spawner does this; a round's builds its cars as they fall due.
    void PrebuildQueuedTraffic();
    WaypointCarFollow* CreateCar(int trafficID);
    engine::Routine Preload(engine::Ref<WaypointCarFollow> car);

    bool spawnLoopStarted = false;
    // The first model's car, shown for a frame to warm its drawing before it is parked.
    engine::Ref<WaypointCarFollow> preloading;
    bool prebuilt = false;
    // Templates that made no route car, by trafficID.
    std::vector<bool> brokenPrefabs;
};

// The spawner of team-match levels: twice the cars, and each enters neutral (neither painting nor
// greying) until a car touches it.
class MultiplayerRouteController : public RouteController {
public:
    void RequestSpawnTraffic(int index);
    WaypointCarFollow* SpawnTrafic(int trafficIndex, int spawnIndex, bool isNeutral, bool particlesFriendly);

    static void Describe(engine::FieldList<MultiplayerRouteController>& f);
    void Start() override;
    void Update() override;

protected:
    WaypointCarFollow* ServeRequest(size_t index) override;
};

} // namespace quillory
