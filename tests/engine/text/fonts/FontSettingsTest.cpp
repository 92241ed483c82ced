/*
 * Reads font settings from JSON and checks which font and size a language gets, and what remains
 * when the JSON is damaged. A language with an entry takes its font and size scale from there; one
 * without keeps the font and size the caller passes in, not the default font. Damage is logged
 * with the name of the source, and a default font with a family is there even so. The last test
 * goes through Localization's current language, which the whole process shares, and sets it back
 * at the end.
 */
#include "engine/text/fonts/FontSettings.h"

#include "engine/core/Log.h"
#include "engine/text/Localization.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using engine::FontDesc;
using engine::FontSettings;
using engine::LogCapture;

// Korean leaves out style, fallbacks and sizeScale, which come out as Regular, an empty list and
// an unchanged size.
constexpr const char* kSettings = R"({
  "default": {"family": "Comfortaa", "style": "Bold", "fallbacks": ["DejaVu Sans"]},
  "languages": {
    "Japanese": {"family": "Comfortaa", "style": "Bold", "fallbacks": ["MotoyaLMaru"], "sizeScale": 0.9},
    "Korean": {"family": "NanumSquareRound"}
  }
})";

// The Japanese scale of 0.9 turns 30 into 27. Fallbacks come from the entry alone: Korean gets
// neither the default's DejaVu Sans nor the caller's Authored Fallback.
TEST(FontSettings, ALanguageWithAnEntryGetsItsFontAndALanguageWithoutKeepsTheAuthoredOne) {
    LogCapture log;
    const auto settings = FontSettings::FromJson(kSettings, "fonts.json");
    EXPECT_TRUE(log.Lines().empty());
    const FontDesc authored{"Authored Face", "Regular", {"Authored Fallback"}};
    struct Case {
        const char* language;
        FontDesc font;
        int size;
    };
    const Case cases[] = {
        {"German", authored, 30},
        {"", authored, 30},
        {"Japanese", {"Comfortaa", "Bold", {"MotoyaLMaru"}}, 27},
        {"Korean", {"NanumSquareRound", "Regular", {}}, 30},
    };
    for (const Case& c : cases) {
        const auto choice = settings.ForLanguage(c.language, authored, 30);
        EXPECT_EQ(choice.font, c.font) << c.language;
        EXPECT_EQ(choice.size, c.size) << c.language;
    }
    EXPECT_EQ(settings.DefaultFont(), (FontDesc{"Comfortaa", "Bold", {"DejaVu Sans"}}));
}

// Damage costs the smallest part that can be dropped. Korean given as a string is lost while Dutch
// stays, but a bad item in its fallbacks or a negative sizeScale still leaves the Korean entry in
// place.
TEST(FontSettings, DamagedEntriesAreNamedAndSkipped) {
    struct Case {
        const char* json;
        const char* logged; // the path the error names
        size_t languages;   // entries kept
    };
    const Case cases[] = {
        {"not json", "is not a JSON object", 0},
        {"[1, 2]", "is not a JSON object", 0},
        {R"({"languages": {}})", "has no \"default\"", 0},
        {R"({"default": {"family": 3}, "languages": {}})", "default.family", 0},
        {R"({"default": {"family": "A"}, "languages": []})", "languages must map", 0},
        {R"({"default": {"family": "A"}, "languages": {"Korean": "Nanum", "Dutch": {"family": "B"}}})",
         "languages.Korean must be an object", 1},
        {R"({"default": {"family": "A"}, "languages": {"Korean": {"family": "B", "fallbacks": ["C", 4]}}})",
         "languages.Korean.fallbacks[1]", 1},
        {R"({"default": {"family": "A"}, "languages": {"Korean": {"family": "B", "sizeScale": -1}}})",
         "languages.Korean.sizeScale", 1},
        {R"({"default": {"family": "A", "style": 7}, "languages": {}})", "default.style", 0},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so a message from an earlier row cannot satisfy this one.
        LogCapture log;
        const auto settings = FontSettings::FromJson(c.json, "bad-fonts.json");
        EXPECT_TRUE(log.Contains(c.logged)) << c.json;
        EXPECT_TRUE(log.Contains("bad-fonts.json")) << "the error names the file: " << c.json;
        EXPECT_EQ(settings.Languages().size(), c.languages) << c.json;
        // Holds even for the rows whose default is missing or damaged, so callers have a family to
        // load.
        EXPECT_FALSE(settings.DefaultFont().family.empty()) << c.json;
    }
    LogCapture log;
    const auto scaled = FontSettings::FromJson(
        R"({"default": {"family": "A"}, "languages": {"Korean": {"family": "B", "sizeScale": "big"}}})",
        "f.json");
    EXPECT_EQ(scaled.ForLanguage("Korean", {"A", "Regular", {}}, 20).size, 20)
        << "a bad scale leaves the size";
}

TEST(FontSettings, AMissingFileGivesTheBuiltInFont) {
    // The new temporary folder holds no fonts.json, so the load has nothing to open.
    testing_support::TempDir dir;
    LogCapture log;
    const auto settings = FontSettings::LoadFile(dir.Path() / "fonts.json");
    EXPECT_EQ(log.Count("fonts.json"), 1u);
    EXPECT_FALSE(settings.DefaultFont().family.empty());
    EXPECT_TRUE(settings.Languages().empty());
}

} // namespace

namespace {

TEST(FontSettings, TheCurrentLanguageChoosesTheFont) {
    const auto settings = engine::FontSettings::FromJson(kSettings, "fonts.json");
    const engine::FontDesc authored{"Authored Face", "Regular", {}};
    // Held as its own string, so it keeps the old name while the language changes below.
    const std::string before = engine::Localization::CurrentLanguage();
    // No table is loaded here; the switch works when the table already in place has Japanese.
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("Japanese"));
    EXPECT_EQ(settings.ForCurrentLanguage(authored, 40).font.fallbacks,
              (std::vector<std::string>{"MotoyaLMaru"}));
    // 40 times 0.9 is 36.
    EXPECT_EQ(settings.ForCurrentLanguage(authored, 40).size, 36);
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(settings.ForCurrentLanguage(authored, 40).font, authored);
    // Later tests in the same process see the current language, so it is put back.
    engine::Localization::SetCurrentLanguage(before);
}

} // namespace
