/*
 * Keeps a route supplied with cars through a queue of requests and a pool of parked cars shared by
 * all spawners. Start fills the queue, SpawnPoolUpdate picks requests from it on a tick, and
 * ServeRequest puts a car on the road through SpawnNewTraffic, which looks in the pool before
 * building one. PushToTrafficLimbo is the way back. The multiplayer variant builds its cars ahead
 * in Start and serves each request through RequestSpawnTraffic and SpawnTrafic. The pool is static
 * and holds weak references, so dead entries are pruned before a car is looked up in it.
 */
#include "game/traffic/RouteController.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/city/Waypoint.h"
#include "game/core/GameStateManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/traffic/WaypointCarFollow.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(RouteController);
ENGINE_COMPONENT(MultiplayerRouteController);

std::vector<engine::Ref<WaypointCarFollow>> RouteController::trafficLimbo;

namespace {

// The pool outlives scenes and engines: what died with them leaves it.
void PruneLimbo() {
    // A new engine generation empties the whole pool without looking at its entries; within one
    // generation only the references whose car is gone are removed.
    static uint64_t generation = 0;
    if (generation != engine::Engine::Generation()) {
        generation = engine::Engine::Generation();
        RouteController::trafficLimbo.clear();
    }
    std::erase_if(RouteController::trafficLimbo,
                  [](const engine::Ref<WaypointCarFollow>& c) { return !c.Get(); });
}

} // namespace

void RouteController::Describe(engine::FieldList<RouteController>& f) {
    f.Field("trafficPrefabs", &RouteController::trafficPrefabs)
        .Field("maximumCars", &RouteController::maximumCars)
        .Field("minDelay", &RouteController::minDelay)
        .Field("maxDelay", &RouteController::maxDelay);
}

void RouteController::Awake() {
    // An authored 100 becomes 64 and -3 becomes 0. Start sizes its reserves and its request loop
    // from this value, so it has to be bounded first.
    if (maximumCars < 0 || maximumCars > kMaxCarsPerRoute) {
        const int bounded = std::clamp(maximumCars, 0, kMaxCarsPerRoute);
        engine::Log::Error("Scene \"{}\": route spawner \"{}\" asks for maximumCars {} (0 to {}); using {}",
                           gameObject->scene().name(), gameObject->name, maximumCars, kMaxCarsPerRoute,
                           bounded);
        maximumCars = bounded;
    }
    myRoute = GetComponent<WaypointRoute>();
    spawnWaitingPool.clear();
    spawnedCars.clear();
}

// An index past the end and a car destroyed since it was placed both give null, so a caller that
// walks up to SpawnedCarCount() must check each result.
engine::GameObject* RouteController::SpawnedCar(size_t index) const {
    if (index >= spawnedCars.size()) {
        return nullptr;
    }
    WaypointCarFollow* car = spawnedCars[index].Get();
    return car ? car->gameObject : nullptr;
}

bool RouteController::CanSpawn() const {
    const WaypointRoute* route = myRoute.Get();
    return !trafficPrefabs.empty() && route && route->HasStartWaypoints();
}

void RouteController::Start() {
    if (!CanSpawn()) {
        engine::Log::Error("Scene \"{}\": route spawner \"{}\" has {}; it places no cars",
                           gameObject->scene().name(), gameObject->name,
                           trafficPrefabs.empty() ? "no car templates" : "no route with a start waypoint");
        return;
    }
    // Twice the cars plus one per template: 3 cars and 4 templates reserve 10. The pool adds this
    // to its present size because other spawners' cars are in it too.
    const size_t room = static_cast<size_t>(std::max(0, maximumCars)) * 2 + trafficPrefabs.size();
    spawnWaitingPool.reserve(room);
    spawnedCars.reserve(room);
    trafficLimbo.reserve(trafficLimbo.size() + room);
    spawnLoopStarted = true;
    StartCoroutine("SpawnPoolUpdate", SpawnPoolUpdate());
    PregenerateTraffic();
    // Every opening request waits for the timer, so the route fills one car per gap instead of all
    // at once.
    for (int i = 0; i < maximumCars; ++i) {
        PoolNewTraffic(true);
    }
}

void RouteController::OnDestroy() {
    PruneLimbo();
}

// Obtains one car per template and removes it again, so that models are ready before requests fall
// due. These cars never enter spawnedCars, since only serving a request adds to it. A template
// that yields no car is skipped.
void RouteController::PregenerateTraffic() {
    // Parked cars of the scene's other spawners stay: the pool is shared.
    PruneLimbo();
    for (size_t i = 0; i < trafficPrefabs.size(); ++i) {
        WaypointCarFollow* car = SpawnNewTraffic(static_cast<int>(i), -1);
        if (!car) {
            continue;
        }
        if (i == 0) {
            preloading = car;
            StartCoroutine(Preload(car));
        } else {
            car->RemoveCar();
        }
    }
}

// Holds the car for one frame at a hundredth of its size, at the car preferences object when there
// is one. The reference is resolved again after the wait, because the car may have been destroyed
// meanwhile. Without the final rescale the car would later drive at that tiny size.
engine::Routine RouteController::Preload(engine::Ref<WaypointCarFollow> car) {
    if (WaypointCarFollow* c = car.Get()) {
        if (GameSettings* hub = GameSettings::Instance()) {
            if (CarPreferences* cars = hub->carPreferences.Get()) {
                c->transform->SetPosition(cars->transform->position());
            }
        }
        c->transform->SetLocalScale(engine::Vector3(0.01f, 0.01f, 0.01f));
    }
    co_await engine::WaitForEndOfFrame{};
    if (WaypointCarFollow* c = car.Get()) {
        c->RemoveCar();
        c->transform->SetLocalScale(engine::Vector3(1, 1, 1));
    }
}

void RouteController::PoolNewTraffic(bool p_WaitForTimer) {
    if (trafficPrefabs.empty()) {
        return;
    }
    // The template is drawn when the request is queued, not when it is served; this is what lets
    // PrebuildQueuedTraffic count the models needed in advance.
    spawnWaitingPool.emplace_back(engine::Random::Range(0, static_cast<int>(trafficPrefabs.size())),
                                  p_WaitForTimer);
}

// The start waypoint is looked up first, so a route without one takes no car out of the pool. A
// pooled car may have belonged to another spawner, hence it is bound to this one before it gets
// its waypoint. Adding it to spawnedCars is left to the caller.
WaypointCarFollow* RouteController::SpawnNewTraffic(int trafficID, int spawnIndex) {
    WaypointRoute* route = myRoute.Get();
    Waypoint* start = route ? route->GetStartingWaypoint(spawnIndex) : nullptr;
    if (!start) {
        return nullptr;
    }
    WaypointCarFollow* car = GetFromTrafficLimbo(trafficID);
    if (!car) {
        return nullptr;
    }
    car->routeController = this;
    car->trafficID = trafficID;
    car->SetStartWaypoint(start);
    return car;
}

WaypointCarFollow* RouteController::CreateCar(int trafficID) {
    if (trafficID < 0 || static_cast<size_t>(trafficID) >= trafficPrefabs.size()) {
        return nullptr;
    }
    const size_t index = static_cast<size_t>(trafficID);
    // Sized on first use, and again when the number of templates has changed, which also forgets
    // earlier failures.
    if (brokenPrefabs.size() != trafficPrefabs.size()) {
        brokenPrefabs.assign(trafficPrefabs.size(), false);
    }
    if (brokenPrefabs[index]) {
        return nullptr;
    }
    const std::string& name = trafficPrefabs[index].name;
    engine::GameObject* go = engine::Object::Instantiate(name, kCreatePosition, engine::Quaternion::identity);
    WaypointCarFollow* car = go ? go->GetComponent<WaypointCarFollow>() : nullptr;
    if (!car) {
        // Reported once; its requests are dropped from then on.
        engine::Log::Error("Route spawner \"{}\": template \"{}\" makes no route car; it is not used",
                           gameObject->name, name);
        // An object without the car component would otherwise be left standing at kCreatePosition.
        if (go) {
            engine::Object::Destroy(go);
        }
        brokenPrefabs[index] = true;
        return nullptr;
    }
    car->trafficID = trafficID;
    return car;
}

// Counts the queued requests per model, subtracts the cars already available and builds the
// difference. With requests for models 0, 0, 1, 0, one parked car of model 0 and a preloading car
// also of model 0, the counts 3 and 1 become 1 and 1, so two cars are built. A surplus gives a
// negative count, for which the inner loop does not run.
void RouteController::PrebuildQueuedTraffic() {
    prebuilt = true;
    PruneLimbo();
    std::vector<int> missing(trafficPrefabs.size(), 0);
    for (const SpawnPoolData& request : spawnWaitingPool) {
        if (request.trafficID >= 0 && static_cast<size_t>(request.trafficID) < missing.size()) {
            ++missing[static_cast<size_t>(request.trafficID)];
        }
    }
    const auto parked = [](const WaypointCarFollow* car, std::vector<int>& counts) {
        if (car && car->trafficID >= 0 && static_cast<size_t>(car->trafficID) < counts.size()) {
            --counts[static_cast<size_t>(car->trafficID)];
        }
    };
    for (const auto& ref : trafficLimbo) {
        parked(ref.Get(), missing);
    }
    // The preloading car is still out for its frame and not yet in the pool, so it is counted
    // separately.
    parked(preloading.Get(), missing);
    for (size_t id = 0; id < missing.size(); ++id) {
        for (int n = 0; n < missing[id]; ++n) {
            WaypointCarFollow* car = CreateCar(static_cast<int>(id));
            // A null here means the template is now marked broken; further tries for this model
            // would fail too.
            if (!car) {
                break;
            }
            car->routeController = this;
            car->RemoveCar();
        }
    }
}

// Tries a parked car of the requested model, then, after a prebuild, the first parked car of
// whatever model, and builds one only as the last resort. GetFromLimboWithoutRemoving has to keep
// the same order, or it would show a different car from the one taken here.
WaypointCarFollow* RouteController::GetFromTrafficLimbo(int trafficID) {
    PruneLimbo();
    // The car is read before the erase, which invalidates the iterator.
    const auto take = [](std::vector<engine::Ref<WaypointCarFollow>>::iterator it) {
        WaypointCarFollow* car = it->Get();
        trafficLimbo.erase(it);
        car->runUpdate = true;
        // A car parked during a slow stop would otherwise keep the speed it was slowed to.
        car->carSpeed = car->originalCarSpeed;
        return car;
    };
    for (auto it = trafficLimbo.begin(); it != trafficLimbo.end(); ++it) {
        if (it->Get()->trafficID == trafficID) {
            return take(it);
        }
    }
    // A team map's spawners built every car they keep on the road when they started, so one is
    // always parked when a car is due: another model drives rather than one being built in a
    // running frame.
    if (prebuilt && !trafficLimbo.empty()) {
        return take(trafficLimbo.begin());
    }
    return CreateCar(trafficID);
}

WaypointCarFollow* RouteController::GetFromLimboWithoutRemoving(int trafficID) {
    PruneLimbo();
    for (const auto& ref : trafficLimbo) {
        if (ref->trafficID == trafficID) {
            return ref.Get();
        }
    }
    // The car the request will take (see GetFromTrafficLimbo).
    if (prebuilt && !trafficLimbo.empty()) {
        return trafficLimbo.front().Get();
    }
    // A car built for a peek is parked at once, so the take that follows finds it instead of
    // building a second one.
    WaypointCarFollow* car = CreateCar(trafficID);
    if (car) {
        PushToTrafficLimbo(car);
    }
    return car;
}

// Parking a car twice is harmless: it gets a pool entry only if it has none, as a second entry
// could hand one car to two requests. Only this spawner's spawnedCars is swept, so a car on the
// road has to come back through the spawner that placed it.
void RouteController::PushToTrafficLimbo(WaypointCarFollow* car) {
    if (!car) {
        return;
    }
    PruneLimbo();
    if (std::none_of(trafficLimbo.begin(), trafficLimbo.end(),
                     [car](const engine::Ref<WaypointCarFollow>& c) { return c.Get() == car; })) {
        trafficLimbo.emplace_back(car);
    }
    car->transform->SetPosition(ParkingPlace(*car));
    car->StopParticles();
    car->ResetWaypointData();
    // This shortens spawnedCars, so parking must not happen inside a loop over that list.
    std::erase_if(spawnedCars,
                  [car](const engine::Ref<WaypointCarFollow>& c) { return !c.Get() || c.Get() == car; });
}

engine::Vector3 RouteController::ParkingPlace(const WaypointCarFollow& car) {
    // Slot 0 stands at x = -1000 and slot 3 at x = -940; two cars with the same slot would share a
    // place.
    return kPoolPosition + engine::Vector3(kParkingGap * static_cast<float>(car.parkingSlot), 0, 0);
}

Waypoint* RouteController::GetFirstWaypoint() const {
    const WaypointRoute* route = myRoute.Get();
    return route ? route->GetStartingWaypoint(-1) : nullptr;
}

// One call takes away only a share of the speed, so the caller repeats it every frame. `keep` is
// the share removed: a 0.02 s frame gives 0.04 and slows 10 to 9.6. The clamp makes a frame of
// half a second or longer stop the car instead of reversing it. The pause flag also holds back the
// queue.
void RouteController::SlowlyStopAllTraffic() {
    internalPause = true;
    const float keep = engine::Mathf::Clamp01(2.0f * engine::Time::deltaTime);
    for (const auto& ref : spawnedCars) {
        if (WaypointCarFollow* car = ref.Get()) {
            car->carSpeed += (0.0f - car->carSpeed) * keep;
        }
    }
}

// Full speed returns in one step, without a ramp, and the queue is served again.
void RouteController::RunAllTraffic() {
    internalPause = false;
    for (const auto& ref : spawnedCars) {
        if (WaypointCarFollow* car = ref.Get()) {
            car->carSpeed = car->originalCarSpeed;
        }
    }
}

WaypointCarFollow* RouteController::ServeRequest(size_t index) {
    WaypointCarFollow* car = SpawnNewTraffic(spawnWaitingPool[index].trafficID, -1);
    if (car) {
        spawnedCars.emplace_back(car);
    }
    // The request goes even when no car came of it, so a failing template cannot block the queue.
    spawnWaitingPool.erase(spawnWaitingPool.begin() + static_cast<std::ptrdiff_t>(index));
    return car;
}

engine::Routine RouteController::SpawnPoolUpdate() {
    float timer = 0.0f;
    // The first gap may be as short as zero: a maxDelay of 10 draws 0 to 9 here, while later gaps
    // with a minDelay of 5 draw 5 to 10.
    float next = static_cast<float>(engine::Random::Range(0, std::max(0, maxDelay - 1) + 1));
    bool previousActive = false;
    while (true) {
        // A tick counts only if traffic was active when it began, so paused time does not shorten
        // the gap.
        if (previousActive) {
            timer += kTick;
        }
        previousActive = GameStateManager::IsRunning() && !internalPause;
        if (previousActive) {
            for (size_t i = 0; i < spawnWaitingPool.size(); ++i) {
                const SpawnPoolData request = spawnWaitingPool[i];
                // The first eligible request is served, so one that does not wait can overtake
                // older ones: at timer 1.0 with a gap of 7 only such a request passes. It leaves
                // the timer running, though a new gap is drawn. The comparison is strict, so a gap
                // of 5 ends at 5.5.
                if (timer > next || (!request.waitForTimer && timer > kTick)) {
                    if (request.waitForTimer) {
                        timer = 0.0f;
                    }
                    ServeRequest(i);
                    next = static_cast<float>(engine::Random::Range(minDelay, maxDelay + 1));
                    // One car per tick; serving has also erased an entry, so the index no longer
                    // fits the queue.
                    break;
                }
            }
        }
        co_await engine::WaitForSeconds(kTick);
    }
}

void MultiplayerRouteController::Describe(engine::FieldList<MultiplayerRouteController>& f) {
    f.Base<RouteController>();
}

void MultiplayerRouteController::Start() {
    if (!CanSpawn()) {
        engine::Log::Error("Scene \"{}\": route spawner \"{}\" has {}; it places no cars",
                           gameObject->scene().name(), gameObject->name,
                           trafficPrefabs.empty() ? "no car templates" : "no route with a start waypoint");
        return;
    }
    const size_t room = static_cast<size_t>(std::max(0, maximumCars)) * 4 + trafficPrefabs.size();
    spawnWaitingPool.reserve(room);
    spawnedCars.reserve(room);
    trafficLimbo.reserve(trafficLimbo.size() + room);
    if (!spawnLoopStarted) {
        spawnLoopStarted = true;
        StartCoroutine("SpawnPoolUpdate", SpawnPoolUpdate());
    }
    PregenerateTraffic();
    // The queue must be full before PrebuildQueuedTraffic counts it; a maximumCars of 3 queues six
    // requests.
    for (int i = 0; i < 2 * maximumCars; ++i) {
        PoolNewTraffic(true);
    }
    PrebuildQueuedTraffic();
}

void MultiplayerRouteController::Update() {
    // Start returns early when the route cannot spawn; this starts the loop once it can, and the
    // flag keeps it to a single loop.
    if (!spawnLoopStarted && CanSpawn()) {
        spawnLoopStarted = true;
        StartCoroutine("SpawnPoolUpdate", SpawnPoolUpdate());
    }
}

WaypointCarFollow* MultiplayerRouteController::ServeRequest(size_t index) {
    // RequestSpawnTraffic returns nothing, so a longer list is the sign that a car was placed, and
    // the new car is at its back.
    const size_t before = spawnedCars.size();
    RequestSpawnTraffic(static_cast<int>(index));
    return spawnedCars.size() > before ? spawnedCars.back().Get() : nullptr;
}

void MultiplayerRouteController::RequestSpawnTraffic(int index) {
    if (index < 0 || static_cast<size_t>(index) >= spawnWaitingPool.size()) {
        return;
    }
    RouteController* first = RouteController::Instance();
    if (!first) {
        first = this;
    }
    // Peeks at the car to read its side flags while it is still parked; without a car both flags
    // are passed as false.
    const WaypointCarFollow* peeked =
        first->GetFromLimboWithoutRemoving(spawnWaitingPool[static_cast<size_t>(index)].trafficID);
    // The start index belongs to the route the car is placed on: this spawner's own.
    const int start = myRoute.Get() ? myRoute->GetRandomStartingWaypointIndex() : 0;
    SpawnTrafic(index, start, peeked && peeked->isNeutral, peeked && peeked->particlesFriendly);
}

WaypointCarFollow* MultiplayerRouteController::SpawnTrafic(int trafficIndex, int spawnIndex, bool isNeutral,
                                                           bool particlesFriendly) {
    if (trafficIndex < 0 || static_cast<size_t>(trafficIndex) >= spawnWaitingPool.size()) {
        return nullptr;
    }
    WaypointCarFollow* car =
        SpawnNewTraffic(spawnWaitingPool[static_cast<size_t>(trafficIndex)].trafficID, spawnIndex);
    if (car) {
        car->isNeutral = isNeutral;
        car->particlesFriendly = particlesFriendly;
        car->SetNeutral();
        spawnedCars.emplace_back(car);
    }
    // As in the base class, the request is used up whether or not a car was placed.
    spawnWaitingPool.erase(spawnWaitingPool.begin() + trafficIndex);
    return car;
}

} // namespace quillory
