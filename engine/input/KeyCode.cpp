/*
 * Converts key codes to text and back. Both directions share one table in which a name's position
 * is the key's numeric value, so finding a name is an index and finding a key is a linear search.
 * A second table of short spellings is used for reading only, so "esc" comes back out as "Escape".
 */
#include "engine/input/KeyCode.h"

#include "engine/core/IgnoringCase.h"

#include <array>
#include <string>
#include <utility>

namespace engine {

namespace {

// Entry i must name the KeyCode whose value is i, so moving an enum value means the same move
// here. Too many names fail to compile, but too few leave empty entries at the end without an
// error.
constexpr std::array<std::string_view, static_cast<size_t>(KeyCode::Count)> kNames = {
    "None",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "Alpha0",
    "Alpha1",
    "Alpha2",
    "Alpha3",
    "Alpha4",
    "Alpha5",
    "Alpha6",
    "Alpha7",
    "Alpha8",
    "Alpha9",
    "UpArrow",
    "DownArrow",
    "LeftArrow",
    "RightArrow",
    "Space",
    "Return",
    "Escape",
    "Tab",
    "Backspace",
    "Delete",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "LeftShift",
    "RightShift",
    "LeftControl",
    "RightControl",
    "LeftAlt",
    "RightAlt",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "Keypad0",
    "Keypad1",
    "Keypad2",
    "Keypad3",
    "Keypad4",
    "Keypad5",
    "Keypad6",
    "Keypad7",
    "Keypad8",
    "Keypad9",
    "KeypadPeriod",
    "KeypadDivide",
    "KeypadMultiply",
    "KeypadMinus",
    "KeypadPlus",
    "KeypadEnter",
    "Minus",
    "Equals",
    "Comma",
    "Period",
    "Slash",
    "Semicolon",
    "Quote",
    "LeftBracket",
    "RightBracket",
    "Backslash",
    "BackQuote",
};

// Names without a side mean the left key, and "enter" means Return rather than KeypadEnter.
constexpr std::pair<std::string_view, KeyCode> kAliases[] = {
    {"up", KeyCode::UpArrow},
    {"down", KeyCode::DownArrow},
    {"left", KeyCode::LeftArrow},
    {"right", KeyCode::RightArrow},
    {"enter", KeyCode::Return},
    {"esc", KeyCode::Escape},
    {"shift", KeyCode::LeftShift},
    {"ctrl", KeyCode::LeftControl},
    {"control", KeyCode::LeftControl},
    {"alt", KeyCode::LeftAlt},
    {"leftCtrl", KeyCode::LeftControl},
    {"rightCtrl", KeyCode::RightControl},
    {"0", KeyCode::Alpha0},
    {"1", KeyCode::Alpha1},
    {"2", KeyCode::Alpha2},
    {"3", KeyCode::Alpha3},
    {"4", KeyCode::Alpha4},
    {"5", KeyCode::Alpha5},
    {"6", KeyCode::Alpha6},
    {"7", KeyCode::Alpha7},
    {"8", KeyCode::Alpha8},
    {"9", KeyCode::Alpha9},
};

} // namespace

std::string_view KeyCodeName(KeyCode key) {
    auto index = static_cast<size_t>(key);
    // A code outside the table reads as "None" instead of indexing past the end.
    return index < kNames.size() ? kNames[index] : std::string_view("None");
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    // Starts at 1, so "None" gives nullopt rather than a key.
    for (size_t i = 1; i < kNames.size(); ++i) {
        if (EqualsIgnoringCase(kNames[i], name)) {
            return static_cast<KeyCode>(i);
        }
    }
    // Reached only when no table name matched, so an alias cannot override one.
    for (const auto& [alias, key] : kAliases) {
        if (EqualsIgnoringCase(alias, name)) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace engine
