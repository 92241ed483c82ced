/*
 * Turns text with colour tags into plain text and a list of coloured stretches. Parse works in
 * three passes: TagAt picks out what reads as a tag, a stack pairs openings with closings, and a
 * last walk copies the bytes while it counts code points and ends a run at each paired tag. TagAt
 * leaves the colour value to ParseColor. Nothing is reported as an error: what cannot be read as a
 * tag, or finds no partner, stays in the text.
 */
#include "engine/text/RichText.h"

#include "engine/core/HexDigit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace engine {

namespace {

constexpr Color Rgb(int rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

// Names must be lower case, because ParseColor lowers its input before comparing. Keep the array
// size equal to the number of rows: a spare slot would have an empty name and make an empty value
// match as black.
constexpr std::array<std::pair<std::string_view, int>, 23> kNamed = {{
    {"aqua", 0x00FFFF},    {"black", 0x000000},    {"blue", 0x0000FF},      {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},    {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xFFA500},  {"purple", 0x800080},   {"red", 0xFF0000},       {"silver", 0xC0C0C0},
    {"teal", 0x008080},    {"white", 0xFFFFFF},    {"yellow", 0xFFFF00},
}};

// The longest tag looked at; anything longer is text.
constexpr size_t kMaxTag = 32;

struct Tag {
    size_t at = 0;     // byte offset of '<'
    size_t length = 0; // bytes up to and with '>'
    bool closing = false;
    Color color;
    // Index in Parse's tag list of the other half of the pair; -1 while unpaired.
    int partner = -1;
};

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Expects a '<' at the offset and reads up to the next '>'. In "<b <color=red>" the first '<'
// gives the body "b <color=red", which is no tag; Parse then tries the second '<' and finds one.
std::optional<Tag> TagAt(std::string_view text, size_t at) {
    const size_t close = text.find('>', at);
    if (close == std::string_view::npos || close - at + 1 > kMaxTag) {
        return std::nullopt;
    }
    const std::string_view body = text.substr(at + 1, close - at - 1);
    Tag tag;
    tag.at = at;
    tag.length = close - at + 1;
    if (body == "/color") {
        tag.closing = true;
        return tag;
    }
    constexpr std::string_view kOpen = "color=";
    if (body.substr(0, kOpen.size()) != kOpen) {
        return std::nullopt;
    }
    auto color = RichText::ParseColor(body.substr(kOpen.size()));
    if (!color) {
        return std::nullopt;
    }
    tag.color = *color;
    return tag;
}

} // namespace

std::optional<Color> RichText::ParseColor(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        if (hex.size() != 6 && hex.size() != 8) {
            return std::nullopt;
        }
        // Alpha starts at 1, so six digits give an opaque colour; in #FF000080 the fourth pair is
        // 128, an alpha of about 0.5.
        std::array<float, 4> channels{0.0f, 0.0f, 0.0f, 1.0f};
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]);
            const int lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color(channels[0], channels[1], channels[2], channels[3]);
    }
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, rgb] : kNamed) {
        if (name == lower) {
            return Rgb(rgb);
        }
    }
    return std::nullopt;
}

RichText RichText::Parse(std::string_view utf8) {
    // Find the tags, then pair them: only paired tags take effect.
    std::vector<Tag> tags;
    for (size_t at = utf8.find('<'); at != std::string_view::npos; at = utf8.find('<', at + 1)) {
        if (auto tag = TagAt(utf8, at)) {
            tags.push_back(*tag);
            at += tag->length - 1;
        }
    }
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(tags.size()); ++i) {
        if (!tags[i].closing) {
            open.push_back(i);
        } else if (!open.empty()) {
            // A closing takes the latest opening still waiting, so pairs nest. An outer opening
            // left without a closing stays unpaired.
            tags[open.back()].partner = i;
            tags[i].partner = open.back();
            open.pop_back();
        }
    }

    RichText out;
    out.plain.reserve(utf8.size());
    std::vector<Color> stack;
    uint32_t characters = 0;
    uint32_t runStart = 0;
    // Must run before the stack changes, since the run that ends here has the old top colour.
    // Adjacent tags give no empty run. For "a<color=red>bc</color>" the one run is [1, 3).
    auto endRun = [&] {
        if (!stack.empty() && characters > runStart) {
            out.runs.push_back({runStart, characters, stack.back()});
        }
        runStart = characters;
    };
    size_t next = 0;
    for (const Tag& tag : tags) {
        if (tag.partner < 0) {
            // Skipping without moving next lets the following copy take this tag's bytes as text.
            continue;
        }
        for (size_t i = next; i < tag.at; ++i) {
            out.plain += utf8[i];
            characters += IsContinuation(utf8[i]) ? 0 : 1;
        }
        next = tag.at + tag.length;
        endRun();
        if (tag.closing) {
            // Cannot find the stack empty: a paired closing comes after its opening, which was
            // pushed.
            stack.pop_back();
        } else {
            stack.push_back(tag.color);
        }
    }
    for (size_t i = next; i < utf8.size(); ++i) {
        out.plain += utf8[i];
        characters += IsContinuation(utf8[i]) ? 0 : 1;
    }
    endRun();
    return out;
}

} // namespace engine
