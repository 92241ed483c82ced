#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class Animation;
class Animator;
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class UiCenterOnChild;
class UiFocusBlink;
class UiLevelScrollController;
class UiRewards;

// One map card of the pre-round carousel: name, size, best share, picture, the tick of a finished
// map, and either the open look (paint symbol, full ring) or the locked look (lock, caption, and a
// button to the map store). Selecting it makes its map the one a round starts on and pays the goals
// already reached. Authored fields (object paths): textName, textSize, textLevelPercent, image,
// objectLock, objectLockedText, objectPain, elipse, path, animator, animationInfo, uiRewards,
// uiCenterOnChild, button, fajfkaObject, glow, outline.
class UiLevelScrollItem : public engine::Component {
public:
    engine::Ref<engine::ui::Text> textName;
    engine::Ref<engine::ui::Text> textSize;
    engine::Ref<engine::ui::Text> textLevelPercent;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::GameObject> objectLock;
    engine::Ref<engine::GameObject> objectLockedText;
    engine::Ref<engine::GameObject> objectPain;
    engine::Ref<engine::ui::Image> elipse;
    engine::Ref<engine::ui::Image> path;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Animation> animationInfo;
    engine::Ref<UiRewards> uiRewards;
    engine::Ref<UiCenterOnChild> uiCenterOnChild;
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::GameObject> fajfkaObject;
    engine::Ref<engine::GameObject> glow;
    engine::Ref<engine::GameObject> outline;

    int currentLevelIndex = 0;
    engine::Ref<UiFocusBlink> focusBlink;
    // The carousel the card belongs to; set by the carousel before Init.
    engine::Ref<UiLevelScrollController> owner;

    static void Describe(engine::FieldList<UiLevelScrollItem>& f);

    void Update() override;

    void Init(int levelIndex);
    void SetVisual();
    void SetRewards();
    void Unlock();
    void UpdatePadSelection();
    // The locked card's button: the map store.
    void ExecuteButton();

    bool IsSelected() const { return isSelected; }
    void SetIsSelected(bool value);

private:
    bool isSelected = false;
};

} // namespace quillory
