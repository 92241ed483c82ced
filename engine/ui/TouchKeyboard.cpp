/*
 * Builds an on-screen keyboard from ordinary UI objects and turns taps into edits of one field.
 * Show creates the keyboard when there is none, or points the existing one at another field. Each
 * key object carries a string, which its click hands to Press; Press then types it, sends a
 * backspace, ends the edit or flips shift. Key strings stay lower case throughout: shift changes
 * only the labels and the text that is typed.
 */
#include "engine/ui/TouchKeyboard.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/text/fonts/Utf8.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <array>
#include <cctype>

namespace engine::ui {

namespace {

// The single current keyboard, held by a handle that must be checked for null on each use.
Ref<TouchKeyboard>& shown() {
    static Ref<TouchKeyboard> keyboard;
    return keyboard;
}

// The share of the screen's height the keyboard takes, from the bottom.
constexpr float kHeight = 0.42f;

// Top row first. Build gives each key a tenth of the width, so a row longer than ten would
// overflow the panel.
constexpr std::array<std::string_view, 4> kRows = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};

const Color kBackground{0.12f, 0.13f, 0.16f, 0.96f};
const Color kKey{0.30f, 0.32f, 0.38f, 1.0f};
const Color kAction{0.20f, 0.55f, 0.95f, 1.0f};

// An element over a fraction of its parent (x, y from the bottom-left, as shares of it).
GameObject* Area(std::string_view name, GameObject* parent, float x, float y, float w, float h) {
    GameObject* go = GameObject::Create(name);
    go->transform->SetParent(parent->transform, false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = {x, y};
    rt->anchorMax = {x + w, y + h};
    // With no extra size the element spans exactly its anchors: x 0.15 and w 0.45 cover 0.15 to
    // 0.60 of the parent at any screen size.
    rt->sizeDelta = {0.0f, 0.0f};
    return go;
}

Text* Label(GameObject* key, std::string_view caption, std::string_view term) {
    GameObject* go = Area("Label", key, 0.0f, 0.0f, 1.0f, 1.0f);
    auto* text = go->AddComponent<Text>();
    text->text = std::string(caption);
    text->term = std::string(term);
    text->fontSize = 28;
    text->alignment = TextAnchor::MiddleCenter;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    // Keeps the label from catching the tap meant for the key beneath it.
    text->raycastTarget = false;
    return text;
}

} // namespace

void TouchKeyboard::Describe(FieldList<TouchKeyboard>&) {}

void TouchKeyboardKey::Describe(FieldList<TouchKeyboardKey>& f) {
    f.Field("key", &TouchKeyboardKey::key);
}

void TouchKeyboardKey::OnPointerClick(PointerEventData&) {
    if (TouchKeyboard* keyboard = TouchKeyboard::Current()) {
        keyboard->Press(key);
    }
}

TouchKeyboard* TouchKeyboard::Current() {
    return shown().Get();
}

void TouchKeyboard::Show(InputField* field) {
    TouchKeyboard* keyboard = Current();
    if (!keyboard) {
        GameObject* root = GameObject::Create("TouchKeyboard");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
        keyboard = root->AddComponent<TouchKeyboard>();
        keyboard->Build();
        shown() = keyboard;
    }
    keyboard->field = field;
    keyboard->shift = false;
    // A reused keyboard may still show capitals from the previous field, so the labels follow the
    // reset shift.
    keyboard->Relabel();
}

void TouchKeyboard::Hide(InputField* field) {
    TouchKeyboard* keyboard = Current();
    // A field can only hide the keyboard while it owns it: if B has called Show since, a late Hide
    // from A does nothing. A null field hides it whoever owns it.
    if (!keyboard || (field && keyboard->field.Get() && keyboard->field.Get() != field)) {
        return;
    }
    // Cleared first, so Current gives null during the teardown and a Show from there builds a new
    // keyboard.
    shown() = nullptr;
    keyboard->gameObject->SetActive(false);
    Object::Destroy(keyboard->gameObject);
}

// Runs once per keyboard, after the component is attached, since it parents the panel to
// gameObject and appends to letterLabels.
void TouchKeyboard::Build() {
    GameObject* panel = Area("Panel", gameObject, 0.0f, 0.0f, 1.0f, kHeight);
    panel->AddComponent<Image>()->color = kBackground;
    // Five rows: four of characters, then shift, space, backspace and done.
    constexpr float kRowHeight = 1.0f / 5.0f;
    constexpr float kPad = 0.08f;
    // Rows count from the top but anchors from the bottom, hence the flip. Row 0 spans 0.808 to
    // 0.992 of the panel's height and row 4 spans 0.008 to 0.192, the padding being split between
    // both sides.
    auto key = [&](const std::string& name, float x, float row, float w, Color color) {
        GameObject* go = Area(name, panel, x + w * kPad * 0.5f,
                              1.0f - (row + 1.0f) * kRowHeight + kRowHeight * kPad * 0.5f, w * (1.0f - kPad),
                              kRowHeight * (1.0f - kPad));
        go->AddComponent<Image>()->color = color;
        go->AddComponent<TouchKeyboardKey>()->key = name;
        return go;
    };
    for (size_t row = 0; row < kRows.size(); ++row) {
        const std::string_view letters = kRows[row];
        const float w = 1.0f / 10.0f;
        // Centres the shorter rows: nine letters start at 0.05, seven at 0.15.
        const float start = (1.0f - w * static_cast<float>(letters.size())) * 0.5f;
        for (size_t i = 0; i < letters.size(); ++i) {
            const std::string name(1, letters[i]);
            GameObject* go = key(name, start + w * static_cast<float>(i), static_cast<float>(row), w, kKey);
            Text* label = Label(go, name, "");
            // Only letters have a case, so digits are left out of Relabel.
            if (std::isalpha(static_cast<unsigned char>(letters[i]))) {
                letterLabels.push_back(label);
            }
        }
    }
    // The four widths, 0.15, 0.45, 0.15 and 0.25, add up to the full row; changing one means
    // moving the keys after it.
    Label(key(kShift, 0.0f, 4.0f, 0.15f, kKey), "^", "");
    key(" ", 0.15f, 4.0f, 0.45f, kKey);
    Label(key(kBackspace, 0.60f, 4.0f, 0.15f, kKey), "<", "");
    Label(key(kDone, 0.75f, 4.0f, 0.25f, kAction), "OK", "OK");
}

void TouchKeyboard::Relabel() {
    for (const Ref<Text>& ref : letterLabels) {
        if (Text* label = ref.Get(); label && !label->text.empty()) {
            // The cast matters: toupper and tolower are undefined for negative char values.
            const auto c = static_cast<unsigned char>(label->text[0]);
            label->text = std::string(1, static_cast<char>(shift ? std::toupper(c) : std::tolower(c)));
        }
    }
}

// Matches the stored string exactly, so "a" finds a key even while its label shows "A", and "A"
// finds none.
GameObject* TouchKeyboard::KeyObject(const std::string& key) const {
    for (TouchKeyboardKey* k : gameObject->GetComponentsInChildren<TouchKeyboardKey>()) {
        if (k->key == key) {
            return k->gameObject;
        }
    }
    return nullptr;
}

void TouchKeyboard::Press(const std::string& key) {
    InputField* target = field.Get();
    if (!target) {
        return;
    }
    if (key == kShift) {
        shift = !shift;
        Relabel();
    } else if (key == kBackspace) {
        target->TypeKey(KeyCode::Backspace);
    } else if (key == kDone) {
        target->DeactivateInputField();
    } else {
        std::string typed = key;
        // Any character uses up the shift, even a digit or space that has no capital: shift, 1, a
        // types "1a".
        if (shift && typed.size() == 1) {
            typed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
            // One capital, as phone keyboards do.
            shift = false;
            Relabel();
        }
        target->TypeText(typed);
    }
}

} // namespace engine::ui
