/*
 * Feeds argument lists to ParseCommandLine and checks the result, which holds either options or an
 * error text. The accepting tests first assert that options is present, printing the error if it
 * is not, and only then read fields through it. The rejecting ones expect options to be empty, and
 * an error that says something. Each call passes its own list without a program name, so the tests
 * share no state and can run in any order.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(CommandLine, ReadsEveryOption) {
    // A value may be the next argument or follow an equals sign, and this call uses both
    // spellings. Here the equals form carries a negative number.
    auto result = ParseCommandLine({"--headless", "--frames", "10", "--data-dir", "/tmp/q", "--seed=-7",
                                    "--scene", "Menu", "--profile", "AndroidConsole", "--input-script",
                                    "run.json", "--service-origin", "http://127.0.0.1:8080"});
    ASSERT_TRUE(result.options) << result.error;
    const CommandLine& cl = *result.options;
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 10);
    EXPECT_EQ(cl.dataDir, "/tmp/q");
    EXPECT_EQ(cl.seed, -7);
    EXPECT_EQ(cl.scene, "Menu");
    EXPECT_EQ(cl.profile, "AndroidConsole");
    EXPECT_EQ(cl.inputScript, "run.json");
    EXPECT_EQ(cl.serviceOrigin, "http://127.0.0.1:8080");
    EXPECT_FALSE(cl.showHelp);
}

TEST(CommandLine, AScreenshotNeedsAWindow) {
    auto windowed = ParseCommandLine({"--screenshot", "/tmp/shot.png", "--frames", "3"});
    ASSERT_TRUE(windowed.options) << windowed.error;
    EXPECT_EQ(windowed.options->screenshot, "/tmp/shot.png");
    auto wide = ParseCommandLine({"--window", "2520x1080", "--screenshot", "/tmp/shot.png"});
    ASSERT_TRUE(wide.options) << wide.error;
    EXPECT_EQ(wide.options->windowWidth, 2520);
    EXPECT_EQ(wide.options->windowHeight, 1080);
    // A headless run has no window to capture. The error must name --headless, so that the user
    // learns which option clashes with the screenshot.
    auto headless = ParseCommandLine({"--headless", "--screenshot=/tmp/shot.png"});
    EXPECT_FALSE(headless.options);
    EXPECT_NE(headless.error.find("--headless"), std::string::npos) << headless.error;
}

TEST(CommandLine, TheMenuWalkIsAKindOfBenchmark) {
    auto result = ParseCommandLine({"--benchmark", "--menus", "--data-dir", "/tmp/q"});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_TRUE(result.options->benchmark);
    EXPECT_TRUE(result.options->menus);
    EXPECT_FALSE(ParseCommandLine({"--benchmark"}).options->menus);
}

TEST(CommandLine, TheTeamMatchesAreAKindOfBenchmark) {
    auto result = ParseCommandLine({"--benchmark", "--team", "4", "--matches=3", "--pads", "script",
                                    "--match-seconds", "20", "--scene", "MP_05"});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_EQ(result.options->team, 4);
    EXPECT_EQ(result.options->matches, 3);
    EXPECT_EQ(result.options->pads, "script");
    // 20 has an exact float form, so comparing with plain equality is sound here.
    EXPECT_EQ(result.options->matchSeconds, 20.0f);
    // With only the team size given, the match count falls back to 1 and the pads to none. The
    // match length stays empty instead, so a caller can tell an unset length from a chosen one.
    auto defaults = ParseCommandLine({"--benchmark", "--team", "2"});
    ASSERT_TRUE(defaults.options) << defaults.error;
    EXPECT_EQ(defaults.options->matches, 1);
    EXPECT_EQ(defaults.options->pads, "none");
    EXPECT_FALSE(defaults.options->matchSeconds);
    EXPECT_FALSE(ParseCommandLine({"--benchmark"}).options->team);
}

TEST(CommandLine, NoArgumentsMeansDefaults) {
    auto result = ParseCommandLine({});
    ASSERT_TRUE(result.options);
    EXPECT_FALSE(result.options->headless);
    EXPECT_FALSE(result.options->frames);
    EXPECT_FALSE(result.options->dataDir);
}

TEST(CommandLine, RejectsWhatItDoesNotUnderstand) {
    // Each row is parsed alone and must fail. "12x" starts with good digits, so the whole text has
    // to be a number, and 99999999999 does not fit in 32 bits. Team sizes 1 and 3 are refused
    // where 2 and 4 pass above.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "ten"},
        {"--frames", "-1"},
        {"--frames", "12x"},
        {"--seed", "99999999999"},
        {"--data-dir"},
        {"--data-dir="},
        {"--scene"},
        // Only a scene of the game, never a path to some other file.
        {"--scene", "../../etc/settings"},
        {"--scene=scenes/Menu"},
        {"--scene", ".hidden"},
        {"--scene", "/tmp/Menu"},
        {"--headless=yes"},
        {"positional"},
        {"--profile", "Toaster"},
        {"--profile"},
        {"--input-script"},
        {"--screenshot"},
        {"--window"},
        {"--window", "1280"},
        {"--window", "1280x"},
        {"--window", "0x720"},
        {"--window", "1280x720x3"},
        {"--window", "99999x720"},
        {"--service-origin"},
        {"--service-origin", "http://services.example.org"},
        {"--service-origin", "127.0.0.1:8080"},
        {"--menus"},
        {"--benchmark", "--menus=yes"},
        {"--team", "2"},
        {"--benchmark", "--team", "3"},
        {"--benchmark", "--team", "1"},
        {"--benchmark", "--team"},
        {"--benchmark", "--menus", "--team", "2"},
        {"--benchmark", "--matches", "2"},
        {"--benchmark", "--team", "2", "--matches", "0"},
        {"--benchmark", "--team", "2", "--pads", "usb"},
        {"--benchmark", "--team", "2", "--pads", "sdl", "--headless"},
        {"--benchmark", "--team", "2", "--match-seconds", "0"},
        {"--benchmark", "--pads", "script"},
    };
    for (const auto& args : bad) {
        auto result = ParseCommandLine(args);
        // front() needs at least one argument in every row. It prints only that first one, so the
        // rows that start with --benchmark look alike in a failure.
        EXPECT_FALSE(result.options) << args.front();
        EXPECT_FALSE(result.error.empty()) << args.front();
    }
}

} // namespace
} // namespace quillory
