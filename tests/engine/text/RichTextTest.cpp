/*
 * Feeds marked-up strings to RichText::Parse and compares the plain text and coloured runs it
 * returns, then checks the colour values that ParseColor accepts. Tags are removed when they pair
 * up and name a known colour; otherwise they stay in the text. Runs index the plain text left
 * after that removal and count characters, not bytes.
 */
#include "engine/text/RichText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::RichText;

// Nested tags come out as flat runs that do not overlap: the outer colour splits around the inner
// one, giving 1-2, 2-3 and 3-4 for b, c and d. A closing tag pairs with the nearest open one. With
// two opening tags and one close, the outer tag therefore stays as 11 literal characters and the
// run is 11-12.
TEST(RichText, PairedColourTagsColourTheirTextAndEverythingElseStaysLiteral) {
    const Color red{1, 0, 0, 1};
    const Color half{1.0f, 0x80 / 255.0f, 0.0f, 0x40 / 255.0f};
    // The range is half open: {0, 4} covers the four letters of LOST.
    struct Run {
        uint32_t begin, end;
        Color color;
    };
    struct Case {
        const char* source;
        std::string plain;
        std::vector<Run> runs;
    };
    const std::vector<Case> cases = {
        {"<color=red>LOST</color> connection", "LOST connection", {{0, 4, red}}},
        {"a<color=#FF8000>b<color=\"#ff800040\">c</color>d</color>e",
         "abcde",
         {{1, 2, {1.0f, 0x80 / 255.0f, 0.0f, 1.0f}},
          {2, 3, half},
          {3, 4, {1.0f, 0x80 / 255.0f, 0.0f, 1.0f}}}},
        {"<COLOR=red>x</color>", "<COLOR=red>x</color>", {}},
        {"<color=Red>x</color>", "x", {{0, 1, red}}},
        {"<color=blurple>x</color>", "<color=blurple>x</color>", {}},
        {"<color=#12345>x</color>", "<color=#12345>x</color>", {}},
        {"<color=#GG0000>x</color>", "<color=#GG0000>x</color>", {}},
        {"<color=red>never closed", "<color=red>never closed", {}},
        {"stray</color> close", "stray</color> close", {}},
        {"<color=red>a</color></color>", "a</color>", {{0, 1, red}}},
        {"<color=red><color=red>a</color>", "<color=red>a", {{11, 12, red}}},
        {"<color=red></color>empty", "empty", {}},
        {"\u00e9<color=red>\u3042\u3044</color>!", "\u00e9\u3042\u3044!", {{1, 3, red}}},
        {"a < b > c", "a < b > c", {}},
        {"<b>bold is no colour</b>", "<b>bold is no colour</b>", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const RichText rich = RichText::Parse(c.source);
        EXPECT_EQ(rich.plain, c.plain);
        // ASSERT, because the loop below indexes rich.runs by the expected count.
        ASSERT_EQ(rich.runs.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(rich.runs[i].begin, c.runs[i].begin) << i;
            EXPECT_EQ(rich.runs[i].end, c.runs[i].end) << i;
            EXPECT_EQ(rich.runs[i].color, c.runs[i].color) << i;
        }
    }
}

// Six hex digits give an opaque colour and eight add alpha, while three are refused. Quotes must
// come in pairs, and a trailing space is not trimmed.
TEST(RichText, NamedColoursAndHexValues) {
    struct Case {
        const char* value;
        bool known;
        // Left empty and not compared when known is false.
        Color color;
    };
    const Case cases[] = {
        {"red", true, {1, 0, 0, 1}},
        {"lime", true, {0, 1, 0, 1}},
        {"green", true, {0, 128 / 255.0f, 0, 1}},
        {"grey", true, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"#000000", true, {0, 0, 0, 1}},
        {"#FFFFFF00", true, {1, 1, 1, 0}},
        {"\"orange\"", true, {1, 165 / 255.0f, 0, 1}},
        {"", false, {}},
        {"#", false, {}},
        {"#FFF", false, {}},
        {"\"red", false, {}},
        {"red ", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto color = RichText::ParseColor(c.value);
        // ASSERT, so that the optional is not dereferenced when an expected colour is missing.
        ASSERT_EQ(color.has_value(), c.known);
        if (c.known) {
            EXPECT_EQ(*color, c.color);
        }
    }
}

} // namespace
