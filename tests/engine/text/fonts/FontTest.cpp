/*
 * Checks that the fonts chosen by the shipped settings can draw the game's texts and player names,
 * that loading gets past missing families and broken files, and that metrics, kerning, rendering
 * and UTF-8 decoding keep their rules. In the coverage tests FontSettings picks a FontDesc for a
 * language, Font::Get turns it into a font with fallbacks, and DecodeUtf8 splits the text into the
 * characters to ask for. Those that go through the terms table read its JSON directly, so
 * Localization's current state does not affect them. Results depend on the fonts installed on the
 * machine.
 */
#include "engine/text/fonts/Font.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/text/fonts/Utf8.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

using engine::DecodeUtf8;
using engine::Font;
using engine::FontDesc;
using engine::FontSettings;
using engine::FontStyle;
using engine::LogCapture;

// Writes one code point as UTF-8, so that failure messages show the characters themselves. The
// range picks one to four bytes; the first carries the length mark and the top bits, and each
// later one carries six bits. U+3042 gives E3 81 82. Surrogates and values past U+10FFFF are not
// checked for, so the argument must be a valid code point.
std::string ToUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// Every text the game can show must draw in the font its language uses; a font package that is not
// installed shows up here as the language whose characters are missing.
TEST(FontCoverage, EveryTermOfEveryLanguageHasItsGlyphs) {
    // Must start before the settings are loaded, because their problems are counted at the end of
    // the test.
    LogCapture log;
    const FontSettings settings = FontSettings::LoadFile(FontSettings::DefaultPath());
    std::ifstream in(engine::Paths::AssetsDir() / "text" / "terms.json");
    ASSERT_TRUE(in) << "terms table not found";
    const auto table = nlohmann::json::parse(in);
    ASSERT_FALSE(table["languages"].empty());
    for (const auto& language : table["languages"]) {
        const std::string name = language["name"].get<std::string>();
        const auto choice = settings.ForLanguage(name, settings.DefaultFont(), 24);
        const auto font = Font::Get(choice.font);
        // The message is built when the check fails, so front() is called on a list with at least
        // one entry.
        EXPECT_TRUE(font->MissingFamilies().empty())
            << name << ": font families not installed, first " << font->MissingFamilies().front();
        // A set lists a missing character once, however many terms use it.
        std::set<char32_t> missing;
        size_t checked = 0;
        for (const auto& [term, texts] : table["terms"].items()) {
            auto text = texts.find(name);
            // A term without text in this language is passed over; what would be shown in its
            // place is not checked here.
            if (text == texts.end()) {
                continue;
            }
            for (char32_t c : DecodeUtf8(text->get<std::string>())) {
                // Control characters such as line breaks need no glyph.
                if (c >= 0x20) {
                    ++checked;
                    if (!font->HasCharacter(c)) {
                        missing.insert(c);
                    }
                }
            }
        }
        // Without this, a language with no texts at all, say through a misspelt name, would pass
        // because nothing was found missing.
        EXPECT_GT(checked, 0u) << name;
        std::string shown;
        for (char32_t c : missing) {
            shown += ToUtf8(c);
        }
        EXPECT_TRUE(missing.empty()) << name << " lacks glyphs in " << font->Name() << ": " << shown;
    }
    EXPECT_EQ(log.Count("FontSettings"), 0u) << "the font settings file reported a problem";
}

// A font can list a character and still draw nothing for it, so the glyphs are rendered here and
// their pixels examined.
TEST(FontCoverage, ChosenFontsRasteriseEveryScript) {
    const FontSettings settings = FontSettings::LoadFile(FontSettings::DefaultPath());
    struct Case {
        const char* language;
        const char* text;
    };
    for (const Case& c : {Case{"English", "Go!"}, Case{"Russian", "Жми"}, Case{"Polish", "żółć"},
                          Case{"Turkish", "İış"}, Case{"Japanese", "塗り"}, Case{"Korean", "확인"}}) {
        const auto choice = settings.ForLanguage(c.language, settings.DefaultFont(), 24);
        const auto font = Font::Get(choice.font);
        for (char32_t ch : DecodeUtf8(c.text)) {
            const auto bitmap = font->Render(ch, 24, FontStyle::Normal);
            EXPECT_FALSE(bitmap.missing) << c.language;
            EXPECT_GT(bitmap.width, 0) << c.language;
            EXPECT_GT(bitmap.advance, 0.0f) << c.language;
            bool inked = false;
            for (uint8_t p : bitmap.pixels) {
                // A pixel counts as ink above half of the byte's range, so faint edges alone are
                // not enough.
                inked = inked || p > 128;
            }
            EXPECT_TRUE(inked) << c.language << ": a blank glyph";
        }
    }
}

// Player names come from everywhere and show as typed: whatever the interface's language, its font
// draws a name in any of the scripts the game is played in.
TEST(FontCoverage, EveryLanguagesFontDrawsNamesInEveryScript) {
    const FontSettings settings = FontSettings::LoadFile(FontSettings::DefaultPath());
    std::ifstream in(engine::Paths::AssetsDir() / "text" / "terms.json");
    ASSERT_TRUE(in) << "terms table not found";
    const auto table = nlohmann::json::parse(in);
    // Covers accented Latin, Cyrillic, the Turkish dotted capital I, hiragana, katakana, kanji and
    // hangul.
    const std::string names = "Zoë Łucja Жора İlkay ゆうき カズ 太郎 민준";
    for (const auto& language : table["languages"]) {
        const std::string name = language["name"].get<std::string>();
        const auto font = Font::Get(settings.ForLanguage(name, settings.DefaultFont(), 24).font);
        std::string missing;
        for (char32_t c : DecodeUtf8(names)) {
            if (c != U' ' && !font->HasCharacter(c)) {
                missing += ToUtf8(c);
            }
        }
        EXPECT_TRUE(missing.empty()) << name << " cannot draw " << missing << " in " << font->Name();
    }
}

TEST(FontLoading, AMissingFamilyFallsBackToAnInstalledFontWithOneLogLine) {
    // Makes the first Get below load the font. If it were still cached, as when the tests are
    // repeated in one process, no line would be logged and the count would be 0.
    Font::ClearCache();
    LogCapture log;
    const FontDesc desc{"Quillory No Such Family", "Bold", {}};
    const auto first = Font::Get(desc);
    const auto second = Font::Get(desc);
    EXPECT_EQ(first, second) << "the same description is loaded once";
    EXPECT_EQ(log.Count("Quillory No Such Family"), 1u);
    ASSERT_EQ(first->MissingFamilies().size(), 1u);
    EXPECT_FALSE(first->Files().empty());
    EXPECT_TRUE(first->HasCharacter(U'A'));
    EXPECT_GT(first->Render(U'A', 20, FontStyle::Normal).width, 0);
}

TEST(FontLoading, AMissingFallbackIsSkippedWithOneLogLine) {
    LogCapture log;
    const auto font = Font::Load({"DejaVu Sans", "Regular", {"Quillory Missing Fallback", "MotoyaLMaru"}});
    EXPECT_EQ(log.Count("Quillory Missing Fallback"), 1u);
    EXPECT_EQ(log.Lines().size(), 1u);
    // DejaVu Sans and MotoyaLMaru give one file each, and the missing family leaves no gap between
    // them.
    EXPECT_EQ(font->Files().size(), 2u);
    EXPECT_TRUE(font->HasCharacter(U'あ')) << "the fallback after the missing one is still asked";
}

TEST(FontLoading, AFileThatIsNotAFontFallsBackWithOneLogLine) {
    testing_support::TempDir dir;
    const auto file = dir.Path() / "broken.ttf";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadFile opens it.
    std::ofstream(file) << "this is not a font";
    LogCapture log;
    const auto font = Font::LoadFile(file);
    EXPECT_EQ(log.Count("broken.ttf"), 1u);
    // Counted before absent.ttf is loaded below, since any line logged by that load would add to
    // the total.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(font->HasCharacter(U'A'));
    const auto missingFile = Font::LoadFile(dir.Path() / "absent.ttf");
    EXPECT_TRUE(missingFile->HasCharacter(U'A'));
}

TEST(FontMetrics, AreConsistentAndScaleWithSize) {
    const auto font = Font::Get({"DejaVu Sans", "Regular", {}});
    const auto small = font->Metrics(16);
    const auto large = font->Metrics(32);
    EXPECT_GT(small.ascent, 0.0f);
    // Descent is a positive distance below the baseline, so ascent plus descent is the full
    // height, and a line at least that high keeps neighbouring lines from overlapping.
    EXPECT_GT(small.descent, 0.0f);
    EXPECT_GE(small.lineHeight, small.ascent + small.descent);
    // Rounding at each size can keep the larger value from being exactly double, so a difference
    // of 2 is allowed.
    EXPECT_NEAR(large.lineHeight, 2.0f * small.lineHeight, 2.0f);
    EXPECT_NEAR(font->Advance(U'M', 32, FontStyle::Normal), 2.0f * font->Advance(U'M', 16, FontStyle::Normal),
                2.0f);
    // Synthesised bold is wider; a size past the limit is clamped instead of asking for a huge bitmap.
    EXPECT_GT(font->Advance(U'M', 32, FontStyle::Bold), font->Advance(U'M', 32, FontStyle::Normal));
    EXPECT_EQ(font->Advance(U'M', 100000, FontStyle::Normal),
              font->Advance(U'M', Font::kMaxSize, FontStyle::Normal));
}

TEST(FontKerning, PairsTheFaceKernsMoveCloser) {
    // DejaVu Sans carries a kerning table with the classic "AV" pair.
    const auto font = Font::Get({"DejaVu Sans", "Regular", {"MotoyaLMaru"}});
    EXPECT_LT(font->Kerning(U'A', U'V', 40), 0.0f);
    EXPECT_EQ(font->Kerning(U'A', U'あ', 40), 0.0f) << "no kerning across faces";
}

struct Utf8Case {
    const char* name;
    // A std::string keeps its length, which the row with a zero byte inside needs.
    std::string bytes;
    std::u32string expected;
};

// A sequence that breaks off gives one replacement, and the byte that broke it is read anew, so
// the z after E3 81 survives. C0 can never start a valid sequence, so C0 AF gives two
// replacements. The overlong three bytes, the surrogate and the value past U+10FFFF give one for
// the whole sequence.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    const std::vector<Utf8Case> cases = {
        {"plain", "Go", U"Go"},
        {"two three four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", U"é\u3042\U0001F600"},
        {"lone continuation", "a\x80z", U"a\uFFFDz"},
        {"truncated at the end", "a\xE3\x81", U"a\uFFFD"},
        {"truncated before ascii", "\xE3\x81z", U"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"past the last code point", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"invalid lead", "\xFF\xFEok", U"\uFFFD\uFFFDok"},
        {"embedded zero", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
    }
}

TEST(FontMissingGlyphs, ShowTheReplacementGlyph) {
    const auto font = Font::Get({"Comfortaa", "Bold", {"DejaVu Sans"}});
    EXPECT_FALSE(font->HasCharacter(0x10FFFD)) << "a private-use character no face has";
    const auto box = font->Render(0x10FFFD, 24, FontStyle::Normal);
    const auto replacement = font->Render(engine::kReplacementCharacter, 24, FontStyle::Normal);
    EXPECT_TRUE(box.missing);
    EXPECT_GT(box.width, 0) << "something visible stands in for it";
    // Equal pixels show that a character no face has is drawn like kReplacementCharacter, while
    // the missing flag still lets the caller tell the two apart from a real glyph.
    EXPECT_EQ(box.pixels, replacement.pixels);
}

} // namespace
