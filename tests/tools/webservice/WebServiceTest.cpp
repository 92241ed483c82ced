/*
 * Checks the web service's answers line by line, as the game would read them: logins and sessions,
 * nicknames, rounds, scores, boards, rewards and the online count. Each test logs in its players
 * first and sends their session pairs with every later call. Where HTTP would be slow or cannot
 * tell, a test reaches into the league through WithLeague to read round ids or plant scores. Time
 * passes only when a test assigns to now. The last test needs no service and checks the form
 * decoder alone.
 */
#include "tests/tools/webservice/ServiceFixture.h"
#include "tools/webservice/FormData.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class WebServiceTest : public ServiceFixture {};

TEST_F(WebServiceTest, ADeviceGetsOneIdADefaultNicknameAndAFreshTokenAtEachLogin) {
    Session first = Login("device-a");
    Session other = Login("device-b");
    // The same device as the first login, so the id must stay while the token changes. This login
    // also ends the first session, which the check on first.Pairs() below relies on.
    Session again = Login("device-a");
    EXPECT_NE(first.id, other.id);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(first.nickname, "Player" + std::to_string(first.id));
    EXPECT_EQ(first.token.size(), 32u);
    EXPECT_NE(again.token, first.token);
    // Only the newest token counts.
    EXPECT_EQ(Text("Player", "get_online_players_count", first.Pairs()), "E: not logged in");
    EXPECT_THAT(Text("Player", "get_online_players_count", again.Pairs()), StartsWith("OK: "));

    std::string text =
        Text("player", "login", "udid=device-c&gamecenterid=g1&gamecentername=Ann&id_platform=2");
    EXPECT_THAT(text, StartsWith("OK: "));
    // Each key starts with a newline, so it has to begin a line of its own after the OK line.
    for (const char* key :
         {"\nid: ", "\nnickname: ", "\nsession_token: ", "\ncountry_code: US\n", "\nis_banned: 0\n"}) {
        EXPECT_THAT(text, HasSubstr(key));
    }
    EXPECT_EQ(Text("player", "login", "gamecenterid=&id_platform=2"), "E: missing udid");
}

TEST_F(WebServiceTest, EveryOperationButTheLoginWantsTheSessionToken) {
    Session player = Login("device-a");
    // The login is left out because it is what hands out the token. A new operation that needs a
    // session belongs in this list.
    const std::vector<std::pair<std::string, std::string>> operations = {
        {"player", "register_gcmid"},
        {"player", "register_admid"},
        {"player", "register_device_token"},
        {"Player", "change_nickname"},
        {"Player", "get_online_players_count"},
        {"CommonLeaderboard", "load_settings"},
        {"SpecialLeaderboard", "get_rewards"},
        {"LegendaryLeaderboard", "save_score"},
        {"CommonLeaderboard", "get_leaderboard2"},
        {"SpecialLeaderboard", "get_total_players"}};
    for (const auto& [module, operation] : operations) {
        // Four ways to lack a session: a blank body, an id without a token, a wrong token, and a
        // valid token under another id. The last shows that a token counts only together with its
        // own player.
        for (std::string pairs :
             {std::string(" "), "id_player=" + std::to_string(player.id),
              "id_player=" + std::to_string(player.id) + "&session_token=wrong",
              "id_player=" + std::to_string(player.id + 1) + "&session_token=" + player.token}) {
            EXPECT_EQ(Text(module, operation, pairs), "E: not logged in")
                << module << " " << operation << " " << pairs;
        }
    }
    EXPECT_EQ(Text("Player", "fly", player.Pairs()), "E: unknown operation");
    // load_settings exists for CommonLeaderboard but not here, so operations are looked up per
    // module and not by name alone.
    EXPECT_EQ(Text("LegendaryLeaderboard", "load_settings", player.Pairs()), "E: unknown operation");
    // The counterpart to the loop: with the right pairs, an operation refused above goes through.
    EXPECT_EQ(Text("player", "register_gcmid", player.Pairs() + "&gcmid=token-1"), "OK: registered\n");
}

TEST_F(WebServiceTest, NicknamesTheAnswerLinesCannotCarryAreRefused) {
    Session player = Login("device-a");
    Session rival = Login("device-b");
    // Another player has to hold this name before the cases run, or taken and TAKEN would not be
    // duplicates.
    ASSERT_THAT(Text("Player", "change_nickname", rival.Pairs() + "&nickname=Taken"), StartsWith("OK: "));
    struct Case {
        std::string encoded;
        std::string answer;
    };
    // The cases run in order on one player. Answers are lines of fields split by a colon and a
    // space, so a:b (a%3ab) is fine while a: b (a%3a+b) is refused. Line breaks, tabs and other
    // control characters are refused too, among them U+0085, which is c2 85 in UTF-8. The byte ff
    // never occurs in valid UTF-8. Twenty letters pass and twenty-one do not, and taken in either
    // case collides with the rival's Taken.
    for (const Case& c : std::vector<Case>{
             {"Ann+%26+Lee", "OK: nickname changed\n"},
             {"Zo%c3%ab", "OK: nickname changed\n"},
             {"a%3ab", "OK: nickname changed\n"},
             {"a%3a+b", "E: wrong nickname"},
             {"line%0abreak", "E: wrong nickname"},
             {"carriage%0dreturn", "E: wrong nickname"},
             {"tab%09here", "E: wrong nickname"},
             {"bell%07", "E: wrong nickname"},
             {"c1%c2%85", "E: wrong nickname"},
             {"", "E: wrong nickname"},
             {"bad%ff", "E: wrong nickname"},
             {std::string(20, 'x'), "OK: nickname changed\n"},
             {std::string(21, 'x'), "E: wrong nickname"},
             {"taken", "E: duplicate nickname"},
             {"TAKEN", "E: duplicate nickname"},
         }) {
        EXPECT_EQ(Text("Player", "change_nickname", player.Pairs() + "&nickname=" + c.encoded), c.answer)
            << c.encoded;
    }
    // A refused change keeps the last accepted name, which shows on the board.
    ASSERT_THAT(Text("LegendaryLeaderboard", "save_score", player.Pairs() + "&score=3&id_car=0&id_skin=0"),
                StartsWith("OK: "));
    // The separators on both sides make this match the whole name field, so a name of 21 letters
    // would not pass for the one of 20.
    EXPECT_THAT(Text("LegendaryLeaderboard", "get_leaderboard2", player.Pairs()),
                HasSubstr(": " + std::string(20, 'x') + ": "));
}

TEST_F(WebServiceTest, RoundSettingsGiveTheRoundItsEndAndTheRewardLines) {
    Session player = Login("device-a");
    int64_t common = 0;
    int64_t commonEnd = 0;
    int64_t specialEnd = 0;
    // The expected values are read from the league itself, at the same clock value the service
    // will use for the request below.
    service->WithLeague([&](quillory::webservice::LeagueService& league) {
        common = league.RoundId("CommonLeaderboard", now);
        commonEnd = league.RoundEnd("CommonLeaderboard", now);
        specialEnd = league.RoundEnd("SpecialLeaderboard", now);
    });
    // A round's end always lies ahead of the current time: by a day at most for the common league
    // and by a week at most for the special one.
    EXPECT_GT(commonEnd, now);
    EXPECT_LE(commonEnd - now, 24 * 3600);
    EXPECT_LE(specialEnd - now, 7 * 24 * 3600);
    EXPECT_EQ(Text("CommonLeaderboard", "load_settings", player.Pairs()),
              "OK: settings\nid_setting: " + std::to_string(common) +
                  "\nnext_round_starts: " + std::to_string(commonEnd) +
                  "\nreward_line: 1: coins_2000\nreward_line: 3: coins_1000\nreward_line: 10: blueprints_20\n"
                  "reward_line: 50: batteryrefill_3\nreward_line: 100: coins_200\n");
    // At the end the next round begins.
    now = commonEnd;
    EXPECT_THAT(Text("CommonLeaderboard", "load_settings", player.Pairs()),
                HasSubstr("\nid_setting: " + std::to_string(common + 1) + "\n"));
}

TEST_F(WebServiceTest, SavedScoresMoveRanksAndFillTheBoardsInBothLineForms) {
    Session ann = Login("device-a");
    Session bob = Login("device-b");
    int64_t round = 0;
    service->WithLeague([&](auto& league) { round = league.RoundId("CommonLeaderboard", now); });
    // Scores are saved for a named round, so each call carries the id of the one now running.
    std::string setting = "&id_setting=" + std::to_string(round);

    // An old rank of 0 means the player was not on this board before; real ranks start at 1.
    EXPECT_EQ(Text("CommonLeaderboard", "save_score", ann.Pairs() + setting + "&score=5&id_car=2&id_skin=1"),
              "OK: score saved\nold score: 0\nnew score: 5\nold rank: 0\nnew rank: 1\n");
    EXPECT_EQ(Text("CommonLeaderboard", "save_score", bob.Pairs() + setting + "&score=3&id_car=4&id_skin=0"),
              "OK: score saved\nold score: 0\nnew score: 3\nold rank: 0\nnew rank: 2\n");
    // The score sent is a change, not a total: Bob's 3 plus 4 makes 7, which takes him past Ann's
    // 5 and from rank 2 to rank 1.
    EXPECT_EQ(Text("CommonLeaderboard", "save_score", bob.Pairs() + setting + "&score=4&id_car=4&id_skin=2"),
              "OK: score saved\nold score: 3\nnew score: 7\nold rank: 2\nnew rank: 1\n");
    // Lost trophies never take a score below zero.
    EXPECT_THAT(
        Text("CommonLeaderboard", "save_score", ann.Pairs() + setting + "&score=-9&id_car=2&id_skin=1"),
        HasSubstr("\nnew score: 0\n"));
    // Round 1 is not the current one, so the score is refused instead of being counted for the
    // running round.
    EXPECT_EQ(
        Text("CommonLeaderboard", "save_score", ann.Pairs() + "&id_setting=1&score=1&id_car=0&id_skin=0"),
        "E: wrong setting");
    EXPECT_EQ(Text("CommonLeaderboard", "save_score", ann.Pairs() + setting + "&score=x&id_car=0&id_skin=0"),
              "E: wrong parameters");

    std::string a = std::to_string(ann.id);
    std::string b = std::to_string(bob.id);
    // A line holds rank, score, player id, nickname, 2, US, car and skin. Bob's 4: 2 comes from
    // his latest save. Ann stays on the board with 0 points and still has car 2 and skin 1, so her
    // two refused saves changed nothing.
    EXPECT_EQ(Text("CommonLeaderboard", "get_leaderboard2", ann.Pairs()),
              "OK: leaderboard\n1: 7: " + b + ": Player" + b + ": 2: US: 4: 2\n2: 0: " + a + ": Player" + a +
                  ": 2: US: 2: 1\n");
    // The older line form is the same without the car and the skin.
    EXPECT_EQ(Text("CommonLeaderboard", "get_leaderboard", ann.Pairs()),
              "OK: leaderboard\n1: 7: " + b + ": Player" + b + ": 2: US\n2: 0: " + a + ": Player" + a +
                  ": 2: US\n");
    // Only the player's own line is sent, but with the rank on the full board: Ann is still 2 and
    // not 1.
    EXPECT_EQ(Text("CommonLeaderboard", "get_leaderboard2", ann.Pairs() + "&just_me=1"),
              "OK: leaderboard\n2: 0: " + a + ": Player" + a + ": 2: US: 2: 1\n");
    EXPECT_EQ(Text("CommonLeaderboard", "get_total_players", ann.Pairs()), "OK: players\ntotal_players: 2\n");
    // Each league keeps its own board.
    EXPECT_EQ(Text("SpecialLeaderboard", "get_leaderboard2", ann.Pairs()), "OK: leaderboard\n");
    EXPECT_EQ(Text("LegendaryLeaderboard", "get_total_players", ann.Pairs()),
              "OK: players\ntotal_players: 0\n");
}

TEST_F(WebServiceTest, ShortBoardsHoldTheTopFive) {
    Session me = Login("device-me");
    service->WithLeague([&](auto& league) {
        // Scores fall by one per player, from 100 for the first to 93 for the eighth. Rank 5
        // therefore has 100 - 4 = 96, and rank 8 has 93.
        for (int i = 0; i < 8; ++i) {
            int id = league.AddPlayer("seeded-" + std::to_string(i), "Seed" + std::to_string(i));
            league.SetScore("LegendaryLeaderboard", 0, id, 100 - i, 0, 0, now);
        }
    });
    std::string text = Text("LegendaryLeaderboard", "get_leaderboard2", me.Pairs() + "&short=1");
    // Six newlines are the OK line and five players.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
    EXPECT_THAT(text, HasSubstr("\n5: 96: "));
    EXPECT_THAT(Text("LegendaryLeaderboard", "get_leaderboard2", me.Pairs()), HasSubstr("\n8: 93: "));
}

TEST_F(WebServiceTest, DemoPlayersFillAllThreeBoardsBestFirstWithTheirOwnCars) {
    Session me = Login("device-me");
    std::vector<int> ids;
    service->WithLeague([&](auto& league) { ids = league.AddDemoPlayers(14, now); });
    // The ids are compared again after a second call, so that call must return the same players in
    // the same order and not add fourteen more.
    ASSERT_EQ(ids.size(), 14u);
    // A second start on a kept database finds them there.
    service->WithLeague([&](auto& league) { EXPECT_EQ(league.AddDemoPlayers(14, now), ids); });
    struct Board {
        const char* module;
        const char* first;
        const char* last;
    };
    // Twelve cars in turn; every third player in the car's own look (-1), the others in a skin.
    const Board boards[] = {
        {"CommonLeaderboard", "\n1: 1000: ", "\n14: 909: "},
        {"SpecialLeaderboard", "\n1: 2000: ", "\n14: 1909: "},
        {"LegendaryLeaderboard", "\n1: 5000: ", "\n14: 4909: "},
    };
    for (const Board& board : boards) {
        const std::string text = Text(board.module, "get_leaderboard2", me.Pairs());
        // One OK line and fourteen players. The player who asks is logged in but has no score, and
        // so is not on the board.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15) << board.module << text;
        EXPECT_THAT(text,
                    HasSubstr(std::string(board.first) + std::to_string(ids[0]) + ": Pixel1: 2: US: 0: -1\n"))
            << board.module;
        // The fourteenth player has index 13. Twelve cars in turn give 13 % 12 = 1, so car 1; and
        // 13 % 3 = 1 is not a third player's turn, so a skin is worn, here 1. Index 0 above gets
        // car 0 and -1.
        EXPECT_THAT(text,
                    HasSubstr(std::string(board.last) + std::to_string(ids[13]) + ": Turbo14: 2: US: 1: 1\n"))
            << board.module;
        EXPECT_THAT(Text(board.module, "get_total_players", me.Pairs()), HasSubstr("total_players: 14\n"));
    }
}

TEST_F(WebServiceTest, TheEndedRoundsRewardIsGivenOnce) {
    Session ann = Login("device-a");
    Session bob = Login("device-b");
    int64_t round = 0;
    int64_t end = 0;
    // Both values have to be fetched before the clock moves, since afterwards they would describe
    // the next round.
    service->WithLeague([&](auto& league) {
        round = league.RoundId("SpecialLeaderboard", now);
        end = league.RoundEnd("SpecialLeaderboard", now);
    });
    std::string setting = "&id_setting=" + std::to_string(round) + "&id_car=0&id_skin=0";
    // 9 against 4 points settles the ranks 1 and 2 that the rewards below depend on.
    ASSERT_THAT(Text("SpecialLeaderboard", "save_score", ann.Pairs() + setting + "&score=9"),
                StartsWith("OK: "));
    ASSERT_THAT(Text("SpecialLeaderboard", "save_score", bob.Pairs() + setting + "&score=4"),
                StartsWith("OK: "));
    // While the round is still running there is nothing to collect, even for the leader.
    EXPECT_EQ(Text("SpecialLeaderboard", "get_rewards", ann.Pairs()), "OK: no reward\n");

    // Ten seconds into the next round. The sessions from before the jump are used on, so a token
    // has to outlive the end of a round.
    now = end + 10;
    EXPECT_EQ(Text("SpecialLeaderboard", "get_rewards", ann.Pairs()),
              "OK: reward\nrank: 1\nreward: nextcarunlock\n");
    EXPECT_EQ(Text("SpecialLeaderboard", "get_rewards", ann.Pairs()), "OK: no reward\n");
    // Bob still gets his reward after Ann has taken hers twice over, so what was given is
    // remembered per player and not per round.
    EXPECT_EQ(Text("SpecialLeaderboard", "get_rewards", bob.Pairs()),
              "OK: reward\nrank: 2\nreward: blueprints_50\n");
    // The new round's board starts empty.
    EXPECT_EQ(Text("SpecialLeaderboard", "get_leaderboard2", ann.Pairs()), "OK: leaderboard\n");
}

TEST_F(WebServiceTest, TheOnlineCountForgetsIdlePlayers) {
    Session ann = Login("device-a");
    // The returned session is not needed; the login alone makes this device count as online.
    Login("device-b");
    EXPECT_EQ(Text("Player", "get_online_players_count", ann.Pairs()), "OK: online\nonline_players: 2\n");
    // Both players have now been silent for 301 seconds. Ann's own request counts as activity
    // again, so she is the one player left.
    now += 301;
    EXPECT_EQ(Text("Player", "get_online_players_count", ann.Pairs()), "OK: online\nonline_players: 1\n");
}

TEST(FormData, DecodesPairsAsTheGameEscapesThem) {
    // Covers a plus for a space, lower-case hex digits, a key with an empty value, a key with no
    // equals sign, escapes that are not valid, and a repeated key.
    auto form = quillory::webservice::FormData::Parse(
        "nickname=Ann+%26+Lee&e=%c3%A9&empty=&bare&broken=%zz%4&x=1&x=2");
    EXPECT_EQ(form.Get("nickname"), "Ann & Lee");
    EXPECT_EQ(form.Get("e"), "\xC3\xA9");
    EXPECT_EQ(form.Get("empty"), "");
    EXPECT_EQ(form.Get("bare"), "");
    // Neither %zz nor the cut-off %4 is a full escape, so both stay in the text as they came.
    EXPECT_EQ(form.Get("broken"), "%zz%4");
    // With a repeated key the last value wins.
    EXPECT_EQ(form.Get("x"), "2");
    // An absent key gives no value, unlike the empty string of empty and bare, so a caller can
    // tell a missing field from a blank one.
    EXPECT_EQ(form.Get("missing"), std::nullopt);
    // A body of one space holds no pairs at all. The session test above sends just such a body as
    // its first case.
    EXPECT_TRUE(quillory::webservice::FormData::Parse(" ").Pairs().empty());
}

} // namespace
