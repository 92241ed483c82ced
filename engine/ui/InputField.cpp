/*
 * Edits one line of text held twice: as code points in buffer, which caret and anchor index, and
 * as UTF-8 in text, which other code reads and writes. Typed text, keys and compositions arrive
 * through OnTextInput, change the field's state and end in Refresh, which pushes the result to the
 * label and placeholder. A file-wide pointer keeps one field editing at a time. The ways out of an
 * edit meet in EndEdit, which keeps or restores the text and then calls the listeners. The caret
 * graphic draws from the field's state and the label's layout.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/text/fonts/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchKeyboard.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

InputField* editingField = nullptr;
// The frame the last edit ended in; -1 before any.
int editEndedFrame = -1;

// Characters a single line shows: no controls (C0, DEL, C1), no line or paragraph separators, no
// replacement character for bytes that were not text.
bool Printable(char32_t c) {
    // Line breaks and tabs fall below 0x20, so pasted lines join into one.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0x2028 && c != 0x2029 &&
           c != kReplacementCharacter && c <= 0x10FFFF;
}

int Length(const std::u32string& s) {
    return static_cast<int>(s.size());
}

} // namespace

void InputField::Describe(FieldList<InputField>& f) {
    f.Base<Selectable>();
    f.Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("allowedCharacters", &InputField::allowedCharacters)
        .Field("caretColor", &InputField::caretColor)
        .Field("selectionColor", &InputField::selectionColor)
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Field("caretWidth", &InputField::caretWidth)
        .Field("onEndEdit", &InputField::onEndEdit);
    f.Method("SetText", &InputField::SetText);
    f.Method("ActivateInputField", &InputField::ActivateInputField);
    f.Method("DeactivateInputField", &InputField::DeactivateInputField);
}

void InputFieldCaret::Describe(FieldList<InputFieldCaret>& f) {
    f.Base<Graphic>();
}

InputField* InputField::Editing() {
    return editingField;
}

bool InputField::EditEndedThisFrame() {
    return editEndedFrame == Time::frameCount;
}

bool InputField::Accepts(char32_t c) const {
    if (!Printable(c)) {
        return false;
    }
    return allowed.empty() || allowed.find(c) != std::u32string::npos;
}

// The room counts accepted characters, not input: with room 3 and only digits allowed, a1b2c3d4
// gives 123.
std::u32string InputField::Filter(std::u32string_view input, size_t room) const {
    std::u32string out;
    for (char32_t c : input) {
        if (out.size() >= room) {
            break;
        }
        if (Accepts(c)) {
            out += c;
        }
    }
    return out;
}

void InputField::SetText(std::string value) {
    // The decoded set is cached beside the string it came from. TypeText makes the same check,
    // because allowedCharacters can change between calls.
    if (allowedSource != allowedCharacters) {
        allowed = DecodeUtf8(allowedCharacters);
        allowedSource = allowedCharacters;
    }
    const size_t room = characterLimit > 0 ? static_cast<size_t>(characterLimit) : SIZE_MAX;
    buffer = Filter(DecodeUtf8(value), room);
    text = EncodeUtf8(buffer);
    // Shorter text could leave either index past the end, where a later erase or insert in buffer
    // would throw: caret 5 becomes 3 once the text is cut to three characters.
    caret = std::min(caret, Length(buffer));
    anchor = std::min(anchor, Length(buffer));
    Refresh();
}

void InputField::SetSelection(int anchorPosition, int caretPos) {
    anchor = std::clamp(anchorPosition, 0, Length(buffer));
    caret = std::clamp(caretPos, 0, Length(buffer));
    // Restarting the blink shows the caret at once, since Populate draws it in the first half of
    // each period.
    blinkStart = Time::unscaledTime;
}

std::string InputField::DisplayedText() const {
    if (composition.empty()) {
        return text;
    }
    // The composition goes into a copy; buffer and text stay without it until TypeText commits, so
    // an edit that ends in mid-composition loses it.
    std::u32string shown = buffer;
    shown.insert(static_cast<size_t>(std::clamp(caret, 0, Length(buffer))), composition);
    return EncodeUtf8(shown);
}

void InputField::Refresh() {
    // Records the text as already applied, so Update does not take the field's own edits for a
    // direct write.
    appliedText = text;
    shownText = DisplayedText();
    if (Text* label = textComponent.Get()) {
        // Whatever is typed shows as it stands.
        label->richText = false;
        label->term.clear();
        if (label->text != shownText) {
            label->text = shownText;
        }
    }
    if (Graphic* hint = placeholder.Get()) {
        // Tests the shown text, so a composition hides the placeholder even while the text itself
        // is empty.
        hint->enabled = shownText.empty();
    }
}

void InputField::Start() {
    SetText(text);
}

// Makes the caret on the first edit that has a text component; without one the field still edits
// but draws no caret.
void InputField::EnsureCaretObject() {
    if (caretGraphic.Get()) {
        return;
    }
    Text* label = textComponent.Get();
    if (!label) {
        return;
    }
    GameObject* go = GameObject::Create(gameObject->name + " Caret");
    go->transform->SetParent(label->gameObject->transform, false);
    auto* rt = go->AddComponent<RectTransform>();
    // Stretched anchors with no extra size give the caret the label's own rectangle, so Populate
    // can use the label's layout offsets unchanged.
    rt->anchorMin = {0.0f, 0.0f};
    rt->anchorMax = {1.0f, 1.0f};
    rt->sizeDelta = {0.0f, 0.0f};
    auto* graphic = go->AddComponent<InputFieldCaret>();
    // The caret lies over the text and must not take pointer hits meant for the field.
    graphic->raycastTarget = false;
    graphic->field = this;
    caretGraphic = graphic;
}

void InputField::ActivateInputField() {
    if (!IsActive() || !IsInteractable()) {
        return;
    }
    // A field deselected by this ends its edit through OnDeselect; the check on editingField below
    // covers one that is still editing.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != gameObject) {
        es->SetSelectedGameObject(gameObject);
    }
    if (editing) {
        return;
    }
    if (editingField && editingField != this) {
        editingField->EndEdit(true);
    }
    editing = true;
    editingField = this;
    textBeforeEdit = text;
    // Text may have been written directly since buffer was last filled, and caret and anchor must
    // index the current characters.
    buffer = DecodeUtf8(text);
    anchor = 0;
    caret = Length(buffer);
    blinkStart = Time::unscaledTime;
    EnsureCaretObject();
    if (InputFieldCaret* c = caretGraphic.Get()) {
        c->gameObject->SetActive(true);
    }
    Rect area;
    if (auto* rt = gameObject->GetComponent<RectTransform>()) {
        area = rt->WorldRect();
    }
    InputSystem::SetTextInputActive(true, area);
    if (TouchKeyboard::enabled) {
        TouchKeyboard::Show(this);
    }
    Refresh();
}

void InputField::DeactivateInputField() {
    EndEdit(true);
}

void InputField::EndEdit(bool keep) {
    // Lets Return, deselection, disabling and Update each ask to end the same edit, while the
    // listeners hear of it once.
    if (!editing) {
        return;
    }
    // Cleared before any listener runs, so one that ends the edit again returns at once, and one
    // that starts a new edit is not turned away as already editing.
    editing = false;
    editEndedFrame = Time::frameCount;
    if (editingField == this) {
        editingField = nullptr;
        InputSystem::SetTextInputActive(false);
    }
    TouchKeyboard::Hide(this);
    // Must come before SetText, whose Refresh would otherwise show the restored text with the
    // composition still in it.
    composition.clear();
    compositionUtf8.clear();
    compositionCursor = 0;
    if (!keep) {
        SetText(textBeforeEdit);
    }
    anchor = caret;
    if (InputFieldCaret* c = caretGraphic.Get()) {
        c->gameObject->SetActive(false);
    }
    Refresh();
    // A copy: a listener may change the field.
    const std::string ended = text;
    endEdit.Invoke(ended);
    // The text goes to every call, even when empty (a call's own argument is not used).
    const std::vector<UICall> calls = onEndEdit;
    // The name and the calls are copies, as a called method may rename the object or change
    // onEndEdit while the loop runs.
    const std::string control = gameObject->name;
    for (const UICall& call : calls) {
        GameObject* target = call.target.Get();
        if (!target) {
            Log::Warning("UI: '{}' calls '{}' at the end of an edit, on a target that is missing", control,
                         call.method);
        } else if (!target->SendMessage(call.method, MessageArg(ended))) {
            Log::Warning("UI: '{}' calls '{}' at the end of an edit, which '{}' does not have", control,
                         call.method, target->name);
        }
    }
}

// Erases between the two ends in whichever order they stand: anchor 4 and caret 1 remove three
// characters from index 1 and leave both at 1. Equal ends erase nothing. Only buffer changes, so
// callers encode text again afterwards.
void InputField::DeleteSelection() {
    const int from = std::min(anchor, caret);
    const int to = std::max(anchor, caret);
    buffer.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    caret = anchor = from;
}

void InputField::Insert(std::u32string_view input) {
    // Deleting first frees room: at a limit of 5, a full field with two characters selected takes
    // two new ones and the rest of the input is cut.
    DeleteSelection();
    const size_t room =
        characterLimit > 0 ? static_cast<size_t>(std::max(0, characterLimit - Length(buffer))) : SIZE_MAX;
    const std::u32string accepted = Filter(input, room);
    buffer.insert(static_cast<size_t>(caret), accepted);
    caret = anchor = caret + Length(accepted);
    text = EncodeUtf8(buffer);
    blinkStart = Time::unscaledTime;
}

void InputField::TypeText(std::string_view utf8) {
    if (!editing) {
        return;
    }
    if (allowedSource != allowedCharacters) {
        allowed = DecodeUtf8(allowedCharacters);
        allowedSource = allowedCharacters;
    }
    // A commit replaces the composition it ends.
    composition.clear();
    compositionUtf8.clear();
    compositionCursor = 0;
    Insert(DecodeUtf8(utf8));
    Refresh();
}

void InputField::TypeKey(KeyCode key, bool shift, bool control) {
    if (!editing) {
        return;
    }
    // While the input method composes, the keys are its own.
    if (!composition.empty()) {
        return;
    }
    const int length = Length(buffer);
    const bool selection = anchor != caret;
    auto moveTo = [&](int position) {
        caret = std::clamp(position, 0, length);
        // Shift leaves the anchor where it was, which starts or stretches a selection.
        if (!shift) {
            anchor = caret;
        }
        blinkStart = Time::unscaledTime;
    };
    switch (key) {
    case KeyCode::LeftArrow:
        // Without Shift an arrow collapses a selection to its edge on that side: anchor 2 and
        // caret 6 go to 2 on Left and to 6 on Right. With Shift, Left moves the caret to 5 and
        // keeps the anchor.
        moveTo(selection && !shift ? std::min(anchor, caret) : caret - 1);
        break;
    case KeyCode::RightArrow:
        moveTo(selection && !shift ? std::max(anchor, caret) : caret + 1);
        break;
    case KeyCode::Home:
    case KeyCode::UpArrow:
        moveTo(0);
        break;
    case KeyCode::End:
    case KeyCode::DownArrow:
        moveTo(length);
        break;
    case KeyCode::Backspace:
        // With nothing selected, selects the character before the caret so DeleteSelection serves
        // both cases; at position 0 nothing is removed.
        if (!selection && caret > 0) {
            anchor = caret - 1;
        }
        DeleteSelection();
        text = EncodeUtf8(buffer);
        blinkStart = Time::unscaledTime;
        break;
    case KeyCode::Delete:
        if (!selection && caret < length) {
            anchor = caret + 1;
        }
        DeleteSelection();
        text = EncodeUtf8(buffer);
        blinkStart = Time::unscaledTime;
        break;
    case KeyCode::A:
        if (control) {
            anchor = 0;
            caret = length;
        }
        break;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
        // EndEdit has already refreshed the field, so both ending keys return past the Refresh
        // below.
        EndEdit(true);
        return;
    case KeyCode::Escape:
        EndEdit(false);
        return;
    default:
        break;
    }
    Refresh();
}

void InputField::OnTextInput(TextEventData& eventData) {
    if (!editing) {
        return;
    }
    switch (eventData.kind) {
    case TextEventData::Kind::Text:
        TypeText(eventData.text);
        break;
    case TextEventData::Kind::Composition: {
        // The selection goes as soon as a composition event arrives, so abandoning the composition
        // does not bring it back.
        if (anchor != caret) {
            DeleteSelection();
            text = EncodeUtf8(buffer);
        }
        // Only what the field could take shows; the commit is filtered again.
        std::u32string composed;
        // Filters by Printable alone, so characters outside the allowed set or beyond the limit
        // can show while composing and vanish at the commit.
        for (char32_t c : DecodeUtf8(eventData.text)) {
            if (Printable(c)) {
                composed += c;
            }
        }
        composition = composed;
        compositionUtf8 = EncodeUtf8(composition);
        // The filtered text may be shorter than the one the event's cursor was counted in.
        compositionCursor = std::clamp(eventData.cursor, 0, Length(composition));
        blinkStart = Time::unscaledTime;
        Refresh();
        break;
    }
    case TextEventData::Kind::Key:
        TypeKey(eventData.key, eventData.shift, eventData.control);
        break;
    }
    eventData.Use();
}

int InputField::CaretFromPointer(Vector2 screen) {
    Text* label = textComponent.Get();
    auto* rt = label ? label->gameObject->GetComponent<RectTransform>() : nullptr;
    if (!rt) {
        return Length(buffer);
    }
    const TextLayoutResult& layout = label->LastLayout();
    const float x = screen.x - rt->WorldRect().xMin();
    int best = Length(buffer);
    float bestDistance = INFINITY;
    // There is a caret position before each character and one after the last, hence the plus one;
    // the minimum keeps the index valid in both layout and buffer. With positions 0, 8 and 20, x
    // 13 gives index 1, and a tie at 14 keeps the left one.
    const size_t entries = std::min(layout.caretX.size(), buffer.size() + 1);
    for (size_t i = 0; i < entries; ++i) {
        const float d = std::fabs(layout.caretX[i] - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void InputField::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (!IsInteractable()) {
        return;
    }
    // Read before ActivateInputField sets editing, since afterwards a first tap and a later one
    // look the same.
    const bool wasEditing = editing;
    ActivateInputField();
    // During a composition the label's layout holds characters that buffer lacks, so a pointer
    // position would map to the wrong index.
    if (editing && composition.empty()) {
        // A first tap selects everything, so typing replaces it; a tap while editing moves the caret.
        if (wasEditing) {
            const int at = CaretFromPointer(eventData.position);
            SetSelection(at, at);
        }
    }
}

void InputField::OnSubmit(BaseEventData& eventData) {
    if (editing) {
        EndEdit(true);
    } else {
        ActivateInputField();
    }
    eventData.Use();
}

void InputField::OnCancel(BaseEventData& eventData) {
    // Outside an edit the event stays unused, leaving the cancel to other handlers.
    if (editing) {
        EndEdit(false);
        eventData.Use();
    }
}

void InputField::OnDeselect(BaseEventData& eventData) {
    EndEdit(true);
    Selectable::OnDeselect(eventData);
}

void InputField::OnDisable() {
    EndEdit(true);
    Selectable::OnDisable();
}

void InputField::Update() {
    Selectable::Update();
    // Code that wrote the field straight gets the same rules as SetText.
    if (text != appliedText) {
        SetText(text);
    }
    if (editing && !IsInteractable()) {
        EndEdit(true);
    }
}

void InputFieldCaret::Populate(const GraphicBuild& build) {
    InputField* f = field.Get();
    Text* label = f ? f->textComponent.Get() : nullptr;
    if (!f || !label || !f->editing) {
        return;
    }
    const TextLayoutResult& layout = label->LastLayout();
    // Scales authored sizes such as caretWidth and fontSize; the layout's numbers are used as they
    // come. A scale near zero counts as 1.
    const float ppu = std::fabs(build.scale.y) > 1e-6f ? std::fabs(build.scale.y) : 1.0f;
    const float lineHeight =
        layout.lineHeight > 0.0f ? layout.lineHeight : static_cast<float>(label->fontSize) * ppu;
    const float left = build.screenRect.xMin();
    const float top = build.screenRect.yMax();
    // An index the layout does not cover falls back to the start of the first line, or to 0
    // without lines.
    auto xAt = [&](int index) {
        if (index >= 0 && static_cast<size_t>(index) < layout.caretX.size()) {
            return layout.caretX[static_cast<size_t>(index)];
        }
        return layout.lines.empty() ? 0.0f : layout.lines.front().x;
    };
    // The first line's band, or the top of the rectangle before any text is laid out.
    float bandTop = 0.0f;
    if (!layout.lines.empty()) {
        bandTop = layout.lines.front().baseline - layout.ascent;
    } else {
        // Alignments run three to a row: 0 top, 1 middle, 2 bottom. In a rectangle 40 high with a
        // line of 20, the empty field's caret starts 0, 10 or 20 below the top.
        const int row = static_cast<int>(label->alignment) / 3;
        const float free = std::fabs(build.screenRect.height) - lineHeight;
        bandTop = row == 0 ? 0.0f : row == 1 ? std::round(free * 0.5f) : free;
    }
    const float yBottom = top - bandTop - lineHeight;
    auto quad = [&](float x0, float x1, float y0, float h, Color c) {
        UIGeometry::AddQuad(*build.out, Rect(left + x0, y0, x1 - x0, h), Rect(0, 0, 1, 1), build.Style(c));
    };
    const int compositionLength = static_cast<int>(f->composition.size());
    if (compositionLength > 0) {
        // The caret stays where the composition begins, while the layout includes the composed
        // characters: caret 3 with two of them underlines from 3 to 5. The caret is still drawn
        // afterwards, unlike with a selection.
        const float x0 = xAt(f->caret);
        const float x1 = xAt(f->caret + compositionLength);
        quad(x0, x1, yBottom, std::max(1.0f, ppu), f->caretColor);
    } else if (f->anchor != f->caret) {
        const float x0 = xAt(std::min(f->anchor, f->caret));
        const float x1 = xAt(std::max(f->anchor, f->caret));
        quad(x0, x1, yBottom, lineHeight, f->selectionColor);
        return;
    }
    const float rate = f->caretBlinkRate;
    if (rate > 0.0f) {
        // A rate of 0.5 gives a period of 2 seconds, lit for the first and dark for the second.
        const float period = 1.0f / rate;
        const float phase = std::fmod(Time::unscaledTime - f->blinkStart, period);
        if (phase >= period * 0.5f) {
            return;
        }
    }
    const float x = xAt(f->caret + f->compositionCursor);
    const float w = std::max(1.0f, f->caretWidth * ppu);
    quad(x, x + w, yBottom, lineHeight, f->caretColor);
}

} // namespace engine::ui
