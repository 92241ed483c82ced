#pragma once

#include <array>
#include <string>

namespace quillory {

// The numbers a team HUD shows while a match runs, built once so that no frame composes a text:
// 0..100 plain and as percentages, and the clock's seconds 00..59. Numbers go through the text
// layer's formats in the invariant culture (point decimal, halves away from zero).
class HudNumberTexts {
public:
    HudNumberTexts();

    // "0".."100"; values outside the table read as its nearest end.
    const std::string& Value(int value) const;
    // "0%".."100%", clamped likewise.
    const std::string& Percent(int value) const;
    // "00".."59", clamped likewise.
    const std::string& TwoDigits(int value) const;

    // One number in one of the HUD's formats ("0", "00", "#", "F0", "F1"), for texts built once.
    static std::string Format(double value, const char* pattern);

private:
    std::array<std::string, 101> valueArray;
    std::array<std::string, 101> percentArray;
    std::array<std::string, 60> secondsArray;
};

} // namespace quillory
