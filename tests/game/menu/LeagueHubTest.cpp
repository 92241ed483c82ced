// The league hub against the local league service: the mini boards' top three and own line, the
// nickname rules and each refusal, the tabs, the banner, the connection lost, the service's faults
// and answers that come after the hub has gone.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiScreenMpLeaderboard.h"
#include "game/menu/UiScreenMpLocal.h"
#include "game/ui/Controller.h"
#include "game/ui/UiCanvasGroupFader.h"
#include "tests/game/menu/LeagueHubFixture.h"
#include "tests/game/ui/ProbeScreen.h"

#include <gtest/gtest.h>

namespace league_hub_tests {
namespace {

using quillory::Screens;
using Rows = std::vector<std::string>;

// League names as the service knows them, used to seed scores and to count requests; the board
// helpers take the short names "Common" and "Special" instead.
constexpr const char* kCommon = "CommonLeaderboard";
constexpr const char* kSpecial = "SpecialLeaderboard";

// A board of `count` other players scoring 1000, 900, ... with the player placed at `place`
// (1-based; 0 for not on the board).
struct BoardCase {
    const char* name;
    // Entries the loop writes, the player's own included: with count 5 and place 1 the player has
    // 1,000 and four rivals follow from 900 down to 600.
    int count;
    // The loop counts from 1, so 0 matches no turn and the player gets no score.
    int place;
    // The expected four lines, the top three and then the own line, each as place, name and score.
    // A leading asterisk marks the player, "-" a line with nothing on it.
    Rows common;
};

class MiniBoardTest : public LeagueHubFixture, public testing::WithParamInterface<BoardCase> {};

TEST_P(MiniBoardTest, TheTopThreeShowAndThePlayerBelowThemGetsTheOwnLine) {
    const BoardCase& c = GetParam();
    const int me = SeedPlayer("Me");
    int score = 1000;
    // The score drops on every turn, also when the player's turn ends in `continue`, while `other`
    // moves on only for a rival. In FifthOfSix the player therefore lands on 600 at the fifth turn
    // and the sixth goes to Rival5 with 500.
    for (int i = 1, other = 1; i <= c.count; ++i, score -= 100) {
        if (i == c.place) {
            SetScore(kCommon, me, score);
            continue;
        }
        // One rival's name carries markup: it shows as typed.
        const std::string name = other == 2 ? "<color=red>Bo</color>" : "Rival" + std::to_string(other);
        SetScore(kCommon, AddPlayer("rival-" + std::to_string(other), name), score);
        ++other;
    }
    // A fatal assertion inside a helper only leaves that helper; the wrapper ends the test too, so
    // nothing below runs on a game that did not start.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    EXPECT_EQ(BoardLines("Common"), c.common) << c.name;
    EXPECT_FALSE(Loading("Common"));
    // Nobody has played the special round yet: an empty board, its loading mark gone.
    EXPECT_EQ(BoardLines("Special"), (Rows{"-", "-", "-", "-"}));
    EXPECT_FALSE(Loading("Special"));
}

// In the first three cases the player is already among the top three, so the own line must stay
// empty and not repeat them. FifthOfSix fills it, and AbsentFromTwo leaves it empty because the
// player has no score. The case names become part of the test names, so they must be unique and
// hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Places, MiniBoardTest,
    testing::Values(
        BoardCase{"First", 5, 1, {"*1.|Me|1,000", "2.|Rival1|900", "3.|<color=red>Bo</color>|800", "-"}},
        BoardCase{"Second", 5, 2, {"1.|Rival1|1,000", "*2.|Me|900", "3.|<color=red>Bo</color>|800", "-"}},
        BoardCase{"Third", 3, 3, {"1.|Rival1|1,000", "2.|<color=red>Bo</color>|900", "*3.|Me|800", "-"}},
        BoardCase{"FifthOfSix",
                  6,
                  5,
                  {"1.|Rival1|1,000", "2.|<color=red>Bo</color>|900", "3.|Rival3|800", "*5.|Me|600"}},
        BoardCase{"AbsentFromTwo", 2, 0, {"1.|Rival1|1,000", "2.|<color=red>Bo</color>|900", "-", "-"}},
        BoardCase{"Empty", 0, 0, {"-", "-", "-", "-"}}),
    [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

// The nickname the service gave, the game-services name, and what the hub makes of them.
struct NicknameCase {
    const char* name;
    const char* nickname;
    // Empty means nobody is signed in; an empty string is a signed-in player without a name. Both
    // leave the default nickname in place, but they take different ways there.
    std::optional<std::string> gameServicesName;
    // Whether the player has already settled on a name before this visit, which keeps the mark off
    // even for a default nickname.
    bool changedBefore;
    bool notification;
    // The name expected after the visit, in the input field as well as in the login data and the
    // room service.
    const char* field;
    bool autoSetDone;
};

class NicknameRulesTest : public LeagueHubFixture, public testing::WithParamInterface<NicknameCase> {};

TEST_P(NicknameRulesTest, TheDefaultNameMarkAndTheOneTimeGameServicesName) {
    const NicknameCase& c = GetParam();
    SeedPlayer(c.nickname);
    if (c.gameServicesName) {
        native.SetSignedInPlayer("gs-1", *c.gameServicesName);
    }
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // Set after the start and before the hub opens, so that opening it already finds the flag.
    hub->data.isNicknameChanged = c.changedBefore;
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    StepFrames(4);
    EXPECT_EQ(hubScreen->nameInputField->text, c.field);
    EXPECT_EQ(ActiveAt(std::string(kHub) + "/Name/Notification"), c.notification);
    EXPECT_EQ(hub->data.isGCNicknameAutoSet, c.autoSetDone);
    // No separate column says whether a request is due: a field that differs from the service's
    // nickname means the hub sent one change by itself. "qy77" turning into "Racer" expects 1,
    // "Bolt" staying "Bolt" expects 0. The conversion to a string makes this compare the
    // characters and not two pointers.
    const bool replaced = std::string(c.field) != c.nickname;
    EXPECT_EQ(Handled("Player", "change_nickname"), replaced ? 1 : 0);
    // A missing nickname compares as an empty string, so the check fails with a readable message
    // and no empty optional is read.
    EXPECT_EQ(quillory::LoginInfo::getInstance()->GetPlayerNickname().value_or(""), c.field);
    // The room service hears the name on every visit, and the new one after a change.
    EXPECT_EQ(quillory::RoomService::PlayerName(), c.field);
}

// A default name is told by its prefix in either case, and it is replaced only by a game-services
// name that is not empty. The automatic step counts as done when the name was replaced or when the
// player already had a name of their own. It stays open for a default name with nothing to replace
// it and for the single character "Q", which gets no mark either.
INSTANTIATE_TEST_SUITE_P(
    Names, NicknameRulesTest,
    testing::Values(
        NicknameCase{"DefaultWithoutGameServices", "QY4711", std::nullopt, false, true, "QY4711", false},
        NicknameCase{"LowerCaseDefaultTakesTheGameServicesName", "qy77", "Racer", false, false, "Racer",
                     true},
        NicknameCase{"DefaultWithAnEmptyGameServicesName", "QY12", "", false, true, "QY12", false},
        NicknameCase{"OneCharacterNeverCounts", "Q", "Racer", false, false, "Q", false},
        NicknameCase{"OwnNameStaysAndTheStepIsDone", "Bolt", "Racer", false, false, "Bolt", true},
        NicknameCase{"DefaultAfterAnAnswerShowsNoMark", "QY5", std::nullopt, true, false, "QY5", false}),
    [](const testing::TestParamInfo<NicknameCase>& info) { return std::string(info.param.name); });

class LeagueHubTest : public LeagueHubFixture {};

// Each round sends one answer through the whole way, from the typed text over the service to the
// toast, and then checks that nothing of the player's state has moved.
TEST_F(LeagueHubTest, EachNicknameAnswerHasItsToastAndOnlyASuccessEndsTheDefaultNameMark) {
    SeedPlayer("QY100");
    AddPlayer("rival", "Taken");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    quillory::UiQuickPopUp* toast = hubScreen->uiQuickPopUp.Get();
    const std::string notification = std::string(kHub) + "/Name/Notification";
    // The mark has to be on at the start, or the later checks that a refusal keeps it would prove
    // nothing.
    ASSERT_TRUE(ActiveAt(notification));

    struct Case {
        const char* typed;
        // How the service misbehaves for this round; "none" lets it answer normally, so the
        // refusal is its own verdict on the name.
        const char* faults;
        const char* toast;
        const char* field;
    };
    // "taken" differs from the rival's "Taken" only in its first letter, so the check for
    // duplicates ignores case. The empty name is sent as well and refused by the service, which is
    // why every round expects one more request.
    const Case refusals[] = {
        {"taken", "none", "ERROR!\n\nNICKNAME ALREADY TAKEN", "QY100"},
        {"a: b", "none", "ERROR!\n\nCHARACTERS NOT ALLOWED", "QY100"},
        {"", "none", "ERROR!\n\nCHARACTERS NOT ALLOWED", "QY100"},
        // A failure on the way is no verdict on the characters.
        {"Zed", "status=500", "ERROR!\n\nNICKNAME NOT CHANGED, TRY AGAIN", "QY100"},
        {"Zed", "not-ok", "ERROR!\n\nNICKNAME NOT CHANGED, TRY AGAIN", "QY100"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.faults);
        SetFaults(c.faults);
        // Hidden first, so that a toast left from the round before cannot pass for this round's
        // answer.
        toast->Hide();
        // The count runs on through the whole test, so each round compares with its own starting
        // value.
        const int sent = Handled("Player", "change_nickname");
        TypeNickname(c.typed);
        ASSERT_TRUE(AwaitIdle());
        StepFrames(2);
        EXPECT_EQ(Handled("Player", "change_nickname"), sent + 1);
        EXPECT_EQ(ToastText(toast), c.toast);
        EXPECT_TRUE(ToastShown(toast));
        // The field held the typed text; after a refusal it must go back to the name the player
        // still has.
        EXPECT_EQ(hubScreen->nameInputField->text, c.field);
        EXPECT_FALSE(hub->data.isNicknameChanged);
        EXPECT_TRUE(ActiveAt(notification));
    }
    // Back to normal answers, so that the silence checked next comes from the unchanged name and
    // not from a fault.
    SetFaults("none");

    // Ending an edit without a change sends nothing and shows nothing.
    toast->Hide();
    // "QY100" is what the field already shows, so the edit ends with the text it began with.
    const int sent = Handled("Player", "change_nickname");
    TypeNickname("QY100");
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Handled("Player", "change_nickname"), sent);
    EXPECT_FALSE(ToastShown(toast));

    // The service gone: the change fails on the way, the name stays.
    service->Stop();
    TypeNickname("Zed");
    ASSERT_TRUE(AwaitIdle());
    StepFrames(2);
    EXPECT_EQ(ToastText(toast), "ERROR!\n\nNICKNAME NOT CHANGED, TRY AGAIN");
    EXPECT_EQ(hubScreen->nameInputField->text, "QY100");
    EXPECT_FALSE(hub->data.isNicknameChanged);
}

TEST_F(LeagueHubTest, ASuccessfulChangeTakesTheNewNameEverywhereAndEndsTheMark) {
    SeedPlayer("QY100");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    TypeNickname("Zed");
    ASSERT_TRUE(AwaitIdle());
    StepFrames(2);
    // A success carries no "ERROR!" heading, unlike the refusals.
    EXPECT_EQ(ToastText(hubScreen->uiQuickPopUp.Get()), "NICKNAME SUCCESSFULLY CHANGED");
    EXPECT_EQ(hubScreen->nameInputField->text, "Zed");
    EXPECT_EQ(quillory::LoginInfo::getInstance()->GetPlayerNickname().value_or(""), "Zed");
    EXPECT_EQ(quillory::RoomService::PlayerName(), "Zed");
    EXPECT_TRUE(hub->data.isNicknameChanged);
    EXPECT_FALSE(ActiveAt(std::string(kHub) + "/Name/Notification"));
    std::optional<quillory::webservice::LeagueService::PlayerRecord> record;
    // Reads the name from the service's own record, since the checks above see only what the
    // client believes. The record is copied out, so the assertions run after the callback has
    // ended.
    service->WithLeague([&](quillory::webservice::LeagueService& l) { record = l.FindPlayer(kDevice); });
    // Fatal, because the next line reads through the optional and an empty one must not be
    // dereferenced.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->nickname, "Zed");
}

// Each case opens the hub afresh, and only the source of the time changes between them: the round
// ends are the same, so a server clock running ahead leaves less time.
TEST_F(LeagueHubTest, TheRoundsTimeLeftFollowsTheServersClockAndStopsAtZero) {
    struct Case {
        const char* faults;
        const char* common;
        const char* special;
    };
    // The service's Date header runs two minutes ahead (date-skew), or is missing (no-date: the
    // device's own clock holds).
    for (const Case& c : {Case{"none", "14h 0m", "6d 14h"}, Case{"date-skew=120", "13h 58m", "6d 13h"},
                          Case{"no-date", "14h 0m", "6d 14h"}}) {
        SCOPED_TRACE(c.faults);
        // Set before the start, so that the first answers the game receives already carry this
        // case's date, or none.
        SetFaults(c.faults);
        // The offset is static and would carry over from the case before. The case without a date
        // needs this most: no header comes to replace the two minutes learned from the skewed one.
        quillory::WebAccount::WebAccount::_serverTimeOffset = engine::TimeSpan();
        // The game starts only on the first turn; later turns keep the running menu and only ask
        // for the settings again.
        if (!menu) {
            ASSERT_NO_FATAL_FAILURE(StartGame());
        } else {
            // A fresh answer sets the server time again.
            quillory::LoginInfo::getInstance()->GetMultiplayerSettings();
            ASSERT_TRUE(AwaitIdle());
        }
        ASSERT_NO_FATAL_FAILURE(OpenHub());
        StepFrames(2);
        EXPECT_EQ(TimeLeft("Common"), c.common);
        EXPECT_EQ(TimeLeft("Special"), c.special);
        // The hub must be left before the next turn, as each case is checked on a visit of its
        // own.
        ASSERT_TRUE(SwitchBack());
    }
    SetFaults("none");
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    // A round already over shows 0 until fresh settings come, never a negative count.
    data->commonSettings->nextRoundStarts = engine::DateTime::UtcNow().AddSeconds(-75);
    StepFrames(2);
    EXPECT_EQ(TimeLeft("Common"), "0s");
    EXPECT_EQ(TimeLeft("Special"), "6d 14h");
}

// The boards go through three kinds of trouble in turn: answers that cannot be used, answers in
// the wrong order and answers that come too late. Each part leaves the hub again, so the next one
// begins with a new visit.
TEST_F(LeagueHubTest, FaultsLeaveTheBoardsLoadingAndLateAnswersForAVisitThatEndedAreDropped) {
    const int me = SeedPlayer("Me");
    const int rival = AddPlayer("rival", "Rival");
    SetScore(kCommon, rival, 500);
    SetScore(kCommon, me, 400);
    // Only the player has a special score, so the two lists differ and a board filled with the
    // other league's answer would show at once.
    SetScore(kSpecial, me, 300);
    ASSERT_NO_FATAL_FAILURE(StartGame());

    // Answers that fail or cannot be read leave both boards with their loading marks.
    for (const char* faults : {"status=500", "malformed", "not-ok"}) {
        SCOPED_TRACE(faults);
        SetFaults(faults);
        ASSERT_NO_FATAL_FAILURE(OpenHub());
        // The loading mark tells a failed board from an empty one: a board nobody has played on
        // shows the same four blank lines but with its mark gone.
        EXPECT_TRUE(Loading("Common"));
        EXPECT_TRUE(Loading("Special"));
        EXPECT_EQ(BoardLines("Common"), (Rows{"-", "-", "-", "-"}));
        ASSERT_TRUE(SwitchBack());
    }

    // The visit's three requests (both boards, then the crown table) answered last one first:
    // each board still gets its own league's list.
    SetFaults("reverse=3");
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    EXPECT_EQ(BoardLines("Common"), (Rows{"1.|Rival|500", "*2.|Me|400", "-", "-"}));
    EXPECT_EQ(BoardLines("Special"), (Rows{"*1.|Me|300", "-", "-", "-"}));
    // Back from the news tab the two boards load again, a pair answered the other way round.
    SetFaults("reverse=2");
    Tap(std::string(kHub) + "/Tabs/TabNews");
    // The menu takes no input while the tabs fade, so the tap back to the boards has to wait for
    // the fade to end.
    ASSERT_TRUE(StepUntil([&] { return menu->allowInputs(); }, 180));
    Tap(std::string(kHub) + "/Tabs/TabLeaderboards");
    // Checked before any answer can be awaited: the reload puts the mark back at once and does not
    // leave the old list standing as if it were current.
    EXPECT_TRUE(Loading("Common"));
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(BoardLines("Common"), (Rows{"1.|Rival|500", "*2.|Me|400", "-", "-"}));
    EXPECT_EQ(BoardLines("Special"), (Rows{"*1.|Me|300", "-", "-", "-"}));
    SetFaults("none");
    ASSERT_TRUE(SwitchBack());

    // Held while the player leaves; the service's news then changes, and the held answers come
    // after the hub has gone: they are dropped, and the next visit shows the new lists.
    SetFaults("hang");
    ASSERT_NO_FATAL_FAILURE(OpenHub(false));
    EXPECT_TRUE(Loading("Common"));
    ASSERT_TRUE(SwitchBack());
    // Changed while the answers are held, so the next visit can be told from the first: 900 puts
    // the player above the rival's 500, where 400 had been below it.
    SetScore(kCommon, me, 900);
    // Ending the fault lets the held answers go, and the wait below then sees them arrive at a hub
    // that is no longer shown.
    SetFaults("none");
    ASSERT_TRUE(AwaitIdle());
    // An answer that still wrote to the board would leave lines here or take the loading mark
    // away; both must be as they were when the player left.
    EXPECT_EQ(BoardLines("Common"), (Rows{"-", "-", "-", "-"}));
    EXPECT_TRUE(Loading("Common"));
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    EXPECT_EQ(BoardLines("Common"), (Rows{"*1.|Me|900", "2.|Rival|500", "-", "-"}));
}

// Crowns follow the legendary places and not the places on the board that shows them, so the
// scores are chosen to make the two orders differ.
TEST_F(LeagueHubTest, CrownsShowOnBoardsFilledAfterTheLegendaryTableHasCome) {
    const int me = SeedPlayer("Me");
    const int rival = AddPlayer("rival", "Rival");
    const int third = AddPlayer("third", "Third");
    const int fourth = AddPlayer("fourth", "Fourth");
    SetScore(kCommon, rival, 500);
    SetScore(kCommon, me, 400);
    SetScore(kCommon, third, 300);
    SetScore(kCommon, fourth, 200);
    // Legendary places: the player first, the third line's player second, the fourth's third and
    // the common leader only fourth.
    SetScore("LegendaryLeaderboard", me, 90);
    SetScore("LegendaryLeaderboard", rival, 1);
    SetScore("LegendaryLeaderboard", third, 50);
    SetScore("LegendaryLeaderboard", fourth, 40);
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    quillory::UiLeaderboardPanelMini& board = Board("Common");
    // Gives the sprite only while the image is active; a hidden image may still hold a sprite,
    // which would otherwise look like a crown.
    const auto crown = [&](size_t line) {
        const quillory::UiLeaderboardLineMini* shown = board.leaderboardLines[line].Get();
        const engine::ui::Image* image = shown->crownImage.Get();
        return image->gameObject->activeSelf() ? image->sprite : std::string("-");
    };
    // The table is asked for with the boards; boards loaded once it is there show the crowns.
    ASSERT_TRUE(data->playersWithCrown.has_value());
    // Loaded again (back from the news tab); a fourth legendary place has none.
    Tap(std::string(kHub) + "/Tabs/TabNews");
    ASSERT_TRUE(StepUntil([&] { return menu->allowInputs(); }, 180));
    Tap(std::string(kHub) + "/Tabs/TabLeaderboards");
    ASSERT_TRUE(AwaitIdle());
    // Line by line: Rival leads without a crown, the player is second with the first crown, Third
    // is third with the second one.
    EXPECT_EQ((Rows{crown(0), crown(1), crown(2)}), (Rows{"-", "ui/crown_1", "ui/crown_2"}));
}

TEST_F(LeagueHubTest, LosingTheInternetOrTheServerLeadsToTheMainMenuWithTheNotice) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // Taken before the hub opens, so the checks below can tell that a visit adds exactly one
    // listener and that leaving takes it away again.
    const size_t listeners = quillory::InternetConnectionStatus::ListenerCount();
    for (const char* lost : {"internet", "server"}) {
        SCOPED_TRACE(lost);
        ASSERT_NO_FATAL_FAILURE(OpenHub());
        EXPECT_EQ(quillory::InternetConnectionStatus::ListenerCount(), listeners + 1);
        // Coming back or a change of reachability does nothing.
        quillory::InternetConnectionStatus::SetInternetReachability(
            engine::NetworkReachability::NotReachable);
        // Half a second's worth of frames at 60 a second gives a wrong reaction time to begin
        // before the screen is checked.
        StepFrames(30);
        EXPECT_EQ(menu->CurrentScreen, Screens::MpMain);
        if (std::string(lost) == "internet") {
            quillory::InternetConnectionStatus::SetInternetConnection(false);
        } else {
            quillory::InternetConnectionStatus::SetDovetrixServerOnline(false);
        }
        ASSERT_TRUE(Settled(Screens::MainMenu));
        EXPECT_EQ(ToastText(menu->quickPopUpWifiWarning.Get()), "NO INTERNET");
        EXPECT_TRUE(ToastShown(menu->quickPopUpWifiWarning.Get()));
        EXPECT_EQ(quillory::InternetConnectionStatus::ListenerCount(), listeners);
        // Both are restored whichever was lost, because the state is static and the second turn
        // needs both connections up to open the hub.
        quillory::InternetConnectionStatus::SetInternetConnection(true);
        quillory::InternetConnectionStatus::SetDovetrixServerOnline(true);
        StepFrames(4);
        // The connection's return must not lead back to the hub; the player stays in the main
        // menu.
        EXPECT_EQ(menu->CurrentScreen, Screens::MainMenu);
    }
}

TEST_F(LeagueHubTest, TheTabsFadeWithTheMenusInputOffUntilBothFadesEnd) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    const std::string tabs = std::string(kHub) + "/Tabs/";
    // Taken after the hub has opened, since the visit itself has already loaded the board.
    const int loads = Handled(kCommon, "get_leaderboard2");
    Tap(tabs + "TabNews");
    // The flag turns with the tap and not at the end of the fade, so it tells which tab is wanted
    // while both groups are still partly visible.
    EXPECT_TRUE(hubScreen->isNewsVisible);
    EXPECT_FALSE(menu->allowInputs());
    ASSERT_TRUE(StepUntil([&] { return menu->allowInputs(); }, 180));
    // Input must not come back after the first fade: once it is on, neither group may still be
    // moving.
    EXPECT_FALSE(hubScreen->leaderboardsFader->isAnimating());
    EXPECT_FALSE(hubScreen->newsFader->isAnimating());
    EXPECT_FLOAT_EQ(hubScreen->newsFader->canvasGroup->alpha, 1.0f);
    EXPECT_FLOAT_EQ(hubScreen->leaderboardsFader->canvasGroup->alpha, 0.0f);

    // The open tab again changes nothing.
    Tap(tabs + "TabNews");
    EXPECT_TRUE(hubScreen->isNewsVisible);
    EXPECT_TRUE(menu->allowInputs());

    // Back to the boards: they load again.
    Tap(tabs + "TabLeaderboards");
    EXPECT_FALSE(hubScreen->isNewsVisible);
    EXPECT_FALSE(menu->allowInputs());
    ASSERT_TRUE(AwaitIdle());
    ASSERT_TRUE(StepUntil([&] { return menu->allowInputs(); }, 180));
    // One more load in all: neither the tap on the news tab nor the repeated one asked for the
    // board.
    EXPECT_EQ(Handled(kCommon, "get_leaderboard2"), loads + 1);
    EXPECT_FLOAT_EQ(hubScreen->leaderboardsFader->canvasGroup->alpha, 1.0f);

    // Leaving in the middle of a fade gives the menu its input back.
    Tap(tabs + "TabNews");
    EXPECT_FALSE(menu->allowInputs());
    // Called directly in the middle of the fade, so no screen switch of the menu's own can be what
    // turns the input back on.
    hubScreen->ScreenDeactivation();
    EXPECT_TRUE(menu->allowInputs());
}

TEST_F(LeagueHubTest, ThePadStartsOnPlayReachesEveryControlAndBGoesBack) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame(true));
    // Full batteries bring up the single-player banner, the first stop of the route below; without
    // it the step left from Play would have nowhere to land.
    hub->data.maxBattery = 5;
    hub->data.battery = 5;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    {
        engine::InputScript connect;
        connect.PadConnect(0, 0);
        input->Play(connect);
        StepFrames(2);
    }
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    EXPECT_EQ(Focused(), "Play");
    using B = engine::GamepadButton;
    struct Step {
        B button;
        const char* focus;
    };
    // Round the screen: the banner, both boards, both tabs, the name field, the card, and back.
    for (const Step& step :
         {Step{B::DpadLeft, "Singleplayer"}, Step{B::DpadUp, "Special"}, Step{B::DpadLeft, "Common"},
          Step{B::DpadUp, "TabLeaderboards"}, Step{B::DpadRight, "TabNews"},
          Step{B::DpadLeft, "TabLeaderboards"}, Step{B::DpadLeft, "Field"}, Step{B::DpadDown, "CarSelector"},
          Step{B::DpadRight, "Common"}, Step{B::DpadRight, "Special"}, Step{B::DpadDown, "Play"}}) {
        PadPress(step.button);
        EXPECT_EQ(Focused(), step.focus);
    }
    PadPress(B::East);
    ASSERT_TRUE(Settled(Screens::MainMenu));
}

// The car card's arrows are explicit links authored beside the pre-round screen's twin card: every
// link of a hub control must stay on the hub, and pad-right from an arrow reaches the board beside it.
TEST_F(LeagueHubTest, TheCarArrowsLeadToTheBoardsAndNoLinkLeavesTheHub) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame(true));
    {
        engine::InputScript connect;
        connect.PadConnect(0, 0);
        input->Play(connect);
        StepFrames(2);
    }
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    engine::GameObject* hubObject = engine::GameObject::Find(kHub);
    ASSERT_NE(hubObject, nullptr);
    for (auto* control : hubObject->GetComponentsInChildren<engine::ui::Selectable>(true)) {
        const engine::ui::Navigation& links = control->navigation;
        // The four links count only in explicit mode, so controls with another mode are passed
        // over.
        if (links.mode != engine::ui::NavigationMode::Explicit) {
            continue;
        }
        for (const engine::ui::Selectable* target : {links.selectOnLeft.Get(), links.selectOnRight.Get(),
                                                     links.selectOnUp.Get(), links.selectOnDown.Get()}) {
            // A link left empty is allowed; only one that is set can lead off the hub.
            if (target) {
                EXPECT_TRUE(target->transform->IsChildOf(hubObject->transform))
                    << control->gameObject->name << " leads to " << target->gameObject->name;
            }
        }
    }
    for (const char* arrow : {"/CarSelector/Panel/Right", "/CarSelector/Panel/Skin/Right"}) {
        engine::GameObject* from = engine::GameObject::Find(std::string(kHub) + arrow);
        ASSERT_NE(from, nullptr) << arrow;
        // An arrow that is not showing cannot hold the focus, so it is skipped and does not count
        // as a failure.
        if (!from->activeInHierarchy()) {
            continue;
        }
        // Puts the focus on the arrow directly, so that the press tests this one link and not the
        // way to it.
        quillory::Controller::SetSelectedObject(from);
        StepFrames(2);
        PadPress(engine::GamepadButton::DpadRight);
        EXPECT_EQ(Focused(), "Common") << arrow;
        engine::GameObject* now = quillory::Controller::selectedObject();
        // The name alone would not do, as an object on another screen could be called "Common"
        // too; it has to belong to the hub.
        EXPECT_TRUE(now && now->transform->IsChildOf(hubObject->transform)) << arrow;
    }
}

TEST_F(LeagueHubTest, FullBatteriesShowTheSinglePlayerBannerWithFocusOnPlay) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    hub->data.maxBattery = 5;
    hub->data.battery = 5;
    // The next refill lies far ahead, so none arrives during the test to fill up the battery spent
    // below.
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    const std::string banner = std::string(kHub) + "/Singleplayer";
    EXPECT_TRUE(ActiveAt(banner));
    EXPECT_EQ(Shown(banner + "/Value"), "5 / 5");
    // Spending a battery elsewhere leaves it until the next visit.
    hub->data.battery = 4;
    StepFrames(10);
    EXPECT_TRUE(ActiveAt(banner));
    EXPECT_EQ(Shown(banner + "/Value"), "5 / 5");
    Tap(banner);
    ASSERT_TRUE(Settled(Screens::Lobby));
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    EXPECT_FALSE(ActiveAt(banner));
}

TEST_F(LeagueHubTest, TheBoardsOpenTheLeagueScreenOnTheirLeague) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    // Both leagues in one run, so a screen that opened on the same board each time would fail one
    // of the two turns.
    for (const char* board : {"Special", "Common"}) {
        SCOPED_TRACE(board);
        ASSERT_NO_FATAL_FAILURE(OpenHub());
        Tap(std::string(kHub) + "/Tabs/Leaderboards/" + board);
        ASSERT_TRUE(Settled(Screens::MpLeaderboard));
        // The choice is kept twice, by the menu for the screen to come and by the screen once it
        // is open; both have to name the tapped league.
        EXPECT_EQ(menu->startLeaderboardType, std::string(board) == "Common"
                                                  ? quillory::UiManagerMenu::LEAGUE_COMMON
                                                  : quillory::UiManagerMenu::LEAGUE_SPECIAL);
        auto* screen = dynamic_cast<quillory::UiScreenMpLeaderboard*>(menu->uiScreenMpLeaderboard.Get());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->selectedLeaderboard, std::string(board) == "Common"
                                                   ? quillory::LeagueBoard::Common
                                                   : quillory::LeagueBoard::Special)
            << "the board screen opens on the tapped league";
    }
}

TEST_F(LeagueHubTest, TheNoticesOfTheTeamMatchShowOnceInRed) {
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    data->onlinePlayerCount(12345);
    // The two notices go to different toasts, so both can be read after one visit.
    data->wasDisconnected = true;
    data->maxCcuReached = true;
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    EXPECT_EQ(Shown(std::string(kHub) + "/Online/Count"), "12,345");
    EXPECT_EQ(ToastText(hubScreen->uiQuickPopUpWifiWarning.Get()), "<color=red>CONNECTION LOST</color>");
    EXPECT_EQ(ToastText(hubScreen->uiQuickPopUp.Get()), "<color=red>SERVERS ARE FULL</color>");
    // Showing a notice uses up its flag, or the next visit would show it again.
    EXPECT_FALSE(data->wasDisconnected);
    EXPECT_FALSE(data->maxCcuReached);
    // A later notice on the same toast replaces the earlier one.
    data->wasDisconnected = true;
    data->cannotConnect = true;
    // Called directly, as the hub is already open. With both flags set the two notices meet on one
    // toast, and the failed connection is the one left showing.
    hubScreen->CheckDisconnectionFlags();
    EXPECT_EQ(ToastText(hubScreen->uiQuickPopUpWifiWarning.Get()), "<color=red>CANNOT CONNECT</color>");
    EXPECT_FALSE(data->cannotConnect);
}

TEST_F(LeagueHubTest, PlayLeavesForTheOnlineLobbyAndNothingHeardAfterwardsReachesTheGoneHub) {
    SeedPlayer("QY1");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const size_t listeners = quillory::InternetConnectionStatus::ListenerCount();
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    // A nickname change still on its way when the scene goes.
    SetFaults("hang");
    TypeNickname("Later");
    Tap(std::string(kHub) + "/Play");
    ASSERT_TRUE(StepUntil([] { return quillory::UiManagerMenu::Instance() == nullptr; }, 120));
    ASSERT_NE(engine::GameObject::Find("MPLobbyCanvas"), nullptr);
    // The hub was destroyed without being hidden: it is no listener any more.
    EXPECT_EQ(quillory::InternetConnectionStatus::ListenerCount(), listeners);
    // Tells the listeners of a loss with the hub gone; one still registered would be called on a
    // destroyed screen.
    quillory::InternetConnectionStatus::SetInternetConnection(false);
    SetFaults("none");
    ASSERT_TRUE(AwaitIdle());
    // The late answer still counts for the login data, because the service did change the name.
    // Only the hub's part is left out, so the flag below stays false.
    EXPECT_EQ(quillory::LoginInfo::getInstance()->GetPlayerNickname().value_or(""), "Later");
    EXPECT_FALSE(hub->data.isNicknameChanged);
}

TEST_F(LeagueHubTest, TheLocalTwinNeverSetsTheRoomServicesName) {
    // Swaps only the component's type in the multiplayer slot, so the local screen runs with the
    // same fields and links. The scene has to be written before the game starts and loads it.
    WriteScene("Menu", MenuScene([](nlohmann::json& menu) {
                           for (auto& slot : menu["objects"][0]["children"]) {
                               if (slot["name"] == "MpMain") {
                                   for (auto& component : slot["components"]) {
                                       if (component["type"] == "UiScreenMpMain") {
                                           component["type"] = "UiScreenMpLocal";
                                       }
                                   }
                               }
                           }
                       }).dump());
    SeedPlayer("Me");
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(OpenHub());
    // Makes sure the swap took hold, or the check at the end would be about the wrong screen.
    ASSERT_NE(dynamic_cast<quillory::UiScreenMpLocal*>(hubScreen), nullptr);
    EXPECT_EQ(hubScreen->nameInputField->text, "Me");
    TypeNickname("Zed");
    ASSERT_TRUE(AwaitIdle());
    StepFrames(2);
    EXPECT_EQ(ToastText(hubScreen->uiQuickPopUp.Get()), "NICKNAME SUCCESSFULLY CHANGED");
    // Neither the visit nor the change handed a name on, though the login name was known and the
    // change succeeded.
    EXPECT_EQ(quillory::RoomService::PlayerName(), "");
}

TEST(NicknameAnswerText, ARefusalSaysWhyAndAFailureOnTheWaySaysItDidNotHappen) {
    using R = quillory::Operations::ChangeNicknameResult;
    struct Case {
        bool failed;
        R result;
        const char* term;
    };
    // No fixture starts the game here, so the language is chosen by hand before a text is looked
    // up.
    engine::Localization::SetCurrentLanguage("English");
    // The terms are keys and not always the text itself: "NICKNAME NOT CHANGED" is shown in the
    // toast as "NICKNAME NOT CHANGED, TRY AGAIN". Both sides are therefore compared after
    // translation.
    for (const Case& c : {Case{false, R::ok, "NICKNAME SUCCESSFULLY CHANGED"},
                          Case{true, R::duplicate_nickname, "NICKNAME ALREADY TAKEN"},
                          Case{true, R::wrong_nickname, "CHARACTERS NOT ALLOWED"},
                          Case{true, R::error, "NICKNAME NOT CHANGED"}}) {
        EXPECT_EQ(quillory::UiScreenMpMain::NicknameAnswerText(c.failed, c.result),
                  engine::Localization::GetTranslation(c.term));
    }
}

} // namespace
} // namespace league_hub_tests
