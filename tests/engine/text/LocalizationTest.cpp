/*
 * Loads term tables from JSON, switches languages and looks terms up, checking the results and
 * what is logged. Localization is used through static calls, so its table and current language are
 * shared by the whole process and outlast a test; tests that need a known state load a table
 * first. Loading also chooses the current language from the device locale, so a
 * SystemLocale::ScopedOverride must be in place before the load. The fixture and the
 * start-language test use the inline kTable, and the last test uses the shipped table.
 */
#include "engine/text/Localization.h"

#include "engine/core/Log.h"
#include "engine/text/SystemLocale.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::Localization;
using engine::LogCapture;
using engine::SystemLocale;

constexpr const char* kTable = R"({
  "languages": [
    {"name": "English", "code": "en-US", "region": "United States"},
    {"name": "German", "code": "de-DE", "region": "Germany"},
    {"name": "ChineseTraditional", "code": "zh-Hant-TW", "region": "Taiwan"}
  ],
  "terms": {
    "HELLO": {"English": "Hello", "German": "Hallo", "ChineseTraditional": "\u4F60\u597D"},
    "ONLY ENGLISH": {"English": "Only"},
    "EMPTY GERMAN": {"English": "Fallback", "German": ""},
    "NO ENGLISH": {"German": "Nur Deutsch"}
  }
})";

class LocalizationTable : public testing::Test {
protected:
    // The override covers just the load, which picks the start language; the tests then set the
    // language they need. Clearing the log keeps whatever the load reported out of their counts.
    // If the ASSERT fails here, gtest skips the test body.
    void SetUp() override {
        SystemLocale::ScopedOverride device("en_US.UTF-8");
        ASSERT_TRUE(Localization::LoadText(kTable, "test table"));
        log.Clear();
    }
    LogCapture log;
};

// An empty translation counts as missing, so EMPTY GERMAN takes the English text. The three
// warnings belong to ONLY ENGLISH, EMPTY GERMAN and NOT A TERM; HELLO has German text and adds
// none.
TEST_F(LocalizationTable, MissingTermsFallBackToEnglishThenToTheTerm) {
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(Localization::GetTranslation("HELLO"), "Hallo");
    EXPECT_EQ(Localization::GetTranslation("ONLY ENGLISH"), "Only");
    EXPECT_EQ(Localization::GetTranslation("EMPTY GERMAN"), "Fallback");
    EXPECT_EQ(Localization::GetTranslation("NOT A TERM"), "NOT A TERM");
    EXPECT_EQ(log.Count("Localization:"), 3u);

    // Asking again does not warn again.
    EXPECT_EQ(Localization::GetTranslation("ONLY ENGLISH"), "Only");
    EXPECT_EQ(Localization::GetTranslation("NOT A TERM"), "NOT A TERM");
    EXPECT_EQ(log.Count("Localization:"), 3u);
    EXPECT_EQ(log.Count("\"ONLY ENGLISH\""), 1u);

    ASSERT_TRUE(Localization::SetCurrentLanguage("English"));
    EXPECT_EQ(Localization::GetTranslation("HELLO"), "Hello");
    // The fallback goes to English and no further: this term has a German text, but with English
    // current the lookup returns the term itself.
    EXPECT_EQ(Localization::GetTranslation("NO ENGLISH"), "NO ENGLISH");
}

// In zh-Hant-TW the script sits between language and region, so taking the second part as the
// region would give Hant instead of TW.
TEST_F(LocalizationTable, LanguageCodesAndRegionsOfTheCurrentLanguage) {
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(Localization::CurrentLanguage(), "German");
    EXPECT_EQ(Localization::CurrentLanguageCode(), "de");
    EXPECT_EQ(Localization::CurrentRegionCode(), "DE");
    EXPECT_EQ(Localization::CurrentCultureCode(), "de-DE");
    EXPECT_EQ(Localization::CurrentRegionName(), "Germany");

    ASSERT_TRUE(Localization::SetCurrentLanguage("ChineseTraditional"));
    EXPECT_EQ(Localization::CurrentLanguageCode(), "zh");
    EXPECT_EQ(Localization::CurrentRegionCode(), "TW");
    EXPECT_EQ(Localization::GetTranslation("HELLO"), "\u4F60\u597D");
}

// Names match by exact case, so "german" is refused just like a name the table lacks.
TEST_F(LocalizationTable, UnknownLanguageIsRefusedAndNothingChanges) {
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
    EXPECT_FALSE(Localization::SetCurrentLanguage("german"));
    EXPECT_EQ(Localization::CurrentLanguage(), "German");
    EXPECT_TRUE(log.Contains("Klingon"));
}

// The listener runs once the new language is in effect, since its own lookup already gives Hallo.
// Setting German again or asking for Klingon adds no call, because the current language stays the
// same.
TEST_F(LocalizationTable, ListenersHearLanguageChangesAndLoads) {
    int calls = 0;
    std::string seen;
    int id = Localization::AddChangeListener([&] {
        ++calls;
        seen = Localization::GetTranslation("HELLO");
    });
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "Hallo");
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
    EXPECT_EQ(calls, 1);
    {
        // The reload chooses the start language anew, so en_US takes the language from German back
        // to English, and the listener hears one more call.
        SystemLocale::ScopedOverride device("en_US.UTF-8");
        Localization::LoadText(kTable, "test table");
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "Hello");
    // The lambda holds references to calls and seen, so it must be removed before they go out of
    // scope; a later language change would otherwise write to dead variables.
    Localization::RemoveChangeListener(id);
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(calls, 2);
}

// The region need not match, so de_CH finds the de-DE entry. Chinese also depends on the script:
// zh_TW means traditional, which the table has, while zh_CN means simplified, which it lacks, so
// English is used.
TEST(Localization, StartLanguageIsTheDeviceLanguageWhenTheTableHasIt) {
    struct Case {
        const char* lang;
        const char* start;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "German"}, Case{"de_CH.UTF-8", "German"},
                          Case{"zh_TW.UTF-8", "ChineseTraditional"}, Case{"zh_CN.UTF-8", "English"},
                          Case{"fr_FR.UTF-8", "English"}, Case{"C", "English"}, Case{"", "English"}}) {
        SystemLocale::ScopedOverride device(c.lang);
        // Each load chooses afresh, whatever language the row before left current.
        Localization::LoadText(kTable, "test table");
        EXPECT_EQ(Localization::CurrentLanguage(), c.start) << "LANG=" << c.lang;
    }
}

// Chinese is named by its script, and a written script wins over the region: zh-Hans-HK is
// simplified although zh_HK is traditional. Without a script, TW, HK and MO give traditional, and
// bare zh gives simplified. Hyphen and underscore both separate the parts. C and POSIX count as
// English, but an empty locale is Unknown.
TEST(Localization, SystemLanguageNamesTheDeviceLanguage) {
    struct Case {
        const char* locale;
        const char* language;
    };
    for (const Case& c : {
             Case{"en_US.UTF-8", "English"},
             Case{"en_GB", "English"},
             Case{"de_AT.UTF-8", "German"},
             Case{"zh_TW.UTF-8", "ChineseTraditional"},
             Case{"zh_HK.UTF-8", "ChineseTraditional"},
             Case{"zh_MO", "ChineseTraditional"},
             Case{"zh-Hant", "ChineseTraditional"},
             Case{"zh-Hans-HK", "ChineseSimplified"},
             Case{"zh_CN.UTF-8", "ChineseSimplified"},
             Case{"zh_SG", "ChineseSimplified"},
             Case{"zh", "ChineseSimplified"},
             Case{"pt_BR.UTF-8", "Portuguese"},
             Case{"nb_NO.UTF-8", "Norwegian"},
             Case{"sr_RS@latin", "SerboCroatian"},
             Case{"C", "English"},
             Case{"C.UTF-8", "English"},
             Case{"POSIX", "English"},
             Case{"", "Unknown"},
             Case{"xx_YY.UTF-8", "Unknown"},
         }) {
        EXPECT_EQ(Localization::LanguageFromLocale(c.locale), c.language) << c.locale;
    }
}

// An empty variable counts as unset, so in the second block the empty LC_ALL lets LC_MESSAGES
// decide.
TEST(Localization, SystemLanguageReadsLcAllThenLcMessagesThenLang) {
    {
        // The braces end one override before the next begins, so the settings of one block do not
        // reach another.
        SystemLocale::ScopedOverride device(
            {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}});
        EXPECT_EQ(Localization::SystemLanguage(), "French");
    }
    {
        SystemLocale::ScopedOverride device({{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}});
        EXPECT_EQ(Localization::SystemLanguage(), "German");
    }
    {
        // Numbers in German do not make the device's language German.
        SystemLocale::ScopedOverride device({{"LC_NUMERIC", "de_DE"}, {"LANG", "es_ES"}});
        EXPECT_EQ(Localization::SystemLanguage(), "Spanish");
    }
}

// The inputs run from text that is no JSON to valid JSON of the wrong shape: an array at the top,
// or "languages" or "terms" missing or of the wrong type.
TEST(Localization, DamagedTablesGiveAClearErrorAndAnEmptyTable) {
    SystemLocale::ScopedOverride device("en_US.UTF-8");
    for (const char* bad : {
             "",
             "not json",
             "{\"languages\": [",
             "[]",
             "{\"terms\": {}}",
             "{\"languages\": 5, \"terms\": {}}",
             "{\"languages\": [{\"name\": \"English\", \"code\": \"en-US\"}]}",
         }) {
        // A new capture for each input keeps the message of one from satisfying the check of the
        // next.
        LogCapture log;
        EXPECT_FALSE(Localization::LoadText(bad, "damaged table")) << bad;
        EXPECT_TRUE(log.Contains("damaged table")) << bad;
        EXPECT_EQ(log.Lines().front().level, engine::Log::Level::Error);
        // HELLO is a term of kTable, so getting the bare term back means no entry of an earlier
        // table survived the failed load.
        EXPECT_EQ(Localization::GetTranslation("HELLO"), "HELLO");
        EXPECT_EQ(Localization::CurrentLanguage(), "English");
    }
}

// False here means that something was damaged, not that nothing was loaded. The four reports are
// for the language without a name, the second German, BROKEN, which is not an object, and the
// number given as HALF's German text.
TEST(Localization, DamagedEntriesAreSkippedAndTheRestKept) {
    SystemLocale::ScopedOverride device("de_DE.UTF-8");
    LogCapture log;
    EXPECT_FALSE(Localization::LoadText(R"({
      "languages": [
        {"name": "English", "code": "en-US"},
        {"code": "xx"},
        {"name": "German", "code": "de-DE"},
        {"name": "German", "code": "de-AT"}
      ],
      "terms": {
        "HELLO": {"English": "Hello", "German": "Hallo"},
        "BROKEN": "not an object",
        "HALF": {"English": "Half", "German": 5}
      }
    })",
                                        "partial table"));
    EXPECT_EQ(log.Count("partial table"), 4u);
    EXPECT_EQ(Localization::Languages().size(), 2u);
    // Of two entries with the same name the first is kept, so the code is de-DE and not de-AT.
    EXPECT_EQ(Localization::CurrentCultureCode(), "de-DE");
    EXPECT_EQ(Localization::GetTranslation("HELLO"), "Hallo");
    // The bad German value is dropped alone; the English text of the same term stays and serves as
    // the fallback.
    EXPECT_EQ(Localization::GetTranslation("HALF"), "Half");
    EXPECT_EQ(Localization::GetTranslation("BROKEN"), "BROKEN");
}

// The temporary folder is new, so absent.json cannot be in it. The failed load leaves no
// languages, and lookups give back the term.
TEST(Localization, MissingTableFileIsAnErrorNamingIt) {
    testing_support::TempDir dir;
    LogCapture log;
    EXPECT_FALSE(Localization::LoadFile(dir.Path() / "absent.json"));
    EXPECT_TRUE(log.Contains("absent.json"));
    EXPECT_TRUE(Localization::Languages().empty());
    EXPECT_EQ(Localization::GetTranslation("SHORT DAYS"), "SHORT DAYS");
}

// The terms the formatting helpers use, in the languages the game ships with.
TEST(Localization, ShippedTableHoldsTheHelperTermsInEveryLanguage) {
    SystemLocale::ScopedOverride device("en_US.UTF-8");
    LogCapture log;
    ASSERT_TRUE(Localization::Load());
    for (const char* required : {"English", "German", "French", "Spanish"}) {
        EXPECT_TRUE(Localization::HasLanguage(required)) << required;
    }
    const std::vector<const char*> terms = {"SHORT METERS",      "SHORT DAYS",        "SHORT HOURS",
                                            "SHORT MINUTES",     "SHORT SECONDS",     "ordinalIndicator1",
                                            "ordinalIndicator2", "ordinalIndicator3", "ordinalIndicatorMore"};
    for (const Localization::Language& language : Localization::Languages()) {
        ASSERT_TRUE(Localization::SetCurrentLanguage(language.name));
        for (const char* term : terms) {
            // A failed lookup returns the term itself, so any other text means a translation was
            // found, be it the language's own or the English one.
            EXPECT_NE(Localization::GetTranslation(term), term) << language.name << " " << term;
        }
    }
    // A text borrowed from English passes the loop above but logs a warning, so it is this check
    // that makes each language hold its own.
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_TRUE(Localization::SetCurrentLanguage("English"));
    std::vector<std::string> english;
    for (const char* term : terms) {
        english.push_back(Localization::GetTranslation(term));
    }
    // The order follows terms, which is why "m" comes twice: for SHORT METERS and for SHORT
    // MINUTES.
    EXPECT_EQ(english, (std::vector<std::string>{"m", "d", "h", "m", "s", "st", "nd", "rd", "th"}));
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(Localization::GetTranslation("ordinalIndicator1"), ".");
    EXPECT_EQ(Localization::GetTranslation("ordinalIndicatorMore"), ".");
}

} // namespace
