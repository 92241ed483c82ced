// The team match results screen as the players meet it after a match: the winner or a draw with
// each team's wins, the shares counted up, the praise line, the rewards paid into the stored record,
// the flexes from keys, players and fingers, and Next back to the lobby.
#include "engine/platform/LinkRecorder.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/SaveRecordStore.h"
#include "game/ui/Controller.h"
#include "game/utility/LinkSettings.h"
#include "tests/game/menu/MpAfterFixture.h"

#include <gtest/gtest.h>

namespace mp_after_tests {
namespace {

using engine::KeyCode;
using quillory::MusicManager;
using quillory::UiScreenMpAfter;

// Tests here share one order: StartMenu, then Match to set the teams and shares, then OpenResults,
// then UntilFlexPhase before a car can be flexed. Match has to come before OpenResults because the
// checks right after opening already expect that match's winner, nicks and payments. Helpers that
// assert are wrapped in ASSERT_NO_FATAL_FAILURE, since a fatal failure inside a helper returns
// from the helper alone and the test body would carry on.
class MpAfterTest : public MpAfterFixture {
protected:
    // One against one: P1 in the colour team, P2 in the grey team.
    static std::vector<Seat> TwoPlayers() { return {{0, 1}, {1, 2}}; }
    // The keyboard's four: P1 and P3 colour, P2 and P4 grey, seated as the lobby's cards 0, 2, 1, 3.
    static std::vector<Seat> FourKeyboardPlayers() { return {{0, 1}, {2, 1}, {1, 2}, {3, 2}}; }

    // Tells what was written apart from what hub->data holds in memory. A failed read is a
    // non-fatal failure and yields a default record, so the caller's comparisons still run and may
    // report further mismatches that follow from the first.
    quillory::SaveData StoredRecord() {
        // Closed and opened again: what the data folder holds, not what the run keeps.
        engine::SettingsStore::CloseShared();
        auto read = quillory::SaveRecordStore(hub->Store()).Read();
        EXPECT_TRUE(read.ok());
        return read.ok() ? read.value().data : quillory::SaveData{};
    }
    // The child is a path below the team's panel, so "Paint" is the team's share and "Car1/Nick"
    // the name at its first car.
    std::string ColorText(const std::string& child) { return Shown(std::string(kColor) + "/" + child); }
    std::string GrayText(const std::string& child) { return Shown(std::string(kGray) + "/" + child); }
};

// The carrier's counters run on through the five matches, so each round compares them with the
// values read just before it. They are expected to have moved as soon as the results open, long
// before the flex phase.
TEST_F(MpAfterTest, TheTeamAboveHalfWinsAndCountsAWinWhileFiftyFiftyIsADraw) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    struct Case {
        float color, gray;
        bool wonColor, wonGray;
        // Where the winner headline stands: left for a colour win.
        bool winnerLeft;
    };
    // 51/49 and 49/51 sit one whole point either side of the draw, and 100/0 and 0/100 are the
    // extremes. In a draw both headlines' positions go unchecked, so winnerLeft has no effect in
    // that row.
    const Case cases[] = {{51, 49, true, false, true},
                          {49, 51, false, true, false},
                          {50, 50, false, false, false},
                          {100, 0, true, false, true},
                          {0, 100, false, true, false}};
    int draws = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.color << "/" << c.gray);
        // Draws are counted from the table, independently of the screen, to close the sum after
        // the loop.
        draws += !c.wonColor && !c.wonGray ? 1 : 0;
        // Read before OpenResults: taken any later, the baseline would already include this match.
        const int colorWins = carrier->colorTeamWins;
        const int grayWins = carrier->grayTeamWins;
        const int games = carrier->gamesPlayed;
        Match(TwoPlayers(), c.color, c.gray);
        // Cleared before the screen opens, so honks and fanfares of the previous round cannot
        // count towards this one and a draw can be held to exactly zero.
        engine::AudioPlayLog::Clear();
        ASSERT_NO_FATAL_FAILURE(OpenResults());
        EXPECT_EQ(screen->wonColor, c.wonColor);
        EXPECT_EQ(screen->wonGray, c.wonGray);
        EXPECT_EQ(carrier->colorTeamWins, colorWins + (c.wonColor ? 1 : 0));
        EXPECT_EQ(carrier->grayTeamWins, grayWins + (c.wonGray ? 1 : 0));
        EXPECT_EQ(carrier->gamesPlayed, games + 1);
        ASSERT_TRUE(UntilFlexPhase());

        // Taken from the expected flags and not from the screen, so a wrong result cannot change
        // what the headlines and sounds are measured against.
        const bool draw = !c.wonColor && !c.wonGray;
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/After2/HeadlineDraw"), draw);
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/After2/HeadlineWinner"), !draw);
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/After2/HeadlineLoser"), !draw);
        if (!draw) {
            const float winnerX =
                Find(std::string(kScreen) + "/After2/HeadlineWinner")->transform->position().x;
            const float loserX =
                Find(std::string(kScreen) + "/After2/HeadlineLoser")->transform->position().x;
            EXPECT_EQ(winnerX < loserX, c.winnerLeft);
        }
        // The winners' cars honk three times each; a draw plays neither fanfare nor honks.
        EXPECT_EQ(Played(MusicManager::SoundType::MpWinner), draw ? 0 : 1);
        // The count is six though one player sits in each team; a single car's flex gives three
        // honks, as AFlexOnAFlashingCarWaitsForItsFlashToEnd shows.
        EXPECT_EQ(Played(MusicManager::SoundType::Honk), draw ? 0 : 6);
        EXPECT_EQ(ColorText("Wins"), "WINS: " + std::to_string(carrier->colorTeamWins));
        EXPECT_EQ(GrayText("Wins"), "WINS: " + std::to_string(carrier->grayTeamWins));

        // After a draw every flex is an emoji, on either side.
        if (draw) {
            // LeftArrow names the first colour car and Q the first grey one. Both are pressed
            // before a single Watch, which gathers the two emojis together. The log is emptied
            // first so the honk check covers the flexes alone.
            engine::AudioPlayLog::Clear();
            Key(KeyCode::LeftArrow);
            Key(KeyCode::Q);
            const Seen seen = Watch(20);
            EXPECT_TRUE(seen.emojis[UiScreenMpAfter::COLOR_CAR_1]);
            EXPECT_TRUE(seen.emojis[UiScreenMpAfter::GRAY_CAR_1]);
            EXPECT_FALSE(seen.lights[UiScreenMpAfter::COLOR_CAR_1]);
            EXPECT_EQ(Played(MusicManager::SoundType::Honk), 0);
        }
    }
    // Every match is a win of one team or a draw.
    EXPECT_EQ(carrier->colorTeamWins + carrier->grayTeamWins + draws, carrier->gamesPlayed);
    // With the sum above this gives 2 colour wins + 2 grey wins + 1 draw = 5 games. It compares a
    // total and not a difference, so it also relies on the carrier starting this test with no
    // games played.
    EXPECT_EQ(carrier->gamesPlayed, static_cast<int>(std::size(cases)));
}

// Checks the count-up as a sequence of frames and not just its end, so a share that jumps, runs
// backwards or overshoots its value fails even if the final text is right.
TEST_F(MpAfterTest, SharesCountUpToTheirWholeValuesAndAZeroShareStaysAtZero) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    struct Case {
        float color, gray;
        const char* colorShown;
        const char* grayShown;
        const char* praise;
    };
    // The praise depends on the colour share alone: 52 falls in the band from 45 to 59, 100 in the
    // top one and 14 in the lowest, which ends just below 15.
    const Case cases[] = {{52, 48, "52%", "48%", "NICE WORK!"},
                          {100, 0, "100%", "0%", "MASTERPIECE!"},
                          {14, 86, "14%", "86%", "TRY AGAIN!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorShown);
        Match(TwoPlayers(), c.color, c.gray);
        ASSERT_NO_FATAL_FAILURE(OpenResults());
        EXPECT_EQ(Shown(std::string(kScreen) + "/After2/Ride"), c.praise);
        // Followed frame by frame: from 0% up, never down, to the share in about half a second.
        std::vector<int> colorSeen;
        // Kept as text, because the zero share is checked for its exact wording "0%" in every
        // sampled frame.
        std::vector<std::string> graySeen;
        // The text is read before the frame is stepped, so index 0 is the screen as it opened and
        // an index equals the number of frames passed since. The 45 samples leave room after the
        // expected end near frame 30 to catch an overshoot.
        for (int frame = 0; frame < 45; ++frame) {
            // std::stoi stops at the percent sign, so "52%" gives 52. Text without a leading
            // number would throw and end the test.
            colorSeen.push_back(std::stoi(ColorText("Paint")));
            graySeen.push_back(GrayText("Paint"));
            StepFrames(1);
        }
        EXPECT_EQ(colorSeen.front(), 0);
        EXPECT_TRUE(std::is_sorted(colorSeen.begin(), colorSeen.end()));
        // Finds the first frame showing the full share. For 52 it must lie between index 28 and
        // 32, so both a slower count and an instant one fail.
        const auto reached = std::find(colorSeen.begin(), colorSeen.end(), std::stoi(c.colorShown));
        ASSERT_NE(reached, colorSeen.end());
        EXPECT_NEAR(static_cast<int>(reached - colorSeen.begin()), 30, 2);
        // The zero side must not flicker through another number while the other side counts to
        // 100.
        if (std::string(c.grayShown) == "0%") {
            EXPECT_TRUE(std::all_of(graySeen.begin(), graySeen.end(),
                                    [](const std::string& t) { return t == "0%"; }));
        }
        ASSERT_TRUE(UntilFlexPhase());
        // Read once more in the flex phase, so a later step of the screen that rewrites the shares
        // would be noticed.
        EXPECT_EQ(ColorText("Paint"), c.colorShown);
        EXPECT_EQ(GrayText("Paint"), c.grayShown);
    }
}

// RideTerm needs no screen, so this runs without the menu. Neighbouring shares pin the lower edges
// of the bands: 75 and 74, 60 and 59, 45 and 44, 30 and 29, 15 and 14 each get different terms.
// Moving a threshold by one point past any of these breaks a row.
TEST(MpAfterPraise, ThePraiseLineFollowsTheColourTeamsShareBand) {
    const std::pair<int, const char*> cases[] = {
        {100, "PAINT MESSAGE 1"}, {90, "PAINT MESSAGE 1"}, {75, "PAINT MESSAGE 2"}, {74, "PAINT MESSAGE 3"},
        {60, "PAINT MESSAGE 3"},  {59, "PAINT MESSAGE 4"}, {45, "PAINT MESSAGE 4"}, {44, "PAINT MESSAGE 5"},
        {30, "PAINT MESSAGE 5"},  {29, "PAINT MESSAGE 6"}, {15, "PAINT MESSAGE 6"}, {14, "PAINT MESSAGE 7"},
        {0, "PAINT MESSAGE 7"}};
    for (const auto& [share, term] : cases) {
        // EXPECT_STREQ compares the characters; comparing the two pointers would test where the
        // literals are stored.
        EXPECT_STREQ(UiScreenMpAfter::RideTerm(share), term) << share;
    }
}

// Payment happens in two steps that must stay apart: the record in memory changes when the results
// open, while the stored one follows as the rewards panel closes. The top bar shows the old total
// in between.
TEST_F(MpAfterTest, TheMatchsCoinsBlueprintsAndGameArePaidIntoTheStoredRecord) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    // SaveAll puts these values on disk, which gives the later read something known to find: 100
    // coins there means the match has not been written yet.
    hub->data.coins = 100;
    hub->data.blueprints = 2;
    hub->data.mpPlayedGamesCount = 5;
    hub->SaveAll();
    Match(TwoPlayers(), 60, 40, 9, 3);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    EXPECT_TRUE(ActiveAt(std::string(kScreen) + "/After1"));
    EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/After2"));
    // Traced from the seeds: 100 + 9 coins = 109, 2 + 3 blueprints = 5, 5 + 1 games = 6.
    EXPECT_EQ(hub->data.coins, 109);
    EXPECT_EQ(hub->data.blueprints, 5);
    EXPECT_EQ(hub->data.mpPlayedGamesCount, 6);
    // The top bar keeps the totals before the match until the panel starts to close.
    StepFrames(30);
    EXPECT_EQ(Shown("MenuCanvas/MainBar/Coins/Label"), "100");
    EXPECT_EQ(Shown(std::string(kScreen) + "/After1/Panel/Coins/Value"), "+9");
    EXPECT_EQ(Shown(std::string(kScreen) + "/After1/Panel/Blueprints/Value"), "+3");
    EXPECT_EQ(StoredRecord().coins, 100) << "written before the rewards panel closed";

    ASSERT_TRUE(UntilFlexPhase());
    EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/After1"));
    EXPECT_EQ(Shown("MenuCanvas/MainBar/Coins/Label"), "109");
    // Read once into a local, because each call closes and reopens the store.
    const quillory::SaveData stored = StoredRecord();
    EXPECT_EQ(stored.coins, 109);
    EXPECT_EQ(stored.blueprints, 5);
    EXPECT_EQ(stored.mpPlayedGamesCount, 6);
}

// A press during the count-up is remembered and acted on later: it must neither cut the count
// short nor get lost. The value has to reach "+15" with the panel still open, and the panel must
// then close without a second press.
TEST_F(MpAfterTest, NoThanksDuringTheCountUpsClosesThePanelOnlyAfterThem) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    Match(TwoPlayers(), 60, 40, 15, 0);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    // Two frames let the count-up begin, so the press lands in the middle of it.
    StepFrames(2);
    screen->ExecuteButtonNoThanks();
    // The coins still count up to their end and the panel stays for its second after them.
    StepFrames(60);
    EXPECT_EQ(Shown(std::string(kScreen) + "/After1/Panel/Coins/Value"), "+15");
    EXPECT_TRUE(ActiveAt(std::string(kScreen) + "/After1"));
    ASSERT_TRUE(UntilFlexPhase());
    EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/After1"));
}

// An empty match skips the panel, and with it the write that follows its closing. The game is
// still counted in memory, 5 to 6, while the stored record keeps 5.
TEST_F(MpAfterTest, WithNothingCollectedTheRewardsPanelNeverShowsAndNothingIsWritten) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    hub->data.mpPlayedGamesCount = 5;
    hub->SaveAll();
    Match(TwoPlayers(), 60, 40, 0, 0);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    bool rewardsShown = false;
    for (int frame = 0; frame < 300; ++frame) {
        // Sampled before each of 300 steps and kept once true, so even a single frame of the panel
        // fails the test; a check at the end would miss a brief flash.
        rewardsShown = rewardsShown || ActiveAt(std::string(kScreen) + "/After1");
        StepFrames(1);
    }
    EXPECT_FALSE(rewardsShown);
    EXPECT_TRUE(ActiveAt(std::string(kScreen) + "/After2"));
    EXPECT_EQ(hub->data.mpPlayedGamesCount, 6);
    EXPECT_EQ(StoredRecord().mpPlayedGamesCount, 5) << "the next save of the record carries it";
}

// Blueprints must count even when there are no coins to count first.
TEST_F(MpAfterTest, NoCoinsAndThreeBlueprintsCountUpInThreeFramesWithAChimeEach) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    Match(TwoPlayers(), 60, 40, 0, 3);
    engine::AudioPlayLog::Clear();
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    EXPECT_EQ(Shown(std::string(kScreen) + "/After1/Panel/Coins/Value"), "+0");
    std::vector<std::string> blueprints;
    for (int frame = 0; frame < 20; ++frame) {
        StepFrames(1);
        const std::string shown = Shown(std::string(kScreen) + "/After1/Panel/Blueprints/Value");
        // Stores a value only when it differs from the last one, so the list holds the steps of
        // the count whatever number of frames each stays up. A skipped or repeated step changes
        // the list.
        if (blueprints.empty() || blueprints.back() != shown) {
            blueprints.push_back(shown);
        }
    }
    EXPECT_EQ(blueprints, (std::vector<std::string>{"+0", "+1", "+2", "+3"}));
    // One chime for each step from +1 to +3; the opening "+0" is silent. The looping variant is
    // counted separately and must not start.
    EXPECT_EQ(Played(MusicManager::SoundType::CoinsLoop), 3);
    EXPECT_EQ(Played(MusicManager::SoundType::CoinsLoop, true), 0) << "no coins, no looping sound";
}

// Several ways of leaving can arrive together, and the screen must turn them into one departure:
// one arrival in the lobby and one advert.
TEST_F(MpAfterTest, NextLeavesForTheLobbyOnceWithOneInterstitial) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    quillory::BuildPreferences::Instance()->showInterstitial = true;
    quillory::LocalPlayer* first = MakePlayer(0, 0);
    quillory::LocalPlayer* second = MakePlayer(1, 2);
    Match(TwoPlayers(), 60, 40);
    LeavePhoto();
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    ASSERT_TRUE(UntilFlexPhase());
    EXPECT_EQ(first->PlayerInput()->currentActionMap(), "AfterscreenFlex");
    // A baseline, so adverts shown before this point do not matter and the difference counts those
    // of the departure.
    const int interstitials = adverts.interstitialsShown;

    // The button, a player's exit in the same frame, and a tap after.
    screen->ExecuteNextButton();
    second->OnExitAfterscreen();
    screen->ExecuteNextButton();
    StepFrames(30);
    EXPECT_EQ(LobbyArrival::arrivals, 1);
    EXPECT_EQ(adverts.interstitialsShown - interstitials, 1);
    for (quillory::LocalPlayer* player : {first, second}) {
        EXPECT_EQ(player->PlayerInput()->currentActionMap(), "Blocked");
        EXPECT_FALSE(player->PlayerInput()->enabled);
    }
    // The photo's holder must go with the departure as well, or the next results could find an old
    // picture.
    EXPECT_TRUE(engine::Object::FindObjectsOfType<quillory::PermanentTexture>(true).empty());
}

// Players, lobby slots and seats are put in three different orders on purpose. If all agreed, a
// screen that used the wrong one would still flex the right car.
TEST_F(MpAfterTest, APlayersFlexNamesItsOwnCarBySeatNotByLobbySlot) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    carrier->SetControllerMode(quillory::ControllerMode::Gamepad);
    // Input indices 0..3 in joining order; the lobby's slots follow the order the teams were chosen.
    std::vector<quillory::LocalPlayer*> players = {MakePlayer(0, 0), MakePlayer(1, 2), MakePlayer(0, 1),
                                                   MakePlayer(1, 3)};
    // Pins the assumption that the table below rests on: a place in this vector is the player's
    // input index.
    for (size_t i = 0; i < players.size(); ++i) {
        ASSERT_EQ(players[i]->PlayerIndex(), static_cast<int>(i));
    }
    // The match seated them otherwise: colour P3 then P1, grey P4 then P2.
    Match({{2, 1}, {0, 1}, {3, 2}, {1, 2}}, 60, 40);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    // The nick is the seat's player number plus one: the first colour seat holds player 2 and
    // shows "P3", the second holds player 0 and shows "P1".
    EXPECT_EQ(ColorText("Car1/Nick"), "P3");
    EXPECT_EQ(ColorText("Car2/Nick"), "P1");
    EXPECT_EQ(GrayText("Car1/Nick"), "P4");
    EXPECT_EQ(GrayText("Car2/Nick"), "P2");
    ASSERT_TRUE(UntilFlexPhase());

    struct Case {
        int player;
        int car;
        bool lights;
    };
    // Follows the seats above: player 0 took the second colour seat and so flexes COLOR_CAR_2,
    // player 3 the first grey seat and so GRAY_CAR_1. Colour won 60 to 40, hence lights for the
    // colour cars and emojis for the grey ones.
    const Case cases[] = {{0, UiScreenMpAfter::COLOR_CAR_2, true},
                          {2, UiScreenMpAfter::COLOR_CAR_1, true},
                          {3, UiScreenMpAfter::GRAY_CAR_1, false},
                          {1, UiScreenMpAfter::GRAY_CAR_2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        players[static_cast<size_t>(c.player)]->OnFlex();
        // Ninety frames also outlast the flash, so the next player's flex does not fall into this
        // one's effect.
        const Seen seen = Watch(90);
        for (int car = 0; car < 4; ++car) {
            EXPECT_EQ(seen.lights[static_cast<size_t>(car)], c.lights && car == c.car)
                << "lights of car " << car;
            EXPECT_EQ(seen.emojis[static_cast<size_t>(car)], !c.lights && car == c.car)
                << "emoji of car " << car;
        }
    }
}

// Both keys of a player's pair must reach the same car. With two players the keys of the third and
// fourth must do nothing at all.
TEST_F(MpAfterTest, EachKeyboardShareFlexesItsOwnPlayersCar) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    carrier->SetControllerMode(quillory::ControllerMode::Keyboard);
    struct Case {
        bool fourPlayers;
        KeyCode key;
        // -1: the key names no car with this many players.
        int car;
    };
    const Case cases[] = {{true, KeyCode::LeftArrow, UiScreenMpAfter::COLOR_CAR_1},
                          {true, KeyCode::RightArrow, UiScreenMpAfter::COLOR_CAR_1},
                          {true, KeyCode::O, UiScreenMpAfter::COLOR_CAR_2},
                          {true, KeyCode::P, UiScreenMpAfter::COLOR_CAR_2},
                          {true, KeyCode::Q, UiScreenMpAfter::GRAY_CAR_1},
                          {true, KeyCode::W, UiScreenMpAfter::GRAY_CAR_1},
                          {true, KeyCode::V, UiScreenMpAfter::GRAY_CAR_2},
                          {true, KeyCode::B, UiScreenMpAfter::GRAY_CAR_2},
                          {false, KeyCode::LeftArrow, UiScreenMpAfter::COLOR_CAR_1},
                          {false, KeyCode::W, UiScreenMpAfter::GRAY_CAR_1},
                          {false, KeyCode::O, -1},
                          {false, KeyCode::V, -1}};
    // An empty optional differs from both true and false, so the first case opens the results;
    // after that they reopen only when the number of players changes. With the table grouped by
    // that number this happens twice for twelve keys, and mixing the rows would reopen more often.
    std::optional<bool> opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.fourPlayers ? 4 : 2) << " players, key " << static_cast<int>(c.key));
        if (opened != c.fourPlayers) {
            Match(c.fourPlayers ? FourKeyboardPlayers() : TwoPlayers(), 70, 30);
            ASSERT_NO_FATAL_FAILURE(OpenResults());
            ASSERT_TRUE(UntilFlexPhase());
            // The winners' cars flash by themselves as the flex phase begins, and a flex on a
            // flashing car is dropped. The wait keeps the first key from being lost.
            StepFrames(90);
            opened = c.fourPlayers;
        }
        Key(c.key);
        const Seen seen = Watch(90);
        for (int car = 0; car < 4; ++car) {
            // A case with car -1 matches no index, so for it all four cars must show neither
            // lights nor an emoji.
            const bool named = car == c.car;
            // The colour team won: its cars flash, the grey team's throw emojis.
            EXPECT_EQ(seen.lights[static_cast<size_t>(car)], named && car < 2) << "lights of car " << car;
            EXPECT_EQ(seen.emojis[static_cast<size_t>(car)], named && car >= 2) << "emoji of car " << car;
        }
    }
}

// Both arrow keys name the same car. The second press comes 10 frames into the flash and is
// dropped, not queued: 60 frames later there are still 3 honks. The third press finds the car idle
// and brings the total to 6.
TEST_F(MpAfterTest, AFlexOnAFlashingCarWaitsForItsFlashToEnd) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    Match(TwoPlayers(), 70, 30);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    ASSERT_TRUE(UntilFlexPhase());
    StepFrames(90);
    engine::AudioPlayLog::Clear();
    Key(KeyCode::LeftArrow);
    StepFrames(10);
    Key(KeyCode::RightArrow);
    StepFrames(60);
    EXPECT_EQ(Played(MusicManager::SoundType::Honk), 3);
    Key(KeyCode::LeftArrow);
    StepFrames(60);
    EXPECT_EQ(Played(MusicManager::SoundType::Honk), 6);
}

// The grey team wins here, the reverse of the keyboard test, so lights and emojis are seen to
// follow the result and not the side.
TEST_F(MpAfterTest, TouchFlexButtonsNameTheirTeamsCars) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    Match(FourKeyboardPlayers(), 30, 70);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    ASSERT_TRUE(UntilFlexPhase());
    StepFrames(90);
    const std::pair<const char*, int> cases[] = {{"After2/ColorTeam/Car1", UiScreenMpAfter::COLOR_CAR_1},
                                                 {"After2/ColorTeam/Car2", UiScreenMpAfter::COLOR_CAR_2},
                                                 {"After2/GrayTeam/Car1", UiScreenMpAfter::GRAY_CAR_1},
                                                 {"After2/GrayTeam/Car2", UiScreenMpAfter::GRAY_CAR_2}};
    for (const auto& [path, named] : cases) {
        SCOPED_TRACE(path);
        Tap(std::string(kScreen) + "/" + path);
        const Seen seen = Watch(90);
        // Going through all four cars catches a button wired to its neighbour as well as one that
        // does nothing.
        for (int car = 0; car < 4; ++car) {
            // The grey team won this time.
            EXPECT_EQ(seen.lights[static_cast<size_t>(car)], car == named && car >= 2) << car;
            EXPECT_EQ(seen.emojis[static_cast<size_t>(car)], car == named && car < 2) << car;
        }
    }
}

TEST_F(MpAfterTest, ThePhotoTheHudLeftIsShownAfterTheFlash) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    Match(TwoPlayers(), 60, 40);
    LeavePhoto();
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    auto* photo = Find(std::string(kScreen) + "/After2/Photo/Snapshot")->GetComponent<engine::ui::RawImage>();
    auto* flash = Find(std::string(kScreen) + "/After2/Photo/Flash")->GetComponent<engine::ui::Image>();
    // Read before any frame is stepped after opening: the picture must not be visible ahead of the
    // flash that reveals it.
    EXPECT_TRUE(photo->texture.empty());
    StepFrames(30);
    EXPECT_EQ(photo->texture, UiScreenMpAfter::PHOTO_TEXTURE);
    // Compares the pointers, so the registered texture has to be the very object the holder
    // carries and not a copy with the same pixels.
    EXPECT_EQ(engine::Texture::Find(UiScreenMpAfter::PHOTO_TEXTURE).get(),
              engine::Object::FindObjectOfType<quillory::PermanentTexture>()->texture.get());
    EXPECT_LE(flash->color.a, 0.01f) << "the flash has faded";
}

TEST_F(MpAfterTest, TheDoubleRewardButtonStaysInertAndAFailedVideoGivesTheInputBack) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    Match(TwoPlayers(), 60, 40, 9, 0);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    StepFrames(2);
    engine::ui::Button* doubling = screen->buttonDoubleRewards.Get();
    ASSERT_NE(doubling, nullptr);
    EXPECT_FALSE(doubling->interactable);
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    // Taken after opening, so the match's 9 coins are already in it. Any later change would be a
    // second payment.
    const int coins = hub->data.coins;
    // Pressed anyway (a scene that enables it): the input rests for two seconds, nothing is paid.
    screen->ExecuteButtonDoubleRewards();
    EXPECT_FALSE(menu->allowInputs());
    // At 60 frames a second, 100 frames are about 1.7 seconds and still within the rest; the 30
    // that follow bring it to about 2.2 seconds, past its end.
    StepFrames(100);
    EXPECT_FALSE(menu->allowInputs());
    StepFrames(30);
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_EQ(hub->data.coins, coins);
    // What the adverts part calls while this screen is current.
    menu->SetAllowInputs(false);
    // Handlers are reached by name, so renaming one would still compile; these calls are what
    // would notice.
    EXPECT_TRUE(screen->gameObject->SendMessage("VideoFailed"));
    EXPECT_TRUE(menu->allowInputs());
    EXPECT_FALSE(doubling->interactable);
    EXPECT_TRUE(screen->gameObject->SendMessage("DoubleReward"));
    EXPECT_EQ(hub->data.coins, coins);
}

TEST_F(MpAfterTest, TheThanksPanelOpensTheConfiguredPages) {
    ASSERT_NO_FATAL_FAILURE(StartMenu());
    // Created before the first tap so that all four links are recorded.
    engine::LinkRecorder links;
    Match(TwoPlayers(), 60, 40);
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    ASSERT_TRUE(UntilFlexPhase());
    screen->ShowThanksScreen();
    StepFrames(2);
    EXPECT_TRUE(ActiveAt(std::string(kScreen) + "/Thanks"));
    EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/After2"));
    // Addresses are read from the same settings and not written out here, so changing a page does
    // not break the test, while swapping two buttons does as long as their addresses differ.
    const quillory::LinkSettings settings = quillory::LinkSettings::Load().value();
    const std::pair<const char*, std::string> cases[] = {{"Store", settings.pcStorePageAddress},
                                                         {"Community", settings.communityChatAddress},
                                                         {"Photos", settings.photoPageAddress},
                                                         {"Posts", settings.microblogPageAddress}};
    for (const auto& [button, address] : cases) {
        Tap(std::string(kScreen) + "/Thanks/" + button);
        // Fatal on purpose: back() on an empty list is undefined, so the loop must stop here.
        ASSERT_FALSE(links.Links().empty()) << button;
        EXPECT_EQ(links.Links().back(), address) << button;
    }
    // Four taps, four links: a button that opens its page twice would pass the check of the last
    // link but fail this one.
    EXPECT_EQ(links.Links().size(), 4u);
}

} // namespace
} // namespace mp_after_tests

namespace mp_after_tests {
namespace {

// The top bar's store (or home) leads away from the results, during the rewards' count-up or in
// the flex phase: the menu's pad works there and the players' results actions end; coming back
// shows the result again without paying the match or counting its win a second time.
TEST_F(MpAfterTest, LeavingForAnotherScreenHandsThePadBackAndAReturnCountsNothingTwice) {
    struct Case {
        const char* name;
        bool untilFlexPhase;
    };
    for (const Case c : {Case{"during the count-up", false}, Case{"in the flex phase", true}}) {
        SCOPED_TRACE(c.name);
        // The menu starts in the first round only; the second goes on in the same run, with
        // carrier already set.
        if (!carrier) {
            ASSERT_NO_FATAL_FAILURE(StartMenu());
        }
        // Set afresh in each round, so both expect the same 109 coins and 6 games. Wins are reset
        // too, which makes the expected count 1, while the games played run on and are compared
        // with the value read here.
        hub->data.coins = 100;
        hub->data.mpPlayedGamesCount = 5;
        carrier->ResetWins();
        const int games = carrier->GamesPlayed();
        quillory::LocalPlayer* first = MakePlayer(0, 0);
        quillory::LocalPlayer* second = MakePlayer(1, 2);
        Match(TwoPlayers(), 60, 40, 9, 0);
        ASSERT_NO_FATAL_FAILURE(OpenResults());
        if (c.untilFlexPhase) {
            ASSERT_TRUE(UntilFlexPhase());
        } else {
            StepFrames(3);
        }
        // In the first round this interrupts the rewards, so the write that normally follows the
        // panel's closing has to be made on leaving.
        Tap("MenuCanvas/MainBar/Store");
        ASSERT_TRUE(StepUntil(
            [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == quillory::Screens::StoreCars; },
            120));
        StepFrames(120);
        for (quillory::LocalPlayer* player : {first, second}) {
            EXPECT_EQ(player->PlayerInput()->currentActionMap(), "Blocked");
            EXPECT_FALSE(player->PlayerInput()->enabled);
        }
        EXPECT_TRUE(quillory::Controller::Instance()->singlePlayerinput->enabled) << "the menu's pad";
        EXPECT_EQ(StoredRecord().coins, 109) << "written though the rewards panel never closed";

        // Goes back through a real Escape press, so the return also proves that the menu reads
        // input again.
        engine::InputScript back;
        back.KeyDown(0, engine::KeyCode::Escape).KeyUp(2, engine::KeyCode::Escape);
        input->Play(back);
        ASSERT_TRUE(StepUntil(
            [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == quillory::Screens::MpAfter; },
            120));
        ASSERT_TRUE(UntilFlexPhase(120));
        // The same totals as before leaving: paying again on return would give 118 coins and 7
        // games.
        EXPECT_EQ(hub->data.coins, 109);
        EXPECT_EQ(hub->data.mpPlayedGamesCount, 6);
        EXPECT_EQ(carrier->ColorTeamWins(), 1);
        EXPECT_EQ(carrier->GamesPlayed(), games + 1);
        EXPECT_TRUE(ActiveAt(std::string(kScreen) + "/After2"));
        EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/After1"));
        EXPECT_EQ(Shown(std::string(kColor) + "/Paint"), "60%");
        EXPECT_EQ(first->PlayerInput()->currentActionMap(), "AfterscreenFlex");
        EXPECT_TRUE(first->PlayerInput()->enabled);
        // The second round makes its own two players, so these have to be gone first; the two
        // frames give their removal time to finish.
        engine::Object::Destroy(first->gameObject);
        engine::Object::Destroy(second->gameObject);
        StepFrames(2);
    }
}

} // namespace
} // namespace mp_after_tests
