#pragma once

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/PowerUpType.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
} // namespace engine::ui

namespace quillory {

// One power-up tile of the local lobby: the kind's picture, a frame in the selecting player's
// colour with its arrows, a check mark for a confirmed choice, and a button for keyboard mode.
// Its look follows from the order of calls: selecting frames it with arrows, confirming adds the
// check and hides the arrows, deselecting hides frame and arrows and leaves the check.
//
// Authored fields: powerUpImage, selection, checkIcon, sprites (a sprite name per PowerUpType
// value), arrows, boughtMaterial and lockedMaterial (the picture's two tints), selectButton.
class LobbyPowerUpItem : public engine::Component {
public:
    engine::Ref<engine::ui::Image> powerUpImage;
    engine::Ref<engine::ui::Image> selection;
    engine::Ref<engine::GameObject> checkIcon;
    std::vector<std::string> sprites;
    std::vector<engine::Ref<engine::GameObject>> arrows;
    engine::Color boughtMaterial = engine::Color::white;
    engine::Color lockedMaterial = engine::Color::white;
    engine::Ref<engine::ui::Button> selectButton;

    // A tile's button was clicked (keyboard mode): the lobby takes it as that tile's choice.
    static inline engine::Event<LobbyPowerUpItem&> OnTileSelected;

    static void Describe(engine::FieldList<LobbyPowerUpItem>& f);

    PowerUpType PuType() const { return puType; }
    void SetPuType(PowerUpType type);
    void SetSelected(bool selected, engine::Color color);
    void SetChecked(bool state);
    void SetClickable(bool state);
    void OnSelected();
    void SetVisualBought();
    void SetVisualNotBought();

    void Awake() override;
    void OnDestroy() override;

private:
    PowerUpType puType = PowerUpType::Count;
    int clickHook = 0;

    void ShowArrows(bool shown);
};

} // namespace quillory
