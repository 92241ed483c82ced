/*
 * Checks how locale strings from the environment turn into the culture that number formatting
 * uses. One scoped override replaces the environment's locale variables and another replaces the
 * culture itself; while both are active, the culture override wins. Culture::Current reflects
 * whichever applies at the moment of the call, so the tests open a scope, ask, and let the scope
 * end.
 */
#include "engine/text/Culture.h"

#include "engine/text/Format.h"
#include "engine/text/SystemLocale.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using engine::Culture;
using engine::SystemLocale;

TEST(Culture, CurrentFollowsTheDeviceNumberLocale) {
    struct Case {
        const char* lang;
        const char* culture; // "" for the invariant culture
    };
    // A language and region with a culture of its own gives that culture, an unlisted region falls
    // back to the language's main one, and an unknown language gives the invariant culture.
    // Chinese also goes by script: "zh-Hant" leads to zh-TW without naming a region.
    for (const Case& c : {
             Case{"en_US.UTF-8", "en-US"},
             Case{"de_DE.UTF-8", "de-DE"},
             Case{"de_AT.UTF-8", "de-AT"},
             Case{"de_LU.UTF-8", "de-DE"}, // unknown region: the language's main culture
             Case{"fr_FR@euro", "fr-FR"},
             Case{"pt_PT.UTF-8", "pt-PT"},
             Case{"pt", "pt-BR"},
             Case{"zh_TW.UTF-8", "zh-TW"},
             Case{"zh-Hant", "zh-TW"},
             Case{"zh_SG.UTF-8", "zh-CN"},
             Case{"ja_JP.UTF-8", "ja-JP"},
             Case{"C", ""},
             Case{"C.UTF-8", ""},
             Case{"POSIX", ""},
             Case{"", ""},
             Case{"fi_FI.UTF-8", ""}, // a language the game has no numbers for
             Case{"??", ""},
         }) {
        SystemLocale::ScopedOverride device(c.lang);
        EXPECT_EQ(Culture::Current().name, c.culture) << "LANG=" << c.lang;
    }
}

TEST(Culture, NumberLocaleVariablesTakePrecedenceInTheCLibraryOrder) {
    {
        // Three different languages, so the resulting name tells which variable won.
        SystemLocale::ScopedOverride device(
            {{"LC_ALL", "de_DE.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}, {"LANG", "en_US"}});
        EXPECT_EQ(Culture::Current().name, "de-DE");
    }
    {
        SystemLocale::ScopedOverride device({{"LC_NUMERIC", "fr_FR.UTF-8"}, {"LANG", "en_US"}});
        EXPECT_EQ(Culture::Current().name, "fr-FR");
    }
    {
        // The language of messages says nothing about numbers.
        SystemLocale::ScopedOverride device({{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_US"}});
        EXPECT_EQ(Culture::Current().name, "en-US");
    }
}

TEST(Culture, EveryKnownCultureHasUsableSeparators) {
    for (const Culture& culture : Culture::Known()) {
        SCOPED_TRACE(culture.name);
        // Compares addresses, not contents: Find has to return the entry in the table itself. Two
        // entries with the same name would fail here.
        EXPECT_EQ(Culture::Find(culture.name), &culture);
        EXPECT_FALSE(culture.numberDecimalSeparator.empty());
        // The group separator may be empty, but if it equalled the decimal separator, a number
        // such as 1.234 would have two readings.
        EXPECT_NE(culture.numberDecimalSeparator, culture.numberGroupSeparator);
        // Asserted, because the next line reads the first element.
        ASSERT_FALSE(culture.numberGroupSizes.empty());
        EXPECT_GT(culture.numberGroupSizes[0], 0);
    }
}

TEST(Culture, ScopedOverridesNestAndRestore) {
    SystemLocale::ScopedOverride device("en_US.UTF-8");
    {
        Culture::ScopedOverride outer("de-DE");
        EXPECT_EQ(Culture::Current().name, "de-DE");
        {
            Culture custom = Culture::Invariant();
            custom.name = "test";
            custom.numberGroupSeparator = "_";
            Culture::ScopedOverride inner(custom);
            EXPECT_EQ(engine::FormatNumber(1234567, "#,0"), "1_234_567");
        }
        EXPECT_EQ(Culture::Current().name, "de-DE");
        // An unknown name still takes effect: it gives the invariant culture and doesn't fall
        // through to the German override around it.
        Culture::ScopedOverride unknown("xx-YY");
        EXPECT_EQ(Culture::Current().name, "");
    }
    EXPECT_EQ(Culture::Current().name, "en-US");
}

TEST(SystemLocale, ParsesPosixAndTagForms) {
    struct Case {
        const char* locale;
        const char* language;
        const char* script;
        const char* region;
    };
    for (const Case& c : {
             Case{"zh_TW.UTF-8", "zh", "", "TW"},
             Case{"zh-Hant-TW", "zh", "Hant", "TW"},
             Case{"sr_RS@latin", "sr", "", "RS"},
             Case{"EN_us", "en", "", "US"},
             Case{"es-419", "es", "", "419"},
             Case{"de", "de", "", ""},
             Case{"C.UTF-8", "", "", ""},
             Case{"1234", "", "", ""},
         }) {
        // Case is normalized, so "EN_us" gives "en" and "US". A modifier such as "@latin" is
        // dropped and not read as a script, and text without a language leaves all three parts
        // empty.
        SystemLocale::Parts parts = SystemLocale::Parse(c.locale);
        EXPECT_EQ(parts.language, c.language) << c.locale;
        EXPECT_EQ(parts.script, c.script) << c.locale;
        EXPECT_EQ(parts.region, c.region) << c.locale;
    }
}

} // namespace
