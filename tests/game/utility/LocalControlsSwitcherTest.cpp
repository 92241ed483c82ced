/*
 * Loads a scene with one switcher for two players, picks each of the three layouts in turn and
 * checks which objects are active. The component names its objects by path from the scene root, so
 * the children must exist under Controls with those names.
 */
#include "game/utility/LocalControlsSwitcher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "tests/game/GameFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class LocalControlsSwitcherTest : public testing_support::GameFixture {};

// Two player positions with three layouts of scene and interface objects each; the second has no
// interface object for layout 2.
TEST_F(LocalControlsSwitcherTest, OnlyTheChosenLayoutShowsForEveryPlayer) {
    std::string children;
    // UB2 is left out both here and in the second player's interface list.
    for (const char* o : {"A0", "A1", "A2", "UA0", "UA1", "UA2", "B0", "B1", "B2", "UB0", "UB1"}) {
        children += std::string(children.empty() ? "" : ",") + R"({"name": ")" + o + R"("})";
    }
    ASSERT_TRUE(LoadSceneJson("Hud", R"({"objects": [{"name": "Controls", "components": [
        {"type": "LocalControlsSwitcher", "playerControls": [
          {"playerSets": ["Controls/A0", "Controls/A1", "Controls/A2"],
           "playerUISets": ["Controls/UA0", "Controls/UA1", "Controls/UA2"]},
          {"playerSets": ["Controls/B0", "Controls/B1", "Controls/B2"],
           "playerUISets": ["Controls/UB0", "Controls/UB1"]}]}],
        "children": [)" + children + "]}]}"));
    auto* switcher = engine::GameObject::Find("Controls")->GetComponent<quillory::LocalControlsSwitcher>();
    ASSERT_NE(switcher, nullptr);
    // Layout 0 comes last, so it must be switched on again after being off.
    for (int set : {1, 2, 0}) {
        SCOPED_TRACE(set);
        switcher->SwitchSet(set);
        for (const char* prefix : {"A", "UA", "B", "UB"}) {
            for (int k = 0; k < 3; ++k) {
                // Find gives null for the absent UB2, which is skipped; SwitchSet(2) must cope
                // with the shorter list.
                if (engine::Transform* o = switcher->transform->Find(prefix + std::to_string(k))) {
                    EXPECT_EQ(o->gameObject->activeSelf(), k == set) << o->gameObject->name;
                }
            }
        }
    }
}

} // namespace
