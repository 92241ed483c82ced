#pragma once

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UICall.h"

#include <string>
#include <vector>

namespace engine::ui {

class InputFieldCaret;

// A single-line text field. Authored fields, beside the selectable's:
//   textComponent      (object path) the Text that shows what is typed; its colour tags stay off
//   placeholder        (object path) a graphic shown while the field is empty
//   text               ""   the field's text
//   characterLimit     0    the most characters (code points) it holds; 0 for no limit
//   allowedCharacters  ""   the only characters it takes; empty takes every printable character
//   caretColor, selectionColor, caretBlinkRate 0.85 (blinks a second; 0 keeps it lit), caretWidth 2
//   onEndEdit          [UICall…]  called with the text when an edit ends (a call's own argument is
//                                 not used)
// A click or a tap on it, or a submit (Return, pad A) while it is selected, starts an edit; the
// keyboard then types into it (UIInputReader's captured keys) and the input method's composition
// shows at the caret, underlined, until it is committed. Return, a submit from a pad, losing the
// selection and being switched off end the edit (endEdit, then onEndEdit, with the text); Escape or
// pad B ends it with the text it had before. Under the touch keyboard (TouchKeyboard) an edit shows
// the engine's on-screen keyboard. Text set from code (SetText, or text written straight, taken in
// the next Update) obeys the limit and the allowed characters too.
class InputField : public Selectable, public ISubmitHandler, public ICancelHandler, public ITextInputHandler {
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    std::string text;
    int characterLimit = 0;
    std::string allowedCharacters;
    Color caretColor{0.196f, 0.196f, 0.196f, 1.0f};
    Color selectionColor{0.659f, 0.808f, 1.0f, 0.753f};
    float caretBlinkRate = 0.85f;
    float caretWidth = 2.0f;
    std::vector<UICall> onEndEdit;

    // Raised with the text when an edit ends, before onEndEdit.
    Event<std::string> endEdit;

    // Replaces the text (cut to the limit, without characters the field does not take).
    void SetText(std::string value);
    bool isFocused() const { return editing; }
    void ActivateInputField();
    void DeactivateInputField();
    // The field editing now, if any: while one edits, the keyboard types.
    static InputField* Editing();
    // Whether an edit ended in this frame: the key or button that ended it (Escape, Return, pad A
    // or B) is the field's, and screens that also listen for it leave it alone.
    static bool EditEndedThisFrame();

    // In characters of the text. The selection runs between the anchor and the caret.
    int caretPosition() const { return caret; }
    int selectionAnchorPosition() const { return anchor; }
    void SetSelection(int anchorPosition, int caretPos);
    const std::string& compositionString() const { return compositionUtf8; }
    // What the text component shows: the text with the composition at the caret.
    std::string DisplayedText() const;

    // Types text as the keyboard would (the on-screen keyboard's keys come here).
    void TypeText(std::string_view utf8);
    void TypeKey(KeyCode key, bool shift = false, bool control = false);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnCancel(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnTextInput(TextEventData& eventData) override;

    void Start() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(FieldList<InputField>& f);

private:
    friend class InputFieldCaret;

    bool Accepts(char32_t c) const;
    std::u32string Filter(std::u32string_view input, size_t room) const;
    void Insert(std::u32string_view input);
    void DeleteSelection();
    void EndEdit(bool keep);
    void Refresh();
    void EnsureCaretObject();
    int CaretFromPointer(Vector2 screen);

    bool editing = false;
    std::u32string buffer;
    std::string shownText;
    std::string appliedText;
    std::u32string allowed;
    std::string allowedSource;
    std::string compositionUtf8;
    std::u32string composition;
    int compositionCursor = 0;
    int caret = 0;
    int anchor = 0;
    std::string textBeforeEdit;
    float blinkStart = 0.0f;
    Ref<InputFieldCaret> caretGraphic;
};

// Draws an editing field's selection, caret and composition underline over its text component,
// from the text's latest layout. The field makes it, on an object under its text component.
class InputFieldCaret : public Graphic {
public:
    Ref<InputField> field;
    void Populate(const GraphicBuild& build) override;
    static void Describe(FieldList<InputFieldCaret>& f);
};

} // namespace engine::ui
