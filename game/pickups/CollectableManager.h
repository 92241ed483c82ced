#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector2.h"
#include "game/core/Collectables.h"
#include "game/core/PowerUpType.h"
#include "game/core/Singleton.h"
#include "game/settings/LevelPreferences.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace quillory {

class Collectable;
class PowerUp;

// The content of a team match's event RequestDestroyCollectable: which pick-up went, by kind and
// place. Only type and position are read; team and shouldReward travel along.
struct CollectableRemovalTable {
    Collectables type = Collectables::coin;
    int team = -1;
    bool shouldReward = true;
    // World x and world z.
    engine::Vector2 position;
};

// Places the level's pick-ups on free ground: all at once when a single-player round is set up,
// and in batches at positions drawn for it when a team match asks. Also keeps a team match's live
// pick-ups by kind and removes a picked-up one by the removal event. Lives in the level scene.
//
// Authored fields: powerUpTemplate (the power-up pick-up of a team match; a single-player round
// uses "PowerUp").
class CollectableManager : public Singleton<CollectableManager> {
public:
    // Event code of a picked-up team-match collectable.
    static constexpr uint8_t REQUEST_DESTROY_COLLECTABLE = 5;
    static constexpr int MAX_TRIES = 20;
    // Margin from the level's edge and the clearance around each pick-up.
    static constexpr float SAFE_BOUNDS = 3;
    static constexpr float POWER_UP_SAFE_BOUNDS = 5;
    // The ray starts this high above the ground and reaches this far down.
    static constexpr float RAY_HEIGHT = 50;
    static constexpr float RAY_LENGTH = 55;
    // Layers 0 and 9: what may not stand next to a pick-up.
    static constexpr int CLEARANCE_MASK = 513;

    engine::TemplateRef powerUpTemplate;
    engine::Ref<engine::Transform> spawnParent;
    LevelSettings level;
    std::vector<engine::Ref<Collectable>> coinList;
    std::vector<engine::Ref<Collectable>> fuelList;
    std::vector<engine::Ref<Collectable>> blueprintList;
    std::vector<engine::Ref<Collectable>> powerUpList;
    std::vector<engine::Ref<Collectable>> coinMPList;
    std::vector<engine::Ref<Collectable>> fuelMPList;
    std::vector<engine::Ref<Collectable>> blueprintMPList;
    std::vector<engine::Ref<Collectable>> powerUpMPList;
    // Team-match bookkeeping, kept by the team-match controller.
    int generatedCoinCount = 0;
    int generatedFuelCount = 0;
    int generatedBlueprintCount = 0;

    static void Describe(engine::FieldList<CollectableManager>& f);
    void Awake() override;
    // A magnet car pulls the pick-ups while the manager is enabled.
    void OnEnable() override;
    void OnDisable() override;

    // The single-player round's pick-ups: coins, fuel cans, one blueprint and the power-ups.
    void GenerateCollectables();
    // Free ground points (x, z) in multiples of 0.01; fewer than count where no free spot is found.
    std::vector<engine::Vector2> GenerateCollectablePositions(int count);
    // A team match's coins, fuel cans or blueprints at the given points.
    void GenerateMP(Collectables type, const std::vector<engine::Vector2>& positions);
    // Tops the lying single-player power-ups up towards five, each of a different allowed type.
    void GeneratePowerUps();
    // A team's chosen power-ups at the given points, one per point: as many as there are of both.
    void GeneratePowerUpsForTeam(int team, int groupIndex, const std::vector<engine::Vector2>& positions);

    void RequestDestroyCollectable(Collectable* c);
    // Acts on REQUEST_DESTROY_COLLECTABLE with a removal table; anything else is ignored.
    void EventHandler(uint8_t eventCode, const CollectableRemovalTable* content, int senderID);

    // Every live pick-up a car's magnet may pull: the single-player lists, then the team-match ones.
    std::vector<Collectable*> AllCollectables() const;

private:
    int magnetListener = 0;

    engine::Transform* SpawnParent();
    // The level's half-size L; 0 (reported) when the level has no mask camera.
    float LevelWidth();
    // A free ground point for a pick-up with that margin and clearance, or false after MAX_TRIES.
    bool FindFreePoint(float levelWidth, float safeBounds, engine::Vector2& point) const;
    // Places up to count copies of the template; what fits, in order.
    std::vector<Collectable*> Generate(std::string_view templateName, int count, float levelWidth,
                                       float safeBounds);
    // An area with no room for pick-ups is reported once.
    bool AreaIsEmpty(std::string_view templateName, float levelWidth, float safeBounds);
    std::vector<engine::Ref<Collectable>>* MPList(Collectables type);
    std::string_view PowerUpTemplateName() const;

    bool reportedEmptyArea = false;
    // The team map's record in a team match, else the selected map's.
    void TakeLevel();
};

} // namespace quillory
