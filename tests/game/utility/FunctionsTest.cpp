/*
 * Pins down the text made for numbers, distances, time spans and ranks, the error of two sine
 * approximations, and what is sent when a link is opened or a picture is shared. Formatting
 * depends on two separate global settings: the culture decides how digits are grouped, and the
 * language decides units and suffixes. Recorders stand in for the browser and the share sheet
 * while they are alive. The hosts in the links come from config/links.json under the assets
 * directory, so the tests can take that file away by pointing the directory elsewhere.
 */
#include "game/utility/Functions.h"

#include "engine/core/Image.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/platform/LinkRecorder.h"
#include "engine/platform/ShareRecorder.h"
#include "engine/text/Culture.h"
#include "engine/text/Localization.h"
#include "engine/text/SystemLocale.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::TimeSpan;
using quillory::Functions;

constexpr float kPi = 3.14159265f;

// The shipped terms table in English and numbers in en-US, whatever the machine says.
class FunctionsTest : public testing::Test {
protected:
    // The terms must be loaded before a language is chosen. Running this before each test also
    // brings English back after one that switched to German or Russian. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(engine::Localization::Load());
        ASSERT_TRUE(engine::Localization::SetCurrentLanguage("English"));
    }

    // Members are constructed before SetUp runs, so the device locale and the culture are already
    // pinned when the terms are loaded.
    engine::SystemLocale::ScopedOverride device{"en_US.UTF-8"};
    engine::Culture::ScopedOverride culture{"en-US"};
    engine::LogCapture log;
};

TEST_F(FunctionsTest, NumbersAreGroupedInTheCurrentCulture) {
    struct Case {
        const char* culture;
        int value;
        std::string expected;
    };
    // The French groups are separated by U+202F, a narrow no-break space, which looks like an
    // ordinary space in a failure message.
    for (const Case& c : {Case{"en-US", 1234567, "1,234,567"}, Case{"de-DE", 1234567, "1.234.567"},
                          Case{"fr-FR", 1234567, "1\u202F234\u202F567"}, Case{"en-US", 0, "0"},
                          Case{"en-US", 999, "999"}, Case{"en-US", -1500, "-1,500"}}) {
        // The override lives for one pass of the loop, so each culture is released before the next
        // is pinned.
        engine::Culture::ScopedOverride pinned(c.culture);
        // Despite its name, GetCurrencyFormat adds no currency sign: both functions must give the
        // same text.
        EXPECT_EQ(Functions::GetCurrencyFormat(c.value), c.expected) << c.culture << " " << c.value;
        EXPECT_EQ(Functions::GetNumberFormat(c.value), c.expected) << c.culture << " " << c.value;
    }
}

TEST_F(FunctionsTest, MetersUseTheGroupedNumberAndTheTranslatedUnit) {
    EXPECT_EQ(Functions::GetMetersFormat(1234), "1,234 m");
    engine::Culture::ScopedOverride german("de-DE");
    // Culture and language are set apart on purpose: the dot comes from the German culture and the
    // unit from the Russian terms. That unit is the Cyrillic letter U+043C, not a Latin m.
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("Russian"));
    EXPECT_EQ(Functions::GetMetersFormat(1234), "1.234 \u043C");
}

TEST_F(FunctionsTest, TimeShowsTheTwoLargestUnitsFromTheFirstNonZeroOne) {
    struct Case {
        TimeSpan span;
        std::string expected;
    };
    for (const Case& c : {
             // With three arguments TimeSpan takes hours, minutes and seconds; with four, days
             // come first. So (1, 5, 0) is 1h 5m and (1, 5, 30, 0) is 1d 5h. Smaller units are cut
             // off, not rounded: 59.9 s gives 59s. Minus 90 s is -1 minute and -30 seconds, and
             // only the -30s is shown.
             Case{TimeSpan(), "0s"},
             Case{TimeSpan(0, 0, 59), "59s"},
             Case{TimeSpan(0, 1, 1), "1m 1s"},
             Case{TimeSpan(0, 1, 0), "1m 0s"},
             Case{TimeSpan(1, 5, 0), "1h 5m"},
             Case{TimeSpan(1, 5, 30, 0), "1d 5h"},
             Case{TimeSpan(2, 0, 0, 59), "2d 0h"},
             Case{TimeSpan::FromSeconds(59.9), "59s"},
             // Zero or less shows the seconds component alone.
             Case{TimeSpan(0, 0, -5), "-5s"},
             Case{TimeSpan(0, -1, -30), "-30s"},
             Case{-TimeSpan(1, 5, 30, 0), "0s"},
         }) {
        EXPECT_EQ(Functions::GetTimeFormat(c.span), c.expected) << c.span.Ticks();
    }
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("German"));
    // The unit texts come from the terms and can differ in length between languages: German has T
    // for days and min for minutes, but h for hours as in English.
    EXPECT_EQ(Functions::GetTimeFormat(TimeSpan(1, 5, 30, 0)), "1T 5h");
    EXPECT_EQ(Functions::GetTimeFormat(TimeSpan(0, 5, 30, 0)), "5h 30min");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FunctionsTest, OrdinalSuffixFollowsTheLastDigitButTheTeensTakeTh) {
    struct Case {
        int rank;
        const char* english;
    };
    // The last two digits outweigh the last one: 111 and 212 end in 11 and 12 and take th, while
    // 101 ends in 01 and takes st. The sign does not count, so -2 is treated as 2 and -13 as 13.
    for (const Case& c :
         {Case{1, "st"}, Case{2, "nd"}, Case{3, "rd"}, Case{4, "th"}, Case{11, "th"}, Case{12, "th"},
          Case{13, "th"}, Case{20, "th"}, Case{21, "st"}, Case{101, "st"}, Case{111, "th"}, Case{212, "th"},
          Case{0, "th"}, Case{110, "th"}, Case{-2, "nd"}, Case{-13, "th"}}) {
        EXPECT_EQ(Functions::GetOrdinalIdicatorLocalizedString(c.rank), c.english) << c.rank;
    }
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("German"));
    // German uses the same dot for every rank tested, so the English digit rule must not leak into
    // it.
    EXPECT_EQ(Functions::GetOrdinalIdicatorLocalizedString(1), ".");
    EXPECT_EQ(Functions::GetOrdinalIdicatorLocalizedString(20), ".");
}

TEST_F(FunctionsTest, SinLowPTakesTurnsAndWrapsOnce) {
    struct Case {
        float turns;
        float expected;
    };
    // The values follow the parabola 4x(1 - |x|) with x in half turns. For 0.125 turns x is 0.25,
    // which gives 0.75 where the true sine is 0.707. For 1.75 turns one wrap leaves x at 1.5, and
    // 4 * 1.5 * -0.5 is -3, so callers must stay within one wrap of the base range.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, 1.0f}, Case{0.75f, -1.0f}, Case{-0.25f, -1.0f},
                          Case{0.5f, 0.0f}, Case{-0.5f, 0.0f}, Case{1.0f, 0.0f}, Case{0.125f, 0.75f},
                          // One wrap only: 1.75 turns lands on 0.75 turns' angle plus a full turn too many.
                          Case{1.75f, -3.0f}}) {
        EXPECT_NEAR(Functions::SinLowP(c.turns), c.expected, 1e-5f) << c.turns;
    }
    // A step of 1/256 is exact in a float, so the loop lands on both ends of the range. The bound
    // is just above the largest gap between the parabola and the sine, about 0.056.
    for (float turns = -0.5f; turns <= 0.5f; turns += 1.0f / 256) {
        EXPECT_NEAR(Functions::SinLowP(turns), std::sin(turns * 2 * kPi), 0.057f) << turns;
    }
}

TEST_F(FunctionsTest, SinHighPIsCloseToTheSineOfRadians) {
    EXPECT_NEAR(Functions::SinHighP(kPi / 2), 1.0f, 1e-5f);
    EXPECT_NEAR(Functions::SinHighP(-kPi / 2), -1.0f, 1e-5f);
    // This angle lies beyond pi, so it checks that the input is wrapped. Unlike SinLowP, this
    // function takes radians.
    EXPECT_NEAR(Functions::SinHighP(1.5f * kPi), -1.0f, 1e-5f);
    EXPECT_EQ(Functions::SinHighP(0.0f), 0.0f);
    float worst = 0.0f;
    for (float x = -kPi; x <= kPi; x += kPi / 512) {
        worst = std::max(worst, std::fabs(Functions::SinHighP(x) - std::sin(x)));
    }
    // The limit is about fifty times tighter than the one for SinLowP, which is what the extra
    // work has to earn.
    EXPECT_LT(worst, 0.0011f);
}

TEST_F(FunctionsTest, PrivacyPageAndPostOpenConfiguredLinks) {
    // The recorder has to exist before the calls, and it keeps the links in the order they were
    // opened.
    engine::LinkRecorder opener;
    EXPECT_TRUE(Functions::ShowToS());
    EXPECT_TRUE(Functions::ShareToTwitter("I scored 1,234 & won #1 \u00FCber \"fast\"?"));
    EXPECT_EQ(Functions::TWEET_LANGUAGE, "en");
    ASSERT_EQ(opener.Links().size(), 2u);
    EXPECT_EQ(opener.Links()[0], "https://www.quillory.example/privacy.htm");
    // Escaping works on UTF-8 bytes, so the one letter U+00FC becomes %C3%BC. The & and # must be
    // escaped, or they would end the text parameter or start a fragment. A space becomes %20, not
    // a plus sign.
    EXPECT_EQ(opener.Links()[1],
              Functions::TWITTER_ADDRESS() +
                  "?text=I%20scored%201%2C234%20%26%20won%20%231%20%C3%BCber%20%22fast%22%3F"
                  "&lang=en");
    EXPECT_EQ(Functions::TWITTER_ADDRESS(), "https://social.quillory.example/intent/post");
}

TEST_F(FunctionsTest, SharePhotoSharesTheRoundPictureWithTheStoreLink) {
    engine::ShareRecorder sheet;
    engine::Image picture(4, 2);
    // A single red pixel in a corner makes the picture lopsided, so a flipped or shifted copy
    // would not compare equal.
    picture.SetPixel(3, 1, {255, 0, 0, 255});
    EXPECT_TRUE(Functions::SharePhoto(picture));
    ASSERT_EQ(sheet.Requests().size(), 1u);
    const engine::ShareRequest& request = sheet.Requests()[0];
    // The name has no extension here; the file written without a recorder is called
    // tempScreenshot.png.
    EXPECT_EQ(request.fileName, "tempScreenshot");
    EXPECT_EQ(request.subject, "Quillory");
    EXPECT_EQ(request.text, "I painted the world a better place with Quillory #quillory!");
    EXPECT_EQ(request.link, "https://store.quillory.example/store/apps/details?id=com.quillory.game");
    EXPECT_EQ(request.picture.Pixels(), picture.Pixels());
}

TEST_F(FunctionsTest, SharePhotoOnThisMachineWritesThePngAndLogsTheText) {
    testing_support::TempDir data;
    std::filesystem::path previous = engine::Paths::DataDir();
    engine::Paths::SetDataDir(data.Path());
    EXPECT_TRUE(Functions::SharePhoto(engine::Image(8, 8)));
    // The directory is restored before the checks, because a failed ASSERT_TRUE leaves the test at
    // once and would skip it.
    engine::Paths::SetDataDir(previous);

    std::filesystem::path file = data.Path() / "shared" / "tempScreenshot.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // The first byte of a PNG signature is not a letter, so the comparison starts at the second.
    // If the read failed, the zeroed buffer would not match.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_TRUE(log.Contains("I painted the world a better place with Quillory #quillory!"));
    EXPECT_TRUE(log.Contains("https://store.quillory.example/store/apps/details?id=com.quillory.game"));
}

TEST_F(FunctionsTest, MissingLinkSettingsMakeTheActionsDoNothing) {
    testing_support::TempDir assets;
    std::filesystem::path previous = engine::Paths::AssetsDir();
    // The new directory is empty, so the settings file is missing for the next four calls.
    engine::Paths::SetAssetsDir(assets.Path());
    engine::LinkRecorder opener;
    engine::ShareRecorder sheet;
    EXPECT_FALSE(Functions::ShowToS());
    EXPECT_FALSE(Functions::ShareToTwitter("hello"));
    EXPECT_FALSE(Functions::SharePhoto(engine::Image(2, 2)));
    EXPECT_EQ(Functions::TWITTER_ADDRESS(), "");

    std::filesystem::create_directories(assets.Path() / "config");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before ShowToS reads it.
    std::ofstream(assets.Path() / "config" / "links.json") << R"({"publisherHost": "", "storeHost": 5})";
    EXPECT_FALSE(Functions::ShowToS());
    engine::Paths::SetAssetsDir(previous);

    EXPECT_TRUE(opener.Links().empty());
    EXPECT_TRUE(sheet.Requests().empty());
    // Each of the four calls without a file logs one line, and ShowToS with the empty
    // publisherHost logs a fifth that names both the file and the key. The count also shows that a
    // failure is reported each time, not just once.
    EXPECT_EQ(log.Count("links.json"), 5u);
    EXPECT_EQ(log.Count("publisherHost"), 1u);
}

TEST(GarbageFreeString, ViewsTheBuilderWithoutCopying) {
    std::string builder = "1,234 m";
    std::string_view view = Functions::GarbageFreeString(builder);
    // Equal addresses prove that nothing was copied. The view therefore holds only while the
    // builder is alive and unchanged.
    EXPECT_EQ(view.data(), builder.data());
    EXPECT_EQ(view, "1,234 m");
    std::string empty;
    EXPECT_TRUE(Functions::GarbageFreeString(empty).empty());
}

} // namespace
