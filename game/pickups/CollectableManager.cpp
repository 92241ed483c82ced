/*
 * Places the pick-ups of a round and keeps track of them. GenerateCollectables serves a
 * single-player round: it reads the level, draws free ground points and fills the plain lists. For
 * a team match, GenerateCollectablePositions draws points only, while GenerateMP and
 * GeneratePowerUpsForTeam build objects at the positions they are given and fill the MP lists.
 * RequestDestroyCollectable and EventHandler take entries out of those MP lists again, matching by
 * type and position. While enabled, the manager also connects the car's magnet step to the pull on
 * pick-ups.
 */
#include "game/pickups/CollectableManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/ITeamMatch.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/CashOMagnet.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/PowerUp.h"
#include "game/pickups/PowerUpManager.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace quillory {

ENGINE_COMPONENT(CollectableManager);

namespace {

constexpr const char* kSingleRoundPowerUp = "PowerUp";
constexpr int kLyingPowerUps = 5;
constexpr int kPowerUpTypeDraws = 20;

bool IsMultiplayerRound() {
    IGameController* controller = GameControllerManager::Current();
    return controller && controller->IsMultiplayer();
}

// Checking the file first lets callers report a missing template once, instead of failing again
// for each copy. An empty name is refused before a path is built from it.
bool TemplateExists(std::string_view name) {
    return !name.empty() &&
           std::filesystem::exists(engine::Paths::AssetsDir() / "templates" / (std::string(name) + ".json"));
}

float Upgrade(AchievementType type) {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    return chain ? chain->GetAchievementValue(type) : 0.0f;
}

// A coin drawn at a is worth a + ceiling(upgrade x a).
float CoinValue(const LevelSettings& level, float coinUpgrade) {
    // With a draw of 10 and an upgrade of 0.25 the coin is worth 10 + ceil(2.5) = 13. The bonus
    // rounds up, so any positive upgrade adds at least one coin to a positive draw.
    const int a = engine::Random::Range(level.coinsMin, level.coinsMax);
    return static_cast<float>(a) + std::ceil(coinUpgrade * static_cast<float>(a));
}

// The upgrade is a share of the canister and, unlike the coins, is not rounded: 25 with an upgrade
// of 0.5 gives 37.5.
float FuelValue(const LevelSettings& level, float fuelUpgrade) {
    return level.fuelCanisterValue + fuelUpgrade * level.fuelCanisterValue;
}

// Positions are compared in whole hundredths, halves to even.
int Hundredths(float v) {
    return engine::Mathf::RoundToInt(v * 100.0f);
}

} // namespace

void CollectableManager::Describe(engine::FieldList<CollectableManager>& f) {
    f.Field("powerUpTemplate", &CollectableManager::powerUpTemplate);
}

void CollectableManager::OnEnable() {
    // The handle is kept because OnDisable needs it to remove this same listener; without that
    // pairing, enabling the manager again would add a second pull per step.
    magnetListener = Car::magnetStep.Add(&CashOMagnet::Pull);
}

void CollectableManager::OnDisable() {
    Car::magnetStep.Remove(magnetListener);
}

void CollectableManager::Awake() {
    instance = this;
    SpawnParent();
}

// Creates the parent on first use and again if the earlier one has gone, so callers need not
// depend on Awake having run.
engine::Transform* CollectableManager::SpawnParent() {
    if (!spawnParent) {
        spawnParent = engine::GameObject::Create("SpawnedObjects")->transform;
    }
    return spawnParent.Get();
}

// Has to run before anything reads level. A multiplayer round never falls back to the
// single-player settings, and when the settings it looks for are absent, level keeps what it held
// before.
void CollectableManager::TakeLevel() {
    if (IsMultiplayerRound()) {
        if (LocalMultiplayerSettings* mp = LocalMultiplayerSettings::Instance()) {
            level = mp->levelSettings;
        }
        return;
    }
    GameSettings* hub = GameSettings::Instance();
    if (hub && hub->levelPreferences) {
        level = hub->levelPreferences->CurrentLevel();
    }
}

// Returns the level's half-size, not its full width, because the mask camera's orthographic size
// measures from the centre to the edge. 0 means there is no usable area, and AreaIsEmpty turns
// that into placing nothing.
float CollectableManager::LevelWidth() {
    MaskCamera* mask = MaskCamera::Instance();
    engine::Camera* camera = mask ? mask->maskCamera.Get() : nullptr;
    // Written as a negated comparison so that NaN is refused too; infinity passes the comparison
    // and needs the separate finite test.
    if (!camera || !(camera->orthographicSize > 0.0f) || !std::isfinite(camera->orthographicSize)) {
        if (!reportedEmptyArea) {
            reportedEmptyArea = true;
            engine::Log::Error(
                "CollectableManager on '{}': the level has no mask camera with a positive size; "
                "its collectable area is empty and no pick-ups are placed",
                gameObject->name);
        }
        return 0.0f;
    }
    return camera->orthographicSize;
}

// The margin is taken off each side: a half-size of 50 with a margin of 4 leaves -46 to 46, while
// a margin of 50 or more leaves nothing. A half-size of 0 gets no message here, since LevelWidth
// has reported it. Both share one flag, so the manager logs an empty area once.
bool CollectableManager::AreaIsEmpty(std::string_view templateName, float levelWidth, float safeBounds) {
    if (levelWidth - safeBounds > 0.0f) {
        return false;
    }
    if (levelWidth > 0.0f && !reportedEmptyArea) {
        reportedEmptyArea = true;
        engine::Log::Error("CollectableManager on '{}': the collectable area is empty (half-size {} with a "
                           "margin of {} for \"{}\"); no pick-ups are placed",
                           gameObject->name, levelWidth, safeBounds, templateName);
    }
    return true;
}

// Draws random points until one passes both tests or MAX_TRIES is used up. A crowded level can
// therefore return false although a free spot exists, and point is then left unchanged.
bool CollectableManager::FindFreePoint(float levelWidth, float safeBounds, engine::Vector2& point) const {
    const float lo = safeBounds - levelWidth;
    const float hi = levelWidth - safeBounds;
    for (int attempt = 0; attempt < MAX_TRIES; ++attempt) {
        const float x = engine::Random::Range(lo, hi);
        const float z = engine::Random::Range(lo, hi);
        engine::RaycastHit hit;
        // The first thing the ray meets from above has to be ground, so a point under a roof or on
        // top of a prop is rejected.
        if (!engine::Physics::Raycast(engine::Vector3(x, RAY_HEIGHT, z), engine::Vector3::down, hit,
                                      RAY_LENGTH) ||
            !hit.collider || !hit.collider->CompareTag("Ground")) {
            continue;
        }
        const std::vector<engine::Collider*> near =
            engine::Physics::OverlapSphere(hit.point, safeBounds, CLEARANCE_MASK);
        // Ground inside the sphere is expected, as the sphere is centred on it; anything else
        // blocks the point. An empty result counts as clear, and a null collider as blocked.
        const bool clear = std::all_of(near.begin(), near.end(),
                                       [](engine::Collider* c) { return c && c->CompareTag("Ground"); });
        if (clear) {
            point = engine::Vector2(hit.point.x, hit.point.z);
            return true;
        }
    }
    return false;
}

// May return fewer than count, even none: a slot that finds no free point is given up, not drawn
// again. Callers have to work from the size of the result.
std::vector<Collectable*> CollectableManager::Generate(std::string_view templateName, int count,
                                                       float levelWidth, float safeBounds) {
    std::vector<Collectable*> placed;
    if (count <= 0 || AreaIsEmpty(templateName, levelWidth, safeBounds)) {
        return placed;
    }
    if (!TemplateExists(templateName)) {
        engine::Log::Error(
            "CollectableManager on '{}': no template assets/templates/{}.json; no \"{}\" placed",
            gameObject->name, templateName, templateName);
        return placed;
    }
    placed.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::Vector2 point;
        if (!FindFreePoint(levelWidth, safeBounds, point)) {
            continue;
        }
        // The object is placed at height 0, whatever height the ray hit; only x and z come from
        // the free point.
        engine::GameObject* go = engine::Object::Instantiate(
            templateName, engine::Vector3(point.x, 0, point.y), engine::Quaternion::identity, SpawnParent());
        if (!go) {
            continue;
        }
        if (Collectable* c = go->GetComponent<Collectable>()) {
            placed.push_back(c);
        } else {
            engine::Log::Error(
                "CollectableManager on '{}': the template \"{}\" has no Collectable; it is removed",
                gameObject->name, templateName);
            // Each further copy would come from the same template, so the loop stops here instead
            // of repeating the error. Earlier placements are still returned.
            engine::Object::DestroyImmediate(go);
            return placed;
        }
    }
    return placed;
}

// TakeLevel comes first because both the counts and the values are read from level. The lists are
// replaced, not extended, and values are set once the objects exist. Blueprints get no value here
// and keep the one from their template.
void CollectableManager::GenerateCollectables() {
    TakeLevel();
    const float L = LevelWidth();
    auto keep = [](const std::vector<Collectable*>& placed) {
        return std::vector<engine::Ref<Collectable>>(placed.begin(), placed.end());
    };
    coinList = keep(Generate("Coin", level.coinsCount, L, SAFE_BOUNDS));
    fuelList = keep(Generate("Fuel", level.fuelCanistersCount, L, SAFE_BOUNDS));
    blueprintList = keep(Generate("Blueprint", 1, L, SAFE_BOUNDS));
    GeneratePowerUps();

    const float coinUpgrade = Upgrade(AchievementType::coinUpgrade);
    const float fuelUpgrade = Upgrade(AchievementType::fuelUpgrade);
    for (const engine::Ref<Collectable>& coin : coinList) {
        coin->SetValue(CoinValue(level, coinUpgrade));
    }
    for (const engine::Ref<Collectable>& fuel : fuelList) {
        fuel->SetValue(FuelValue(level, fuelUpgrade));
    }
}

// The result is a view into the template field or a constant, so it must not outlive a change to
// that field.
std::string_view CollectableManager::PowerUpTemplateName() const {
    return powerUpTemplate.empty() ? std::string_view(kSingleRoundPowerUp)
                                   : std::string_view(powerUpTemplate.name);
}

// Fills the street up to five lying power-ups, counting those already registered: with 2
// registered it asks for 3 places. With 5 or more the count is zero or negative, Generate returns
// nothing and the loop ends at once. The objects are placed before their types are known, so any
// that get no type are destroyed at the end.
void CollectableManager::GeneratePowerUps() {
    PowerUpManager* manager = PowerUpManager::Instance();
    const int registered = manager ? static_cast<int>(manager->spawnedPowerUps.size()) : 0;
    const std::vector<PowerUpType> allowed = level.GetAllowedPowerUps();
    // The single-player set-up always uses "PowerUp".
    std::vector<Collectable*> places =
        Generate(kSingleRoundPowerUp, kLyingPowerUps - registered, LevelWidth(), POWER_UP_SAFE_BOUNDS);
    size_t i = 0;
    // Limits the draws, because a type that already lies on the street uses one up without filling
    // a place. With few allowed types the loop could otherwise run forever.
    for (int draw = 0; draw < kPowerUpTypeDraws; ++draw) {
        // Read afresh on each pass, so power-ups registered since the last draw count towards the
        // limit of five.
        const int lying = manager ? static_cast<int>(manager->spawnedPowerUps.size()) : 0;
        if (lying > kLyingPowerUps - 1 || i >= places.size()) {
            break;
        }
        if (allowed.empty()) {
            continue;
        }
        // The index stays inside allowed only as long as the integer Range leaves out its upper
        // bound.
        const PowerUpType type =
            allowed[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(allowed.size())))];
        if (manager && manager->IsPowerUpAlreadySpawned(type)) {
            continue;
        }
        if (auto* pu = dynamic_cast<PowerUp*>(places[i])) {
            pu->Init(type, true, true);
            // Advances only after a successful Init, so the places before i are exactly the ones
            // that have a type.
            ++i;
        } else {
            break;
        }
    }
    for (size_t k = i; k < places.size(); ++k) {
        engine::Object::Destroy(places[k]->gameObject);
    }
    // Cuts off the entries just destroyed, so powerUpList receives only initialised power-ups.
    places.resize(i);
    powerUpList.assign(places.begin(), places.end());
}

// Draws points without creating objects. Fewer than count may come back, and the y of each result
// holds world z.
std::vector<engine::Vector2> CollectableManager::GenerateCollectablePositions(int count) {
    TakeLevel();
    const float L = LevelWidth();
    std::vector<engine::Vector2> positions;
    if (count <= 0 || AreaIsEmpty("positions", L, SAFE_BOUNDS)) {
        return positions;
    }
    for (int i = 0; i < count; ++i) {
        engine::Vector2 point;
        if (FindFreePoint(L, SAFE_BOUNDS, point)) {
            // Rounded to hundredths, the same step in which EventHandler compares positions:
            // 12.3456 becomes 12.35.
            positions.emplace_back(engine::Mathf::Round(point.x * 100.0f) / 100.0f,
                                   engine::Mathf::Round(point.y * 100.0f) / 100.0f);
        }
    }
    return positions;
}

// Adds to the MP lists instead of replacing them, so it can be called once per type and again
// later in the round. Coins and fuel get a value from the level and the upgrade, while blueprints
// keep their template's.
void CollectableManager::GenerateMP(Collectables type, const std::vector<engine::Vector2>& positions) {
    TakeLevel();
    const char* name = nullptr;
    float factor = 0.0f;
    switch (type) {
    case Collectables::coin:
        name = "Coin";
        factor = Upgrade(AchievementType::coinUpgrade);
        break;
    case Collectables::fuel:
        name = "Fuel";
        factor = Upgrade(AchievementType::fuelUpgrade);
        break;
    case Collectables::blueprint:
        name = "Blueprint";
        break;
    case Collectables::powerUp:
        // Power-ups need a team and a chosen type, which GeneratePowerUpsForTeam handles. This
        // return also skips the update of the match's cache.
        return;
    }
    if (!TemplateExists(name)) {
        engine::Log::Error(
            "CollectableManager on '{}': no template assets/templates/{}.json; no \"{}\" placed",
            gameObject->name, name, name);
    } else {
        for (const engine::Vector2& p : positions) {
            engine::GameObject* go = engine::Object::Instantiate(name, engine::Vector3(p.x, 0, p.y),
                                                                 engine::Quaternion::identity, SpawnParent());
            Collectable* c = go ? go->GetComponent<Collectable>() : nullptr;
            if (!c) {
                continue;
            }
            if (type == Collectables::coin) {
                c->SetValue(CoinValue(level, factor));
                coinMPList.emplace_back(c);
            } else if (type == Collectables::fuel) {
                c->SetValue(FuelValue(level, factor));
                fuelMPList.emplace_back(c);
            } else {
                blueprintMPList.emplace_back(c);
            }
        }
    }
    // Gathered from all three lists, not just the new objects, because the match is handed one
    // complete set. This also runs when the template was missing, and entries whose object has
    // gone are left out.
    std::vector<Collectable*> live;
    for (auto* list : {&coinMPList, &fuelMPList, &blueprintMPList}) {
        for (const engine::Ref<Collectable>& c : *list) {
            if (c) {
                live.push_back(c.Get());
            }
        }
    }
    if (ITeamMatch* match = ITeamMatch::Current()) {
        match->UpdateCachedCollectables(live);
    }
}

void CollectableManager::GeneratePowerUpsForTeam(int team, int groupIndex,
                                                 const std::vector<engine::Vector2>& positions) {
    (void)groupIndex;
    LocalMultiplayerSettings* mp = LocalMultiplayerSettings::Instance();
    const std::vector<PowerUpType> types = mp ? mp->GetTeamPowerups(team) : std::vector<PowerUpType>();
    const std::string_view name = PowerUpTemplateName();
    if (!TemplateExists(name)) {
        engine::Log::Error(
            "CollectableManager on '{}': no template assets/templates/{}.json; no power-ups placed",
            gameObject->name, name);
        return;
    }
    // One power-up per chosen type that has a position: the ground may offer fewer than asked.
    const size_t n = std::min(types.size(), positions.size());
    for (size_t k = 0; k < n; ++k) {
        engine::GameObject* go =
            engine::Object::Instantiate(name, engine::Vector3(positions[k].x, 0, positions[k].y),
                                        engine::Quaternion::identity, SpawnParent());
        auto* pu = go ? go->GetComponent<PowerUp>() : nullptr;
        if (!pu) {
            continue;
        }
        pu->Init(types[k], team == 1, false);
        // Stored on the pick-up because both its payment and its removal message pass the team on.
        pu->team = team;
        powerUpMPList.emplace_back(pu);
    }
}

// Hands out the list itself, not a copy, so callers can erase from it in place. A value outside
// the enum gives null, which they have to check.
std::vector<engine::Ref<Collectable>>* CollectableManager::MPList(Collectables type) {
    switch (type) {
    case Collectables::coin:
        return &coinMPList;
    case Collectables::fuel:
        return &fuelMPList;
    case Collectables::powerUp:
        return &powerUpMPList;
    case Collectables::blueprint:
        return &blueprintMPList;
    }
    return nullptr;
}

// Describes the pick-up in a removal table and handles that at once through EventHandler, which
// searches by position. The pick-up must still have its transform when this is called, so
// Collectable calls it before destroying itself.
void CollectableManager::RequestDestroyCollectable(Collectable* c) {
    if (!c) {
        return;
    }
    CollectableRemovalTable table;
    table.type = c->type;
    table.team = c->team;
    table.shouldReward = c->shouldReward;
    const engine::Vector3 at = c->transform->position();
    table.position = engine::Vector2(at.x, at.z);
    EventHandler(REQUEST_DESTROY_COLLECTABLE, &table, 0);
    if (auto* list = MPList(c->type)) {
        // EventHandler may have taken another entry of the same type at the same rounded position.
        // This second search goes by identity, so c leaves the list either way; if it is already
        // out, nothing happens.
        auto it = std::find_if(list->begin(), list->end(),
                               [c](const engine::Ref<Collectable>& e) { return e.Get() == c; });
        if (it != list->end()) {
            list->erase(it);
        }
    }
}

// Removes at most one pick-up per message, the first in list order whose rounded position matches.
// Other event codes and null content are ignored, and a position that matches nothing destroys
// nothing.
void CollectableManager::EventHandler(uint8_t eventCode, const CollectableRemovalTable* content,
                                      int senderID) {
    (void)senderID;
    if (eventCode != REQUEST_DESTROY_COLLECTABLE || !content) {
        return;
    }
    auto* list = MPList(content->type);
    if (!list) {
        return;
    }
    const int keyX = Hundredths(content->position.x);
    const int keyZ = Hundredths(content->position.y);
    // The index moves on only when an entry stays, since erasing shifts the next one into its
    // place. Entries whose object has gone are cleared out along the way.
    for (size_t i = 0; i < list->size();) {
        Collectable* entry = (*list)[i].Get();
        if (!entry) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const engine::Vector3 at = entry->transform->position();
        // Rounding absorbs small differences: 12.344 and 12.34 both give 1234. Both axes have to
        // agree.
        if (Hundredths(at.x) == keyX && Hundredths(at.z) == keyZ) {
            if (content->type == Collectables::powerUp) {
                if (PowerUpManager* manager = PowerUpManager::Instance()) {
                    // Unregistered before the object is destroyed, while the entry can still be
                    // cast and passed on.
                    manager->UnregisterPowerUp(true, dynamic_cast<PowerUp*>(entry));
                }
            }
            engine::Object::Destroy(entry->gameObject);
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        ++i;
    }
}

// Builds a new vector on each call from the single-player lists and then the MP ones. Pick-ups
// collected in a single-player round stay in their list as dead references, which the test below
// skips. The raw pointers hold only while the objects live, so the result should not be kept.
std::vector<Collectable*> CollectableManager::AllCollectables() const {
    std::vector<Collectable*> all;
    for (const auto* list : {&coinList, &fuelList, &blueprintList, &powerUpList, &coinMPList, &fuelMPList,
                             &blueprintMPList, &powerUpMPList}) {
        for (const engine::Ref<Collectable>& c : *list) {
            if (c) {
                all.push_back(c.Get());
            }
        }
    }
    return all;
}

} // namespace quillory
