/*
 * Fills three text tables once in the constructor; after that a lookup is a clamp and an index.
 * The returned references point into the tables, so they last as long as the object does.
 */
#include "game/ui/game/HudNumberTexts.h"

#include "engine/text/Culture.h"
#include "engine/text/Format.h"

#include <algorithm>

namespace quillory {

HudNumberTexts::HudNumberTexts() {
    for (int i = 0; i <= 100; ++i) {
        valueArray[static_cast<size_t>(i)] = Format(i, "0");
        percentArray[static_cast<size_t>(i)] = valueArray[static_cast<size_t>(i)] + "%";
    }
    for (int i = 0; i < 60; ++i) {
        secondsArray[static_cast<size_t>(i)] = Format(i, "00");
    }
}

const std::string& HudNumberTexts::Value(int value) const {
    // The clamp comes before the cast, so a negative number cannot wrap into a huge index: -3
    // reads slot 0 and 250 reads slot 100.
    return valueArray[static_cast<size_t>(std::clamp(value, 0, 100))];
}

const std::string& HudNumberTexts::Percent(int value) const {
    return percentArray[static_cast<size_t>(std::clamp(value, 0, 100))];
}

const std::string& HudNumberTexts::TwoDigits(int value) const {
    return secondsArray[static_cast<size_t>(std::clamp(value, 0, 59))];
}

std::string HudNumberTexts::Format(double value, const char* pattern) {
    return engine::FormatNumber(value, pattern, engine::Culture::Invariant());
}

} // namespace quillory
