#pragma once

#include "engine/core/FieldList.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"

#include <string>
#include <vector>

namespace engine::ui {

class InputField;
class Text;

// The on-screen keyboard of touch devices, a stand-in of the engine's own drawn by the interface.
// While enabled (the game turns it on under its touch profiles), a field that starts an edit shows
// it along the bottom of the screen, on a canvas above every other: digits, letters, a shift key,
// backspace, a space bar and a done key ("OK"). Its keys type into the field without taking the
// selection from it; done ends the edit. It goes when the edit ends.
class TouchKeyboard : public UIBehaviour, public IKeepSelectionHandler {
public:
    TouchKeyboard() : UIBehaviour(0) {}

    static inline bool enabled = false;
    // The keyboard's canvas order: above every canvas the game authors.
    static constexpr int kSortingOrder = 30000;

    static void Show(InputField* field);
    static void Hide(InputField* field);
    // The keyboard shown now, or null.
    static TouchKeyboard* Current();

    // What a key does: a character, or one of the keys below.
    static constexpr const char* kShift = "shift";
    static constexpr const char* kBackspace = "backspace";
    static constexpr const char* kDone = "done";
    void Press(const std::string& key);
    bool shifted() const { return shift; }
    // The keys' objects, for a test to tap them: the key's name is its character or kind.
    GameObject* KeyObject(const std::string& key) const;

    static void Describe(FieldList<TouchKeyboard>& f);

private:
    void Build();
    void Relabel();

    Ref<InputField> field;
    bool shift = false;
    std::vector<Ref<Text>> letterLabels;
};

// One key of the on-screen keyboard: a tap presses it.
class TouchKeyboardKey : public UIBehaviour, public IPointerClickHandler {
public:
    TouchKeyboardKey() : UIBehaviour(0) {}
    std::string key;
    void OnPointerClick(PointerEventData& eventData) override;
    static void Describe(FieldList<TouchKeyboardKey>& f);
};

} // namespace engine::ui
