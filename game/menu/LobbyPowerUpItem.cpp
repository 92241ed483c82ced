/*
 * Shows one power-up tile and reports clicks on it. The lobby gives it a kind, which picks the
 * picture from the sprite list, and then drives frame, check mark and arrows through separate
 * setters. The arrows are shared by SetSelected and SetChecked, so the later call decides whether
 * they show. A button click goes through OnSelected to the static event, which hands the tile
 * itself to the listeners.
 */
#include "game/menu/LobbyPowerUpItem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace quillory {

ENGINE_COMPONENT(LobbyPowerUpItem);

void LobbyPowerUpItem::Describe(engine::FieldList<LobbyPowerUpItem>& f) {
    f.Field("powerUpImage", &LobbyPowerUpItem::powerUpImage)
        .Field("selection", &LobbyPowerUpItem::selection)
        .Field("checkIcon", &LobbyPowerUpItem::checkIcon)
        .Field("sprites", &LobbyPowerUpItem::sprites)
        .Field("arrows", &LobbyPowerUpItem::arrows)
        .Field("boughtMaterial", &LobbyPowerUpItem::boughtMaterial)
        .Field("lockedMaterial", &LobbyPowerUpItem::lockedMaterial)
        .Field("selectButton", &LobbyPowerUpItem::selectButton);
    f.Method("OnSelected", &LobbyPowerUpItem::OnSelected);
}

void LobbyPowerUpItem::Awake() {
    if (engine::ui::Button* button = selectButton.Get()) {
        // The id is kept so that OnDestroy can take the handler off again; it captures this and
        // must not outlive the tile.
        clickHook = button->clicked.Add([this] { OnSelected(); });
    }
}

void LobbyPowerUpItem::OnDestroy() {
    if (engine::ui::Button* button = selectButton.Get()) {
        button->clicked.Remove(clickHook);
    }
}

void LobbyPowerUpItem::SetPuType(PowerUpType type) {
    puType = type;
    // The kind's numeric value is the index into sprites, so that list has to follow the order of
    // the enum.
    const auto at = static_cast<size_t>(type);
    engine::ui::Image* image = powerUpImage.Get();
    if (!image) {
        return;
    }
    // A kind beyond the list keeps the previous picture and is logged; puType has changed all the
    // same.
    if (at < sprites.size()) {
        image->sprite = sprites[at];
    } else {
        engine::Log::Error("LobbyPowerUpItem on \"{}\": no sprite for power-up {} (sprites has {})",
                           gameObject ? gameObject->name : std::string(), static_cast<int>(type),
                           sprites.size());
    }
}

void LobbyPowerUpItem::ShowArrows(bool shown) {
    for (const auto& arrow : arrows) {
        if (engine::GameObject* a = arrow.Get()) {
            a->SetActive(shown);
        }
    }
}

void LobbyPowerUpItem::SetSelected(bool selected, engine::Color color) {
    if (engine::ui::Image* frame = selection.Get()) {
        frame->gameObject->SetActive(selected);
        // Set even while the frame is hidden, so the colour is replaced on every call.
        frame->color = color;
    }
    ShowArrows(selected);
}

void LobbyPowerUpItem::SetChecked(bool state) {
    if (engine::GameObject* check = checkIcon.Get()) {
        check->SetActive(state);
    }
    // Hidden for both states. A caller that unchecks a tile but keeps it selected has to call
    // SetSelected(true) afterwards to get the arrows back.
    ShowArrows(false);
}

void LobbyPowerUpItem::SetClickable(bool state) {
    if (engine::ui::Button* button = selectButton.Get()) {
        button->interactable = state;
    }
}

void LobbyPowerUpItem::OnSelected() {
    OnTileSelected.Invoke(*this);
}

void LobbyPowerUpItem::SetVisualBought() {
    if (engine::ui::Image* image = powerUpImage.Get()) {
        // Only the tint changes; the sprite stays the one SetPuType chose.
        image->color = boughtMaterial;
    }
}

void LobbyPowerUpItem::SetVisualNotBought() {
    if (engine::ui::Image* image = powerUpImage.Get()) {
        image->color = lockedMaterial;
    }
}

} // namespace quillory
