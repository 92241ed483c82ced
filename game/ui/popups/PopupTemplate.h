#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/ui/popups/PopupData.h"

#include <set>
#include <string>
#include <string_view>

namespace engine {
class Animator;
namespace ui {
class RectTransform;
class CanvasGroup;
class Text;
class Button;
} // namespace ui
} // namespace engine

namespace quillory {

// The base of every popup. The queue activates it and calls Show; its buttons end with Hide, which
// starts the fade-out; the fade-out's end event calls DeactivatePopup, and only then may the next
// popup show. From Hide on the popup is inert: its controls stop taking input and its handlers
// return at once, so a second press during the fade-out does nothing. Hide hands pad focus to the
// loaded screen through the focus manager (a round sets its own focus).
//
// Authored: startFocus, a child path below the popup that gets pad focus when it shows. The
// popup's parts are found by child path when it wakes; a missing one is reported with the popup's
// and the child's name and that part is left out.
class PopupTemplate : public engine::Component {
public:
    std::string startFocus;
    PopupData popupData;

    static void Describe(engine::FieldList<PopupTemplate>& f);

    void Awake() override;

    virtual void Show();
    virtual void Hide();
    // The fade-out's end: the queue may show the next popup.
    void DeactivatePopup();
    void SetData(const PopupData& data) { popupData = data; }

    engine::ui::RectTransform* MyRectTransform() const { return myRectTransform.Get(); }
    engine::Animator* MyAnimator() const { return myAnimator.Get(); }
    engine::GameObject* MyGameObject() const { return gameObject; }

    // The control that gets pad focus when it shows; none without a startFocus.
    engine::GameObject* StartFocusObject();
    // On screen and not yet hiding: the only state in which its handlers act.
    bool IsLive() const { return showing && gameObject->activeInHierarchy(); }

protected:
    // A child by path, or nullptr with one error naming the popup and the path.
    engine::GameObject* Child(std::string_view path);
    template <typename T> T* ChildComponent(std::string_view path) {
        engine::GameObject* go = Child(path);
        if (!go) {
            return nullptr;
        }
        T* component = go->GetComponent<T>();
        if (!component) {
            ReportMissing(path, "component");
        }
        return component;
    }
    // Null-safe setters for the parts that may be missing.
    static void SetText(engine::ui::Text* text, const std::string& value);
    static void SetTerm(engine::ui::Text* text, const std::string& term);
    static void SetActive(engine::GameObject* go, bool active);
    static void SetInteractable(engine::ui::Button* button, bool interactable);
    static void Focus(engine::GameObject* go);
    // The click sound most handlers end with.
    static void Click();

private:
    void ReportMissing(std::string_view path, std::string_view what);
    void SetInert(bool inert);

    engine::Ref<engine::ui::RectTransform> myRectTransform;
    engine::Ref<engine::Animator> myAnimator;
    engine::Ref<engine::ui::CanvasGroup> myCanvasGroup;
    std::set<std::string, std::less<>> reported;
    bool showing = false;
};

} // namespace quillory
