/*
 * Checks two things about team maps: where FindTeamSpawn puts each of the four cars when starts
 * are missing, and which controller a loaded team map ends up with. The fixture listens to the
 * engine's log for its whole life, so a test can count the errors a call reports. The first test
 * loads small scenes made from text, and the second writes scene files and loads them by name,
 * with the lobby's carrier kept from one load to the next.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/modes/GameController.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/modes/TeamSpawns.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class TeamMapTest : public testing_support::GameFixture {
protected:
    TeamMapTest() {
        // The listener holds a pointer to this fixture, so the destructor has to remove it before
        // the error list goes away. The line is only a view, and emplace_back makes a string of
        // its own from it.
        logId = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            if (level >= engine::Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
    }
    ~TeamMapTest() override { engine::Log::RemoveListener(logId); }

    // Builds one scene object whose name and tag are the same: Spawn("MPSpawn1", 10) gives an
    // object tagged "MPSpawn1" at (10, 0, 7). The tests tell the starts apart by x alone.
    static std::string Spawn(const std::string& tag, int x) {
        return R"({"name": ")" + tag + R"(", "tag": ")" + tag + R"(", "transform": {"position": [)" +
               std::to_string(x) + ", 0, 7]}}";
    }

    std::vector<std::string> errors;

private:
    int logId = 0;
};

// A map without its team starts is reported by name and the cars start at the round's start, or
// at the origin without that either; nothing waits or breaks.
TEST_F(TeamMapTest, AMissingTeamStartIsNamedAndFallsBackToThePlayerStart) {
    struct Case {
        const char* what;
        std::vector<std::string> objects;
        std::vector<float> x; // the start of team car 1..4; NAN for the origin
        int errors;
    };
    // One error is expected for each missing team start, even when the fallback works. Without
    // starts 3 and 4, both cars get the "PlayerSpawn" at x 3, and two errors are logged.
    const Case cases[] = {
        {"all four",
         {Spawn("MPSpawn1", 10), Spawn("MPSpawn2", 20), Spawn("MPSpawn3", -10), Spawn("MPSpawn4", -20)},
         {10, 20, -10, -20},
         0},
        {"the grey team's missing",
         {Spawn("MPSpawn1", 10), Spawn("MPSpawn2", 20), Spawn("PlayerSpawn", 3)},
         {10, 20, 3, 3},
         2},
        {"none at all", {}, {NAN, NAN, NAN, NAN}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string objects;
        for (const std::string& o : c.objects) {
            objects += (objects.empty() ? "" : ",") + o;
        }
        ASSERT_TRUE(LoadSceneJson("MP_03", R"({"objects": [)" + objects + "]}"));
        // Drops whatever loading the scene logged, so the count below covers only the four
        // lookups.
        errors.clear();
        for (int n = 1; n <= 4; ++n) {
            engine::Transform* at = quillory::FindTeamSpawn(n);
            const float expected = c.x[static_cast<size_t>(n - 1)];
            // NAN is not equal even to itself, so the marker has to be tested with isnan and not
            // with a comparison.
            if (std::isnan(expected)) {
                EXPECT_EQ(at, nullptr);
            } else {
                ASSERT_NE(at, nullptr);
                EXPECT_EQ(at->position().x, expected);
            }
        }
        ASSERT_EQ(static_cast<int>(errors.size()), c.errors);
        for (const std::string& e : errors) {
            EXPECT_NE(e.find("\"MP_03\""), std::string::npos) << e;
            EXPECT_NE(e.find("MPSpawn"), std::string::npos) << e;
        }
    }
}

// Named on the command line or loaded by a map test, a team map is a round; loaded for a lobby's
// players it keeps its team controller; a team controller made by code stays one.
TEST_F(TeamMapTest, ATeamMapIsARoundUnlessALobbysPlayersWaitForIt) {
    // Both passes load this same map, which names a team controller. What differs between them is
    // only whether the carrier holds a player.
    const std::string map = R"({"objects": [
        {"name": "GameController", "tag": "GameController",
         "components": [{"type": "LocalMultiplayerController"}, {"type": "GameControllerManager"}]}]})";
    WriteScene("MP_02", map);
    WriteScene("Loader", R"({"objects": [
        {"name": "LocalMultiplayerSettings", "components": [{"type": "LocalMultiplayerSettings"}]}]})");
    ASSERT_TRUE(LoadScene("Loader"));
    StepFrames(1);
    // The pointer is fetched once and used after further scene loads, so the test depends on the
    // carrier outliving the scene it came from.
    auto* carrier = quillory::LocalMultiplayerSettings::Instance();
    ASSERT_NE(carrier, nullptr);

    // The pass without players has to come first, because the player handed over in the second
    // stays with the carrier until the list is emptied after the loop.
    for (const bool lobbyPlayers : {false, true}) {
        SCOPED_TRACE(lobbyPlayers ? "a lobby's players wait" : "nobody waits");
        if (lobbyPlayers) {
            engine::GameObject* player = engine::GameObject::Create("Player");
            carrier->SetLocalPlayers({player->AddComponent<quillory::LocalPlayer>()});
        }
        ASSERT_TRUE(LoadScene("MP_02"));
        StepFrames(1);
        engine::GameObject* holder = engine::GameObject::FindWithTag("GameController");
        ASSERT_NE(holder, nullptr);
        // Exactly one of the two controllers may remain on the object, and IsCreated has to agree
        // with the one that does.
        EXPECT_EQ(holder->GetComponent<quillory::GameController>() != nullptr, !lobbyPlayers);
        EXPECT_EQ(holder->GetComponent<quillory::LocalMultiplayerController>() != nullptr, lobbyPlayers);
        EXPECT_EQ(quillory::LocalMultiplayerController::IsCreated(), lobbyPlayers);
    }

    // With the list empty, waiting players can no longer be the reason that the controller added
    // below stays.
    carrier->SetLocalPlayers({});
    engine::GameObject* made = engine::GameObject::Create("Match");
    made->AddComponent<quillory::LocalMultiplayerController>();
    StepFrames(2);
    EXPECT_NE(made->GetComponent<quillory::LocalMultiplayerController>(), nullptr);
}

} // namespace
