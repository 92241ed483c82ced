#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Selectable;
}
} // namespace engine

namespace quillory {

class UiLevelScrollItem;
class UiScreenLobby;
class UiScrollRectCenter;

// The pre-round screen's strip of map cards. Only bought maps can be centred (they are opened in
// order, so a card's place in the centring list is its map index); the centred card is the selected
// map. A map opened since the last visit is revealed by the unlock sequence once popups and adverts
// are gone, with the menu input off while it slides and plays. Pad: sticks and d-pad step between
// open maps, A plays. Authored fields (object paths): scrollRectCenter, selectable, items (one card
// per map, in map order); uiScreenLobby (its parents' when left out).
class UiLevelScrollController : public engine::Component {
public:
    static constexpr float STEP_SPEED = 5.0f;
    static constexpr float UNLOCK_SPEED = 13.0f;
    static constexpr float INSTANT_SPEED = 100.0f;

    engine::Ref<UiScrollRectCenter> scrollRectCenter;
    engine::Ref<engine::ui::Selectable> selectable;
    std::vector<engine::Ref<UiLevelScrollItem>> items;
    engine::Ref<UiScreenLobby> uiScreenLobby;
    bool mIsSelectedByPad = false;

    static void Describe(engine::FieldList<UiLevelScrollController>& f);

    void Awake() override;
    void Update() override;

    void Activate();
    void Deactivate();
    void OnCenter(int index, engine::GameObject* centered);
    void UnselectAll();
    bool isSelectedByPad() const;
    // The map the unlock sequence reveals: the last bought map whose unlock was not shown; -1 none.
    static int UnlockTarget();
    // The unlock sequence is between its start and its end.
    bool IsUnlocking() const { return unlocking; }

private:
    engine::Routine IE_Activate();
    void SetMenuInput(bool allow);

    bool unlocking = false;
};

} // namespace quillory
