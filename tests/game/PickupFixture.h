/*
 * Sets up a small physics level where pick-ups can be spawned and collected without a car or a
 * real round. The constructor fills the assets folder and empties the resource caches; LoadLevel
 * then writes the scene as JSON, loads it, looks up the managers and runs one frame, so it must
 * come before any use of controller, collectables or powerUps, which are null until then. What the
 * pick-ups pay ends up in the recording controller's vectors, and log output in logLines. The game
 * state is static, so it is reset on both construction and destruction.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameController.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUp.h"
#include "game/pickups/PowerUpManager.h"
#include "game/settings/AchievementsPreferences.h"
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pickup_testing {

// A round controller that records what the pick-ups pay.
class RecordingController : public engine::Component, public quillory::IGameController {
public:
    std::vector<int> coins;
    std::vector<std::pair<float, int>> fuel; // value, player id
    std::vector<float> blueprints;
    // The answer given by IsMultiplayer. Clear leaves it alone, so a test sets it once and can
    // still empty the records between steps.
    bool multiplayer = false;

    void Clear() {
        coins.clear();
        fuel.clear();
        blueprints.clear();
    }

    void CollectCoin(int value) override { coins.push_back(value); }
    void CollectFuel(float value, int playerID) override { fuel.emplace_back(value, playerID); }
    void CollectBlueprint(float value) override { blueprints.push_back(value); }
    void OutOfFuel(quillory::Car*) override {}
    // There is no car in this level, so code that asks for one gets null.
    quillory::Car* CarScript() override { return nullptr; }
    bool SnapshotsEnabled() override { return true; }
    bool IsMultiplayer() override { return multiplayer; }
};

struct LevelLayout {
    // Becomes the mask camera's orthographic size. The ground does not follow it and stays 200 by
    // 200.
    float halfSize = 30;
    // A block standing on the ground: x from blockMinX to blockMaxX, the whole depth of the level.
    bool withBlock = true;
    // The defaults cover the west half of a level with halfSize 30. They do not follow halfSize,
    // so a test with another size has to set them as well to keep that half covered.
    float blockMinX = -30;
    float blockMaxX = 0;
    bool withMaskCamera = true;
    bool groundTagged = true;
};

// A headless level with physics: a square ground tagged "Ground", optionally a wide block on its
// west half, the mask camera of half-size L, the collectable and power-up managers and a recording
// round controller. The shipped pick-up templates and their looks are copied in.
class PickupFixture : public testing_support::GameFixture {
protected:
    PickupFixture() {
        quillory::GameStateManager::ResetStatesToDefault();
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const auto& dir : {"templates", "materials", "shaders"}) {
            // The listing goes one level deep and copy_file throws on a directory, so these three
            // folders must hold plain files.
            for (const auto& entry : std::filesystem::directory_iterator(shipped / dir)) {
                const std::filesystem::path to = AssetsDir() / dir / entry.path().filename();
                std::filesystem::create_directories(to.parent_path());
                std::filesystem::copy_file(entry.path(), to,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        // The caches outlive a test, so they are emptied once the files are in place; otherwise a
        // resource loaded by an earlier test could be handed out again.
        engine::Shader::ResetAll();
        engine::Material::ResetCache();
        engine::Texture::ResetCache();
        engine::MeshFilter::ResetCache();
        // The listener captures this, so it must be removed before logLines is destroyed. The
        // destructor body does that, as it runs ahead of the members' own destruction.
        logId = engine::Log::AddListener(
            [this](engine::Log::Level, std::string_view line) { logLines.emplace_back(line); });
    }
    ~PickupFixture() override {
        engine::Log::RemoveListener(logId);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    void LoadLevel(const LevelLayout& layout = {}, const std::string& extraObjects = "") {
        // std::to_string writes 30 as "30.000000", which is a valid JSON number.
        const std::string L = std::to_string(layout.halfSize);
        // The ground is 1 thick and centred at y -0.5, so its top lies at y 0.
        std::string objects = R"({"name": "Ground", "tag": ")" +
                              std::string(layout.groundTagged ? "Ground" : "Untagged") +
                              R"(", "transform": {"position": [0, -0.5, 0]},
              "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]})";
        if (layout.withBlock) {
            // With the default edges -30 and 0 the width is 30 and the centre -15. The height of 4
            // around y 2 puts the block's foot at y 0, on the ground.
            const float width = layout.blockMaxX - layout.blockMinX;
            const float centre = (layout.blockMaxX + layout.blockMinX) / 2;
            objects += R"(, {"name": "Block", "transform": {"position": [)" + std::to_string(centre) +
                       R"(, 2, 0]}, "components": [{"type": "BoxCollider", "size": [)" +
                       std::to_string(width) + R"(, 4, 200]}]})";
        }
        if (layout.withMaskCamera) {
            objects +=
                R"(, {"name": "MaskCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
              "components": [{"type": "Camera", "orthographic": true, "orthographicSize": )" +
                L + R"(}, {"type": "MaskCamera", "gridSize": 64}]})";
        }
        objects +=
            R"(, {"name": "AchievementsPreferences", "components": [{"type": "AchievementsPreferences"}]},
            {"name": "GameController", "tag": "GameController",
             "components": [{"type": "GameControllerManager"}, {"type": "CollectableManager"}]},
            {"name": "PowerUpManager", "components": [{"type": "PowerUpManager",
              "powerUpDurations": [8, 10, 10, 10, 12, 10, 6, 8]}]})";
        // Extra objects are spliced in as text: one or more JSON objects separated by commas,
        // without a leading or trailing comma.
        if (!extraObjects.empty()) {
            objects += ", " + extraObjects;
        }
        // A failed ASSERT returns from LoadLevel but not from the test that called it, so the test
        // body goes on with pointers that may be null.
        ASSERT_TRUE(LoadSceneJson("PickupLevel", R"({"objects": [)" + objects + "]}"));
        controller = engine::GameObject::Find("GameController")->AddComponent<RecordingController>();
        collectables = quillory::CollectableManager::Instance();
        powerUps = quillory::PowerUpManager::Instance();
        ASSERT_NE(collectables, nullptr);
        ASSERT_NE(powerUps, nullptr);
        StepFrames(1);
    }

    // Claims a kind's upgrade total (and marks the kind unlocked, as a claimed link does).
    static void SetUpgrade(quillory::AchievementType type, float value) {
        auto* chain = quillory::AchievementsPreferences::Instance();
        ASSERT_NE(chain, nullptr);
        // Writes straight into the cached entry, which needs the AchievementsPreferences object of
        // a loaded level.
        auto& entry = chain->cachedAchievements[static_cast<size_t>(type)];
        entry.value = value;
        entry.state = quillory::AchievementState::unlocked;
    }
    static void UnlockPowerUps(std::initializer_list<quillory::PowerUpType> types) {
        for (quillory::PowerUpType t : types) {
            // The unlock achievements must follow unlockCopFreezer in the same order as the
            // power-up kinds: kind 0 maps to unlockCopFreezer itself, kind 3 to the third value
            // after it.
            SetUpgrade(
                static_cast<quillory::AchievementType>(
                    static_cast<int>(quillory::AchievementType::unlockCopFreezer) + static_cast<int>(t)),
                1);
        }
    }
    static void UnlockAllPowerUps() {
        for (int t = 0; t < static_cast<int>(quillory::PowerUpType::Count); ++t) {
            UnlockPowerUps({static_cast<quillory::PowerUpType>(t)});
        }
    }

    // A car's pick-up collider: tagged like its car's, on the given layer.
    engine::Collider* PickupCollider(const std::string& tag,
                                     int layer = quillory::Collectable::PICKUP_LAYER) {
        // The object gets no position here; a test that needs it somewhere moves it.
        auto* go = engine::GameObject::Create(tag + "Pickup");
        go->tag = tag;
        go->layer = layer;
        auto* collider = go->AddComponent<engine::SphereCollider>();
        collider->isTrigger = true;
        return collider;
    }

    static std::vector<quillory::Collectable*>
    Live(const std::vector<engine::Ref<quillory::Collectable>>& list) {
        // Empty references are dropped, so positions in the result need not match those in the
        // list.
        std::vector<quillory::Collectable*> live;
        for (const auto& c : list) {
            if (c) {
                live.push_back(c.Get());
            }
        }
        return live;
    }

    bool Logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // LoadLevel does not start the round; tests that need it running call this.
    void Run() {
        quillory::GameStateManager::gameStarted = true;
        quillory::GameStateManager::gamePaused = false;
    }

    // Built on the base class's engine before the constructor body runs, and destroyed while that
    // engine still exists.
    engine::PhysicsSystem physics{Engine()};
    RecordingController* controller = nullptr;
    quillory::CollectableManager* collectables = nullptr;
    quillory::PowerUpManager* powerUps = nullptr;
    std::vector<std::string> logLines;

private:
    int logId = 0;
};

} // namespace pickup_testing
