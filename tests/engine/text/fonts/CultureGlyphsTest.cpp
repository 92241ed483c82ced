// Every character the culture table gives a language (separators, month and day names, AM/PM,
// the literals of its date patterns) is drawn by that language's interface font or its fallbacks:
// ICU's no-break spaces included, so no date or number shows a missing glyph.
#include "engine/text/Culture.h"
#include "engine/text/Localization.h"
#include "engine/text/fonts/Font.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/text/fonts/Utf8.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace engine;

TEST(CultureGlyphs, TheFontsDrawEveryCharacterOfEachLanguagesCulture) {
    // No table is loaded here, so one must already be in place; without this check an empty list
    // would pass with nothing tested.
    ASSERT_FALSE(Localization::Languages().empty());
    for (const Localization::Language& language : Localization::Languages()) {
        SCOPED_TRACE(language.name);
        // The culture is found by the language's code and the font by its name, so a table entry
        // needs both to be right.
        const Culture* culture = Culture::Find(language.code);
        ASSERT_NE(culture, nullptr) << language.code;
        const FontSettings& settings = FontSettings::Shared();
        // The size plays no part in this test, since just choice.font is used afterwards.
        const auto choice = settings.ForLanguage(language.name, settings.DefaultFont(), 100);
        std::shared_ptr<Font> font = Font::Get(choice.font);
        ASSERT_NE(font, nullptr);
        const DateTimeFormatInfo& d = culture->dateTimeFormat;
        // The patterns go in whole, so their format letters must be in the font as well as their
        // literals.
        std::vector<std::string> texts = {culture->numberDecimalSeparator,
                                          culture->numberGroupSeparator,
                                          d.dateSeparator,
                                          d.timeSeparator,
                                          d.amDesignator,
                                          d.pmDesignator,
                                          d.shortDatePattern,
                                          d.longDatePattern,
                                          d.shortTimePattern,
                                          d.longTimePattern,
                                          d.monthDayPattern,
                                          d.yearMonthPattern};
        texts.insert(texts.end(), d.monthNames.begin(), d.monthNames.end());
        // Languages such as Russian change a month's ending beside a day number, so these names
        // can hold letters that the plain ones lack.
        texts.insert(texts.end(), d.monthGenitiveNames.begin(), d.monthGenitiveNames.end());
        texts.insert(texts.end(), d.abbreviatedMonthNames.begin(), d.abbreviatedMonthNames.end());
        texts.insert(texts.end(), d.dayNames.begin(), d.dayNames.end());
        texts.insert(texts.end(), d.abbreviatedDayNames.begin(), d.abbreviatedDayNames.end());
        for (const std::string& text : texts) {
            for (char32_t c : DecodeUtf8(text)) {
                // This skips U+0020 alone; the no-break spaces U+00A0 and U+202F go on to the font
                // check.
                if (c == U' ') {
                    continue;
                }
                // EXPECT carries on after a failure, so one run lists every missing character with
                // the text it came from.
                EXPECT_TRUE(font->HasCharacter(c))
                    << "U+" << std::hex << static_cast<uint32_t>(c) << " in \"" << text << "\"";
            }
        }
    }
}

} // namespace
