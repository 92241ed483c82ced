#pragma once

#include "engine/core/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A stretch of the plain text drawn in one colour: code point indices [begin, end).
struct ColorRun {
    uint32_t begin = 0;
    uint32_t end = 0;
    Color color;
};

// The colour tags of authored texts: "<color=red>alarm</color>" draws "alarm" in red. The value is a
// colour name (aqua, black, blue, brown, cyan, darkblue, fuchsia, green, grey, gray, lightblue, lime,
// magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow; any case),
// #RRGGBB or #RRGGBBAA, optionally in double quotes. Tags nest; the innermost colour wins. A tag
// that is malformed, names no colour or has no partner (an opening tag never closed, a closing tag
// never opened) is no tag and shows as it stands.
struct RichText {
    std::string plain;          // the text with its tags taken out
    std::vector<ColorRun> runs; // in order, not overlapping; characters outside them keep the text's colour

    static RichText Parse(std::string_view utf8);
    // The colour a tag's value names, or none.
    static std::optional<Color> ParseColor(std::string_view value);
};

} // namespace engine
