/*
 * Builds one power-up tile from scene JSON and checks it through its public methods, without the
 * lobby screen around it. The first test runs lists of calls on a new tile and compares which
 * children are active afterwards, because the look depends on the order of the calls and not just
 * on the last one. The second follows the tile's kind to its picture, its bought state to the
 * picture's tint, and a button press to the shared OnTileSelected event.
 */
#include "game/menu/LobbyPowerUpItem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tests/game/GameFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using quillory::LobbyPowerUpItem;
using quillory::PowerUpType;

// One tile as the lobby's tile template builds it: picture, frame, check mark, two arrows, button.
class LobbyPowerUpItemTest : public testing_support::GameFixture {
protected:
    // Frame, check mark and arrows start inactive, so whatever a test finds active was switched on
    // by the tile's own methods. Each table case calls this again to start from that state and not
    // from what the case before left.
    LobbyPowerUpItem* MakeTile() {
        EXPECT_TRUE(LoadSceneJson("Tile", R"({"objects": [{"name": "Tile", "components": [
            {"type": "LobbyPowerUpItem", "powerUpImage": "Tile/Picture", "selection": "Tile/Frame",
             "checkIcon": "Tile/Check", "arrows": ["Tile/Left", "Tile/Right"], "selectButton": "Tile",
             "sprites": ["PuFreezer", "PuCopTime", "PuMicro", "PuBrush", "PuSwitch", "PuMagnet", "PuTurbo", "PuInvisible"],
             "boughtMaterial": [1, 1, 1, 1], "lockedMaterial": [0.4, 0.4, 0.4, 1]},
            {"type": "RectTransform"}, {"type": "Button"}],
          "children": [
            {"name": "Picture", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
            {"name": "Frame", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
            {"name": "Check", "active": false},
            {"name": "Left", "active": false}, {"name": "Right", "active": false}]}]})"));
        return engine::GameObject::Find("Tile")->GetComponent<LobbyPowerUpItem>();
    }
    // Reads the child's own flag, so the answer does not depend on whether its parents are active.
    static bool Active(const char* child) {
        return engine::GameObject::Find("Tile")->transform->Find(child)->gameObject->activeSelf();
    }
};

TEST_F(LobbyPowerUpItemTest, ItsLookFollowsTheOrderOfSelectConfirmAndDeselect) {
    const engine::Color blue(0, 0, 1, 1);
    struct Case {
        const char* what;
        // Run in order on one tile; the three flags below describe the look after the last call.
        std::vector<std::function<void(LobbyPowerUpItem&)>> calls;
        bool frame, arrows, check;
    };
    // Confirming swaps the arrows for the check mark but keeps the frame. Deselecting takes the
    // frame away and leaves the check mark, so a confirmed choice stays visible.
    const Case cases[] = {
        {"selected", {[&](auto& t) { t.SetSelected(true, blue); }}, true, true, false},
        {"confirmed",
         {[&](auto& t) { t.SetSelected(true, blue); }, [](auto& t) { t.SetChecked(true); }},
         true,
         false,
         true},
        {"unconfirmed",
         {[&](auto& t) { t.SetSelected(true, blue); }, [](auto& t) { t.SetChecked(true); },
          [](auto& t) { t.SetChecked(false); }, [&](auto& t) { t.SetSelected(true, blue); }},
         true,
         true,
         false},
        {"confirmed, then deselected",
         {[&](auto& t) { t.SetSelected(true, blue); }, [](auto& t) { t.SetChecked(true); },
          [&](auto& t) { t.SetSelected(false, blue); }},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LobbyPowerUpItem* tile = MakeTile();
        ASSERT_NE(tile, nullptr);
        for (const auto& call : c.calls) {
            call(*tile);
        }
        EXPECT_EQ(Active("Frame"), c.frame);
        EXPECT_EQ(Active("Left"), c.arrows);
        EXPECT_EQ(Active("Right"), c.arrows);
        EXPECT_EQ(Active("Check"), c.check);
        if (c.frame) {
            EXPECT_EQ(tile->selection->color, blue) << "the selecting player's colour";
        }
    }
}

TEST_F(LobbyPowerUpItemTest, TheKindShowsItsPictureAndAClickReportsTheTile) {
    LobbyPowerUpItem* tile = MakeTile();
    ASSERT_NE(tile, nullptr);
    // PuMicro is third in the JSON's sprite list, so the order of that list has to agree with the
    // kinds.
    tile->SetPuType(PowerUpType::Micromachine);
    EXPECT_EQ(tile->PuType(), PowerUpType::Micromachine);
    EXPECT_EQ(tile->powerUpImage->sprite, "PuMicro");
    tile->SetVisualNotBought();
    EXPECT_EQ(tile->powerUpImage->color, engine::Color(0.4f, 0.4f, 0.4f, 1));
    // Going back to the bought look shows that the grey tint of 0.4 is replaced and does not stay.
    tile->SetVisualBought();
    EXPECT_EQ(tile->powerUpImage->color, engine::Color(1, 1, 1, 1));

    std::vector<LobbyPowerUpItem*> reported;
    // The event belongs to the class, not to this tile, and the handler holds a reference to a
    // local vector, so it has to be removed before the test returns.
    const int hook =
        LobbyPowerUpItem::OnTileSelected.Add([&](LobbyPowerUpItem& t) { reported.push_back(&t); });
    auto* button = tile->GetComponent<engine::ui::Button>();
    tile->SetClickable(false);
    button->Press();
    EXPECT_TRUE(reported.empty()) << "not clickable";
    tile->SetClickable(true);
    button->Press();
    // Removed before the ASSERT below, which would leave the test early on failure and skip the
    // removal.
    LobbyPowerUpItem::OnTileSelected.Remove(hook);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], tile);
}

} // namespace
