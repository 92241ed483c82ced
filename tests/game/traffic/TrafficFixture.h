/*
 * Gives the traffic tests a level to run in and the JSON text to fill it with. WaypointObject and
 * RouteObject return scene objects as strings, which a test passes to LoadLevel to be joined with
 * the mask camera and the sound manager. The fixture copies the assets in its constructor, before
 * a scene can be loaded, and records log lines from then on. The sound log and the game states
 * outlive a single test, so they are reset here.
 */
#pragma once

#include "engine/audio/AudioPlayLog.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/GameStateManager.h"
#include "game/paint/MaskCamera.h"
#include "tests/game/GameFixture.h"
#include "tests/game/paint/PaintFixture.h"
#include "tests/support/AuthoredScene.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace traffic_testing {

// A waypoint at `at` with its successors and one handle (world position) per successor.
inline std::string WaypointObject(const std::string& name, engine::Vector3 at,
                                  const std::vector<std::string>& next,
                                  const std::vector<engine::Vector3>& handles) {
    // The separator goes before each name but the first: B and C give "B", "C", and no names give
    // an empty list. Names are inserted as they are, so they must not need JSON escaping.
    std::string nextList;
    for (size_t i = 0; i < next.size(); ++i) {
        nextList += (i ? ", \"" : "\"") + next[i] + "\"";
    }
    std::string handleList;
    std::string children;
    for (size_t i = 0; i < handles.size(); ++i) {
        // The handle is written twice, as a child object and as a path such as A/Handle0 in the
        // component's list. Both must use the same name.
        const std::string h = "Handle" + std::to_string(i);
        handleList += (i ? ", \"" : "\"") + name + "/" + h + "\"";
        // Children are placed relative to their parent, so the waypoint's position is subtracted:
        // a handle at (12, 0, 3) under a waypoint at (10, 0, 0) is written as (2, 0, 3). This
        // works because the waypoint is given no rotation or scale.
        children += std::string(i ? ", " : "") + R"({"name": ")" + h + R"(", "transform": {"position": [)" +
                    std::to_string(handles[i].x - at.x) + ", " + std::to_string(handles[i].y - at.y) + ", " +
                    std::to_string(handles[i].z - at.z) +
                    R"(]}, "components": [{"type": "WaypointBezierGizmo"}]})";
    }
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + std::to_string(at.x) + ", " +
           std::to_string(at.y) + ", " + std::to_string(at.z) +
           R"(]}, "components": [{"type": "Waypoint", "nextWaypoints": [)" + nextList + R"(], "handles": [)" +
           handleList + R"(]}], "children": [)" + children + "]}";
}

// A route with its start waypoints; `spawner` adds a component beside it (a spawner, as JSON).
inline std::string RouteObject(const std::string& name, const std::vector<std::string>& starts,
                               const std::string& spawner = "") {
    std::string list;
    for (size_t i = 0; i < starts.size(); ++i) {
        list += (i ? ", \"" : "\"") + starts[i] + "\"";
    }
    // The spawner text is spliced into the components array after a comma, so pass a complete
    // object without a leading comma.
    return R"({"name": ")" + name + R"(", "components": [{"type": "WaypointRoute", "startWaypoints": [)" +
           list + "]}" + (spawner.empty() ? "" : ", " + spawner) + "]}";
}

// A headless level with physics, sound, the mask camera over the square from -50 to 50 (a grid of
// one cell per unit) and the shipped traffic templates, with the log recorded.
class TrafficFixture : public testing_support::GameFixture {
protected:
    TrafficFixture() {
        // The paint assets go first, so a shipped file with the same path replaces theirs. Without
        // overwrite_existing, copying onto an existing file would be an error.
        paint_testing::CopyPaintAssets(AssetsDir());
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        std::filesystem::copy(shipped / "templates", AssetsDir() / "templates",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        std::filesystem::copy(shipped / "shaders", AssetsDir() / "shaders",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        std::filesystem::copy(shipped / "materials", AssetsDir() / "materials",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        engine::AudioPlayLog::Clear();
        quillory::GameStateManager::ResetStatesToDefault();
        // The listener holds this, so the destructor must remove it while logLines still exists.
        // Each line is copied because a string_view does not own its text.
        logId = engine::Log::AddListener(
            [this](engine::Log::Level, std::string_view line) { logLines.emplace_back(line); });
    }
    ~TrafficFixture() override {
        engine::Log::RemoveListener(logId);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    // Loads a level of the mask camera, the sound manager and these objects, and steps one frame.
    quillory::MaskCamera* LoadLevel(const std::vector<std::string>& objects,
                                    std::string_view name = "Level") {
        std::vector<std::string> all = {paint_testing::MaskCameraObject(50.0f, 100),
                                        testing_support::AuthoredObject("MusicManager").dump()};
        all.insert(all.end(), objects.begin(), objects.end());
        EXPECT_TRUE(LoadSceneJson(name, paint_testing::Scene(all)));
        StepFrames(1);
        // May be null when the level failed to load, so tests that use the mask assert on it
        // first.
        return quillory::MaskCamera::Instance();
    }

    // A car's collider carrying the tag its kind of car gives it.
    engine::Collider* CarCollider(const std::string& tag, bool trigger = true) {
        auto* go = engine::GameObject::Create(tag);
        go->tag = tag;
        auto* collider = go->AddComponent<engine::SphereCollider>();
        collider->isTrigger = trigger;
        return collider;
    }

    int SoundsPlayed(const std::string& prefix) const {
        const auto& plays = engine::AudioPlayLog::Entries();
        return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const engine::AudioPlay& p) {
            // Matches at position 0 only, which makes it a starts-with test: "Tank" counts
            // "TankFire" but not "BigTank".
            return p.clip.rfind(prefix, 0) == 0;
        }));
    }

    bool Logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // Physics is declared before audio, so it is created first and destroyed last.
    engine::PhysicsSystem physics{Engine()};
    std::unique_ptr<engine::AudioSystem> audio = std::make_unique<engine::AudioSystem>(Engine());
    std::vector<std::string> logLines;

private:
    int logId = 0;
};

} // namespace traffic_testing
