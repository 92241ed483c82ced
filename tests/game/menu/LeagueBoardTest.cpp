// The league board screen and its list against the local league service, as the player meets
// them: the boards cut and separated by place, the own row coloured and eased to, the tabs by
// finger and pad, the counts and countdowns, the per-visit cache, answers that come too late for
// the league shown, and the service's faults.
#include "engine/audio/AudioPlayLog.h"
#include "engine/core/DateTime.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiTierReward.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/UiCanvasGroupFader.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/utility/Functions.h"
#include "tests/game/menu/LeagueBoardFixture.h"

#include <gtest/gtest.h>

namespace league_board_tests {
namespace {

using quillory::Operations;
using quillory::Screens;
using quillory::UiLeaderboardController;

// Both ends are included, so Span(41, 61) gives 21 ranks; an end below the start gives none.
std::vector<int> Span(int from, int to) {
    std::vector<int> ranks;
    for (int r = from; r <= to; ++r) {
        ranks.push_back(r);
    }
    return ranks;
}
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One board and how the list must show it. Position counts from 0 while ranks count from 1:
// position 50 is rank 51, whose window runs from 41 to 61 after the top ten, with the separator
// before rank 41.
struct BoardCase {
    const char* name;
    int lines;
    // The player's position on the board (0-based); -1 when the player is not on it.
    int position;
    std::vector<int> ranks;
    // The rank of the row the separator stands before; 0 for none.
    int separatorBefore;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const BoardCase& c, std::ostream* out) {
    *out << c.name;
}

class LeagueBoardCaseTest : public LeagueBoardFixture, public testing::WithParamInterface<BoardCase> {};

TEST_P(LeagueBoardCaseTest, BoardIsCutSeparatedAndEasedToTheOwnRow) {
    const BoardCase& c = GetParam();
    // PlacePlayer adds the player as one more line, so one demo player fewer keeps the board at
    // c.lines.
    StartOnline(c.position >= 0 ? c.lines - 1 : c.lines);
    if (c.position >= 0) {
        PlacePlayer(c.position);
    }
    OpenBoard();
    ASSERT_TRUE(AwaitBoard());
    // The count's answer too, however busy the machine.
    ASSERT_TRUE(AwaitIdle());
    // Two seconds' worth of frames at 60 a second for the easing to end, since the geometry checks
    // at the bottom need a list at rest.
    StepFrames(120);

    EXPECT_EQ(Ranks(), c.ranks);
    const std::vector<std::string> rows = Rows();
    // The index among all rows, with the separator counted; -1 until one is found, so a second one
    // fails the check in the loop.
    int separatorAt = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == "---") {
            EXPECT_EQ(separatorAt, -1) << "a second separator at row " << i;
            separatorAt = static_cast<int>(i);
        }
    }
    if (c.separatorBefore == 0) {
        EXPECT_EQ(separatorAt, -1);
    } else {
        ASSERT_GE(separatorAt, 0);
        ASSERT_LT(separatorAt + 1, static_cast<int>(rows.size()));
        // rfind with position 0 is a starts-with test. The dot and the space belong to the prefix,
        // or rank 1 would also match rank 11.
        EXPECT_EQ(
            rows[static_cast<size_t>(separatorAt) + 1].rfind(std::to_string(c.separatorBefore) + ". ", 0), 0u)
            << rows[static_cast<size_t>(separatorAt) + 1];
    }
    // Every second row has the background, counted without the separator.
    for (size_t i = 0; i < list->lines.size(); ++i) {
        EXPECT_EQ(list->lines[i]->background->activeSelf(), i % 2 == 1) << "row " << i;
    }
    EXPECT_FALSE(ActiveAt(std::string(kBoard) + "/Loading"));
    EXPECT_FALSE(Text("League/Info/Players/Count").empty());

    quillory::UiLeaderboardLine* own = OwnRow();
    if (c.position < 0) {
        EXPECT_EQ(list->myRank, 0);
        EXPECT_EQ(own, nullptr);
        return;
    }
    EXPECT_EQ(list->myRank, c.position + 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->rank->DisplayedText(), std::to_string(c.position + 1) + ".");
    EXPECT_EQ(own->cupsText->color, own->colorMyName);
    EXPECT_EQ(own->rank->color, own->colorMyName);
    for (const auto& row : list->lines) {
        if (row.Get() != own) {
            EXPECT_EQ(row->name->color, (engine::Color{1, 1, 1, 1})) << row->rank->DisplayedText();
        }
    }
    // The list has eased so that the player's row lies in the view.
    ui.Rebuild();
    // World frames of the board's window and of the own row, read after the rebuild so they match
    // the latest scroll position. The unit of slack allows for rounding.
    const engine::Rect view = Find(kBoard)->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    const engine::Rect mine = own->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    EXPECT_GE(mine.yMin(), view.yMin() - 1.0f) << "own row below the view";
    EXPECT_LE(mine.yMax(), view.yMax() + 1.0f) << "own row above the view";
}

// The cases sit on the limits of the cut. Without the player, 35 lines are shown whole and 36 are
// cut to 20. Rank 16 counts as near the top: 30 lines and no separator. For rank 96 the window
// would run from 86 to 106 and stops at the board's end, 100. Rank 21 is the first far one: its
// window starts at 11, so no rank is missing, yet the separator stands before it.
INSTANTIATE_TEST_SUITE_P(
    Boards, LeagueBoardCaseTest,
    testing::Values(BoardCase{"Lines35Absent", 35, -1, Span(1, 35), 11},
                    BoardCase{"Lines36Absent", 36, -1, Span(1, 20), 11},
                    BoardCase{"Lines100At15", 100, 15, Span(1, 30), 0},
                    BoardCase{"Lines100At50", 100, 50, Join(Span(1, 10), Span(41, 61)), 41},
                    BoardCase{"Lines100At95", 100, 95, Join(Span(1, 10), Span(86, 100)), 86},
                    BoardCase{"Lines40At5", 40, 5, Span(1, 20), 0},
                    BoardCase{"Lines30AtRank21", 30, 20, Span(1, 30), 11}),
    [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

// The cut and the separator on boards the service would not send: ranks out of order or repeated,
// the player twice. Whatever comes, at most one separator and the last of the player's lines.
TEST(LeagueBoardCutTest, OddBoardsGiveOneSeparatorAtMostAndTheLastOwnLine) {
    // Builds lines with rank and id alone, in the order given; nothing is sorted, so a case can
    // hold orders a ranking would not.
    const auto board = [](std::vector<std::pair<int, int>> rankAndId) {
        std::vector<Operations::LeaderboardLine> lines;
        for (auto [rank, id] : rankAndId) {
            Operations::LeaderboardLine line;
            line.rank = rank;
            line.player.id_player = id;
            lines.push_back(line);
        }
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<Operations::LeaderboardLine> lines;
        // An index into lines, not a rank as in BoardCase; -1 for no separator.
        int separatorAt;
    };
    // The player's id is 9 in each case. In the first case that id is missing, and the first rank
    // past ten, 12 at index 1, takes the separator; the later fall to 3 and the ranks 15 and 30
    // add none. Where the player comes twice, the last line at rank 25 counts as far, although the
    // first is rank 1.
    const Case cases[] = {
        {"falling again after the top", board({{5, 1}, {12, 2}, {3, 3}, {15, 4}, {9, 5}, {30, 6}}), 1},
        {"first line already below ten", board({{11, 1}, {12, 2}, {2, 3}, {14, 4}}), 0},
        {"all in the top ten", board({{1, 1}, {2, 2}, {10, 3}}), -1},
        {"player at rank 20 is near", board({{1, 1}, {11, 7}, {20, 9}}), -1},
        {"player twice, the last far below", board({{1, 9}, {11, 2}, {25, 9}}), 1},
        {"empty", board({}), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiLeaderboardController::SeparatorBefore(c.lines, 9), c.separatorAt) << c.name;
    }
    // On a long board the last line with the player's id decides the window.
    std::vector<std::pair<int, int>> lines;
    // The player stands at indices 3 and 44, so at ranks 4 and 45. The other ids start at 100 and
    // cannot meet the player's.
    for (int i = 0; i < 60; ++i) {
        lines.emplace_back(i + 1, i == 3 || i == 44 ? 9 : 100 + i);
    }
    // Rank 45 wins over rank 4: ten top lines, then ranks 35 to 55, 21 lines. The window therefore
    // starts at index 10.
    const UiLeaderboardController::CutResult cut = UiLeaderboardController::CutData(board(lines), 9);
    EXPECT_EQ(cut.myRank, 45);
    ASSERT_EQ(cut.lines.size(), 10u + 21u);
    EXPECT_EQ(cut.lines[10].rank, 35);
    EXPECT_EQ(cut.lines.back().rank, 55);
}

class LeagueBoardTest : public LeagueBoardFixture {
protected:
    void TapTab(const char* tab) { Tap(std::string(kScreen) + "/Tabs/Tab" + tab); }
    // The fade-out, the league change and the fade-in.
    void AwaitFade() {
        // The fader is at rest before the fade begins, so waiting for the end alone could pass at
        // once. A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(AwaitThat([&] { return screen->leaderboardFader->isAnimating(); }, 120));
        ASSERT_TRUE(AwaitThat([&] { return !screen->leaderboardFader->isAnimating(); }, 400));
    }
    // A running total for the service's life, not for one visit, so tests compare it with all
    // requests made so far.
    int Requests(const char* module, const char* operation) { return service->Handled(module, operation); }
    // Uses the game's own formatter, so the tests compare the time left and not the way it is
    // written.
    std::string TimeLeft(int64_t seconds) {
        return quillory::Functions::GetTimeFormat(
            engine::TimeSpan::FromSeconds(static_cast<double>(seconds)));
    }
    int64_t CommonRoundEnd() {
        int64_t end = 0;
        service->WithLeague(
            [&](LeagueService& league) { end = league.RoundEnd("CommonLeaderboard", service->Now()); });
        return end;
    }
};

TEST_F(LeagueBoardTest, TabsByFingerShowEachLeagueWithItsNameTimerCountAndBoard) {
    StartOnline(12);
    // One more player in the common league only, so the counts tell the leagues apart.
    service->WithLeague([&](LeagueService& league) {
        // With score 1 the extra player stays far below the top score of 1,000, so the first row
        // is still Pixel1's while the count becomes 13 instead of 12.
        const int id = league.AddPlayer("extra", "Extra");
        league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", service->Now()), id, 1, 0,
                        -1, service->Now());
    });
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    ASSERT_TRUE(AwaitIdle());

    struct Step {
        const char* tab;
        LeagueBoard league;
        const char* name;
        bool timer;
        const char* count;
        const char* topScore;
    };
    // The walk starts and ends on the common league, so each tap is a real change and the last
    // goes back to a league already seen in this visit. The legendary league has no timer.
    const Step steps[] = {
        {"Special", LeagueBoard::Special, "SPECIAL LEAGUE", true, "12", "2,000"},
        {"Legendary", LeagueBoard::Legendary, "LEGENDARY LEAGUE", false, "12", "5,000"},
        {"Common", LeagueBoard::Common, "COMMON LEAGUE", true, "13", "1,000"},
    };
    EXPECT_EQ(Text("League/Info/Name"), "COMMON LEAGUE");
    EXPECT_EQ(Text("League/Info/Players/Count"), "13");
    for (const Step& step : steps) {
        engine::AudioPlayLog::Clear();
        TapTab(step.tab);
        EXPECT_EQ(engine::AudioPlayLog::Entries().size(), 1u) << step.tab << ": one click";
        AwaitFade();
        ASSERT_TRUE(AwaitBoard()) << step.tab;
        ASSERT_TRUE(AwaitIdle());
        StepFrames(5);
        EXPECT_EQ(screen->selectedLeaderboard, step.league) << step.tab;
        EXPECT_EQ(Text("League/Info/Name"), step.name);
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/League/Info/Timer"), step.timer) << step.tab;
        EXPECT_EQ(Text("League/Info/Players/Count"), step.count) << step.tab;
        ASSERT_FALSE(Rows().empty());
        EXPECT_EQ(Rows().front(), std::string("1. Pixel1 ") + step.topScore) << step.tab;
        EXPECT_TRUE(ToggleOf(step.league)->isOn);
        EXPECT_TRUE(quillory::UiManagerMenu::Instance()->allowInputs());

        // The tab of the league shown does nothing, not even a click.
        engine::AudioPlayLog::Clear();
        TapTab(step.tab);
        StepFrames(30);
        EXPECT_TRUE(engine::AudioPlayLog::Entries().empty()) << step.tab;
        EXPECT_FALSE(screen->leaderboardFader->isAnimating());
    }
}

// Taps a tab and looks at the menu in the middle of the fade and after it: input has to be off for
// the first and on again for the second.
TEST_F(LeagueBoardTest, MenuInputIsOffWhileTheLeagueFades) {
    StartOnline(5);
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    EXPECT_TRUE(menu->allowInputs());
    TapTab("Special");
    ASSERT_TRUE(AwaitThat([&] { return screen->leaderboardFader->isAnimating(); }, 60));
    StepFrames(2);
    EXPECT_FALSE(menu->allowInputs());
    ASSERT_TRUE(AwaitThat([&] { return !screen->leaderboardFader->isAnimating(); }, 400));
    StepFrames(2);
    EXPECT_TRUE(menu->allowInputs());
}

TEST_F(LeagueBoardTest, PadMovesAlongTheTabsAndAChoosesOne) {
    StartOnline(8, ShippedLoaderOnTelevision());
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    engine::InputScript connect;
    connect.PadConnect(0, 0);
    input->Play(connect);
    StepFrames(3);
    // With the selection emptied first, the focus found next must come from SelectFocusOnScreen
    // and not from an earlier step.
    quillory::Controller::SetSelectedObject(nullptr);
    screen->SelectFocusOnScreen();
    EXPECT_EQ(quillory::Controller::selectedObject(), ToggleOf(LeagueBoard::Common)->gameObject);

    const auto press = [&](engine::GamepadButton button) {
        engine::InputScript script;
        // Held for two frames, then 40 more pass after the script for the focus or the chosen
        // league to follow.
        script.PadButtonDown(0, 0, button).PadButtonUp(2, 0, button);
        input->Play(script);
        StepFrames(script.Length() + 40);
    };
    press(engine::GamepadButton::DpadRight);
    EXPECT_EQ(quillory::Controller::selectedObject(), ToggleOf(LeagueBoard::Special)->gameObject);
    press(engine::GamepadButton::DpadRight);
    EXPECT_EQ(quillory::Controller::selectedObject(), ToggleOf(LeagueBoard::Legendary)->gameObject);
    // The south button chooses the focused tab. press has already run some 40 frames, so the fade
    // is under way and waiting for its end is enough.
    press(engine::GamepadButton::South);
    ASSERT_TRUE(AwaitThat([&] { return !screen->leaderboardFader->isAnimating(); }, 400));
    ASSERT_TRUE(AwaitBoard());
    EXPECT_EQ(screen->selectedLeaderboard, LeagueBoard::Legendary);
    EXPECT_EQ(Text("League/Info/Name"), "LEGENDARY LEAGUE");
}

// Down from the tab onto the board eased to the player's own line, line by line to the last of a
// board taller than its view, then up to the first: each focused line lies inside the view; up from
// the first leads back onto the tabs.
TEST_F(LeagueBoardTest, PadStepsAlongTheLinesAndTheFocusedOneIsScrolledIntoView) {
    StartOnline(30, ShippedLoaderOnTelevision());
    // Thirty demo players and the player at rank 21 make 31 lines. The player's window, 11 to 31,
    // adjoins the top ten, so the whole board is in the list with nothing cut out.
    PlacePlayer(20);
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    ASSERT_EQ(list->lines.size(), 31u);
    engine::InputScript connect;
    connect.PadConnect(0, 0);
    input->Play(connect);
    StepFrames(60);
    quillory::Controller::SetSelectedObject(nullptr);
    screen->SelectFocusOnScreen();
    ASSERT_EQ(quillory::Controller::selectedObject(), ToggleOf(LeagueBoard::Common)->gameObject);

    // Rebuilds the layout first, or the frame could be from before the last scroll.
    const auto onScreen = [&](const engine::GameObject* go) {
        ui.Rebuild();
        return go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    };
    const engine::Rect view = onScreen(list->viewport->gameObject);
    // If every line fitted in the view, nothing would have to scroll and the checks below would
    // prove nothing.
    ASSERT_LT(view.height, 31 * UiLeaderboardController::ROW_HEIGHT)
        << "the board must be taller than its view";
    const auto press = [&](engine::GamepadButton button) {
        engine::InputScript script;
        script.PadButtonDown(0, 0, button).PadButtonUp(2, 0, button);
        input->Play(script);
        StepFrames(script.Length() + 4);
    };
    // Finds the selected object among the lines by identity; -1 means the focus is elsewhere, such
    // as on a tab.
    const auto focusedLine = [&]() -> int {
        const engine::GameObject* selected = quillory::Controller::selectedObject();
        for (size_t i = 0; i < list->lines.size(); ++i) {
            if (list->lines[i]->gameObject == selected) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const auto expectFocusInView = [&](int line) {
        // Asserted first because a -1 would become a huge index in the cast below. The assertion
        // leaves just this lambda, and the loops go on.
        ASSERT_EQ(focusedLine(), line);
        const engine::Rect shown = onScreen(list->lines[static_cast<size_t>(line)]->gameObject);
        EXPECT_GE(shown.yMin(), view.yMin() - 0.5f);
        EXPECT_LE(shown.yMax(), view.yMax() + 0.5f);
    };
    // Down from the tab: onto the line the eased board shows first under the tabs.
    press(engine::GamepadButton::DpadDown);
    // Which line comes first depends on where the easing has put the board, so it is read here and
    // not fixed in advance.
    const int first = focusedLine();
    ASSERT_GE(first, 0);
    expectFocusInView(first);
    const int last = static_cast<int>(list->lines.size()) - 1;
    for (int line = first + 1; line <= last; ++line) {
        SCOPED_TRACE("down to line " + std::to_string(line));
        press(engine::GamepadButton::DpadDown);
        expectFocusInView(line);
    }
    for (int line = last - 1; line >= 0; --line) {
        SCOPED_TRACE("up to line " + std::to_string(line));
        press(engine::GamepadButton::DpadUp);
        expectFocusInView(line);
    }
    press(engine::GamepadButton::DpadUp);
    const engine::GameObject* above = quillory::Controller::selectedObject();
    // Any tab will do: the check compares the parents, so it asks for a sibling of the common tab
    // and not for a certain one.
    EXPECT_TRUE(above && above->transform->parent() == ToggleOf(LeagueBoard::Common)->transform->parent())
        << "up from the first line leads onto the tabs, not to " << (above ? above->name : "nothing");
}

TEST_F(LeagueBoardTest, ALeagueSeenBeforeInTheVisitIsRedrawnAfterAPauseWithoutARequest) {
    StartOnline(20);
    OpenBoard(LeagueBoard::Special);
    ASSERT_TRUE(AwaitBoard());
    const std::vector<std::string> special = Rows();
    TapTab("Common");
    AwaitFade();
    ASSERT_TRUE(AwaitBoard());
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Requests("SpecialLeaderboard", "get_leaderboard2"), 1);

    TapTab("Special");
    // Timing starts when the list has changed league, behind the fade-out, so the length of that
    // fade stays out of the count.
    ASSERT_TRUE(AwaitThat([&] { return list->ShownLeague() == LeagueBoard::Special; }, 400));
    int frames = 0;
    // The cap of 60 frames turns a board that does not load into a failed check instead of an
    // endless loop.
    while (!list->isLoaded && frames < 60) {
        StepFrames(1);
        ++frames;
    }
    // 0.3 s at 60 frames a second, without a word to the service.
    EXPECT_GE(frames, 17);
    // 0.3 times 60 is 18 frames; one fewer and two more are let through.
    EXPECT_LE(frames, 20);
    EXPECT_EQ(Rows(), special);
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(Requests("SpecialLeaderboard", "get_leaderboard2"), 1);

    // A new visit asks again.
    quillory::UiManagerMenu::Instance()->SwitchToScreen(Screens::MainMenu, 0.3f);
    ASSERT_TRUE(StepUntil(
        [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == Screens::MainMenu; }, 200));
    OpenBoard(LeagueBoard::Special);
    ASSERT_TRUE(AwaitBoard());
    EXPECT_EQ(Requests("SpecialLeaderboard", "get_leaderboard2"), 2);
}

TEST_F(LeagueBoardTest, AnswersForALeagueNoLongerShownAreDropped) {
    StartOnline(12);
    service->WithLeague([&](LeagueService& league) {
        // The extra common player makes a late count show itself: 13 would mean the common answer
        // got through, 12 is the special league's.
        const int id = league.AddPlayer("extra", "Extra");
        league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", service->Now()), id, 1, 0,
                        -1, service->Now());
    });
    // The common board and count are held while the player moves on to the special league.
    SetFaults("hang");
    OpenBoard(LeagueBoard::Common);
    StepFrames(10);
    TapTab("Special");
    AwaitFade();
    EXPECT_EQ(screen->selectedLeaderboard, LeagueBoard::Special);
    // Both leagues have been asked for by now; lifting the fault lets the answers come while the
    // special league is shown.
    SetFaults("none");
    ASSERT_TRUE(AwaitBoard());
    ASSERT_TRUE(AwaitIdle());
    StepFrames(5);
    EXPECT_EQ(list->ShownLeague(), LeagueBoard::Special);
    EXPECT_EQ(Rows().front(), "1. Pixel1 2,000");
    EXPECT_EQ(list->lines.size(), 12u);
    EXPECT_EQ(Text("League/Info/Players/Count"), "12");
    // A late answer is dropped whole: it is not kept for a later look at that league either.
    EXPECT_FALSE(list->Cache(LeagueBoard::Common));
    ASSERT_TRUE(list->Cache(LeagueBoard::Special));

    // Two board requests answered last one first: the special board comes, then the common one late.
    SetFaults("reverse=2");
    // The common board is asked for first and the legendary one second, without the screen's fade.
    // Reversed, the legendary answer comes first and the common one after it, for a league that is
    // no longer shown.
    list->LoadLeaderboardCommon();
    list->LoadLeaderboardLegendary();
    ASSERT_TRUE(AwaitBoard());
    ASSERT_TRUE(AwaitIdle());
    EXPECT_EQ(list->ShownLeague(), LeagueBoard::Legendary);
    EXPECT_EQ(Rows().front(), "1. Pixel1 5,000");
    EXPECT_FALSE(list->Cache(LeagueBoard::Common));
}

// The request is held while its screen is destroyed, and let go afterwards. There is no screen
// left to look at, so the test passes when the requests come to an end and the frames after them
// run through.
TEST_F(LeagueBoardTest, AnAnswerAfterTheScreenIsGoneIsDropped) {
    StartOnline(5);
    SetFaults("hang");
    OpenBoard(LeagueBoard::Common);
    StepFrames(5);
    engine::Object::Destroy(screen->gameObject);
    // Lets the destruction take effect before the service answers; otherwise the answer could
    // still meet a living screen.
    StepFrames(2);
    SetFaults("none");
    EXPECT_TRUE(AwaitIdle());
    StepFrames(5);
}

TEST_F(LeagueBoardTest, FaultsLeaveTheLoadingMarkAndTheCountNotAvailable) {
    struct Case {
        const char* faults;
        bool countAvailable;
    };
    // A malformed count reads as 0 players in the online layer; the board itself cannot be read.
    const Case cases[] = {{"status=500", false}, {"malformed", true}, {"not-ok", false}};
    // Started without faults, since the login needs a working service too; each fault begins just
    // before the board opens.
    StartOnline(30);
    for (const Case& c : cases) {
        SetFaults(c.faults);
        OpenBoard(LeagueBoard::Common);
        ASSERT_TRUE(AwaitIdle()) << c.faults;
        StepFrames(60);
        EXPECT_FALSE(list->isLoaded) << c.faults;
        EXPECT_TRUE(list->lines.empty()) << c.faults;
        EXPECT_TRUE(ActiveAt(std::string(kBoard) + "/Loading")) << c.faults;
        EXPECT_EQ(Text("League/Info/Players/Count") == "N/A", !c.countAvailable) << c.faults;
        // The strip waits for the board and stays empty.
        EXPECT_TRUE(strip->tierRewards.empty()) << c.faults;
        SetFaults("none");
        quillory::UiManagerMenu::Instance()->SwitchToScreen(Screens::MainMenu, 0.3f);
        ASSERT_TRUE(StepUntil(
            [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == Screens::MainMenu; }, 200));
    }
    // And the board draws on the next visit once the service behaves.
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    EXPECT_EQ(list->lines.size(), 30u);
    ASSERT_TRUE(AwaitThat([&] { return !strip->tierRewards.empty(); }, 300));
}

TEST_F(LeagueBoardTest, AHungOrLostServiceLeavesTheLoadingMark) {
    StartOnline(10);
    SetFaults("hang");
    OpenBoard(LeagueBoard::Legendary);
    // A held request neither succeeds nor fails, so there is no event to wait for and a fixed
    // number of frames has to do.
    StepFrames(120);
    EXPECT_FALSE(list->isLoaded);
    EXPECT_TRUE(ActiveAt(std::string(kBoard) + "/Loading"));
    SetFaults("none");
    ASSERT_TRUE(AwaitBoard());

    // The service goes away: the next league's board and count fail.
    service.reset();
    // From here on service is null, so Requests and CommonRoundEnd, which go through it, can no
    // longer be called in this test.
    TapTab("Special");
    AwaitFade();
    ASSERT_TRUE(AwaitIdle());
    StepFrames(10);
    EXPECT_FALSE(list->isLoaded);
    EXPECT_TRUE(list->lines.empty());
    EXPECT_TRUE(ActiveAt(std::string(kBoard) + "/Loading"));
    EXPECT_EQ(Text("League/Info/Players/Count"), "N/A");
}

// The service's own clock is the device's; the skew is only in its Date header, which the game
// takes the server time from.
TEST_F(LeagueBoardTest, TheCountdownFollowsTheServersDateHeader) {
    // Set in the options before StartOnline, so the service is skewed from the first answer the
    // game sees.
    options.faults = *quillory::webservice::ParseFaults("date-skew=3600");
    StartOnline(3);
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    StepFrames(2);
    // The server is an hour ahead, so an hour less is left: a round that ends in 10,000 seconds by
    // the device's clock shows 6,400.
    EXPECT_EQ(Text("League/Info/Timer"), TimeLeft(CommonRoundEnd() - DeviceSeconds() - 3600));
}

TEST_F(LeagueBoardTest, WithoutADateHeaderTheCountdownKeepsTheDevicesClock) {
    options.faults = *quillory::webservice::ParseFaults("no-date");
    StartOnline(3);
    OpenBoard(LeagueBoard::Special);
    ASSERT_TRUE(AwaitBoard());
    StepFrames(2);
    int64_t end = 0;
    service->WithLeague(
        [&](LeagueService& league) { end = league.RoundEnd("SpecialLeaderboard", service->Now()); });
    // Nothing is taken off here, unlike with a skewed date: without the header, server time and
    // device time must agree.
    EXPECT_EQ(Text("League/Info/Timer"), TimeLeft(end - DeviceSeconds()));
}

TEST_F(LeagueBoardTest, ARoundAlreadyOverCountsDownToZeroNotBelow) {
    StartOnline(3);
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    ASSERT_TRUE(AwaitIdle());
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    // Written once all answers are in, so none can overwrite it. The next round began 75 seconds
    // ago, so the time left is -75 seconds and must show as zero.
    data->commonSettings->nextRoundStarts =
        quillory::WebAccount::WebAccount::ServerUtcNow() - engine::TimeSpan::FromSeconds(75);
    StepFrames(2);
    EXPECT_EQ(Text("League/Info/Timer"), TimeLeft(0));
}

TEST_F(LeagueBoardTest, OpeningOnALeagueMarksTheOtherTabAndLeavingResetsTheRankMoves) {
    StartOnline(6);
    PlacePlayer(2);
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    struct Case {
        LeagueBoard league;
        bool commonMark;
        bool specialMark;
    };
    const Case cases[] = {{LeagueBoard::Special, true, false}, {LeagueBoard::Common, false, true}};
    for (const Case& c : cases) {
        // Set anew for each case, because leaving the board clears two of them. Common and special
        // both have a move, so the mark missing on the opened tab comes from the opening and not
        // from a zero.
        data->leaderboardProgressCommon = 3;
        data->leaderboardProgressSpecial = -2;
        data->leaderboardProgressLegendary = 4;
        OpenBoard(c.league);
        ASSERT_TRUE(AwaitBoard());
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/Tabs/TabCommon/Notify"), c.commonMark);
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/Tabs/TabSpecial/Notify"), c.specialMark);
        EXPECT_TRUE(ToggleOf(c.league)->isOn);
        quillory::UiManagerMenu::Instance()->SwitchToScreen(Screens::MainMenu, 0.3f);
        ASSERT_TRUE(StepUntil(
            [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == Screens::MainMenu; }, 200));
        // Leaving clears the common and the special move, whichever of the two was opened; the
        // legendary one keeps its 4.
        EXPECT_EQ(data->leaderboardProgressCommon, 0);
        EXPECT_EQ(data->leaderboardProgressSpecial, 0);
        EXPECT_EQ(data->leaderboardProgressLegendary, 4);
    }
    // Choosing the common tab takes its mark away.
    OpenBoard(LeagueBoard::Special);
    ASSERT_TRUE(AwaitBoard());
    TapTab("Common");
    AwaitFade();
    EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/Tabs/TabCommon/Notify"));
}

TEST_F(LeagueBoardTest, TheOwnRowShowsTheLastScoresRankMove) {
    StartOnline(6);
    PlacePlayer(2);
    struct Case {
        int progress;
        const char* up;
        const char* down;
    };
    // The sign picks the mark: -2 shows only the negative one, 4 the positive one with a plus
    // added, and 0 neither.
    const Case cases[] = {{0, nullptr, nullptr}, {-2, nullptr, "-2"}, {4, "+4", nullptr}};
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    for (const Case& c : cases) {
        data->leaderboardProgressLegendary = c.progress;
        OpenBoard(LeagueBoard::Legendary);
        ASSERT_TRUE(AwaitBoard());
        quillory::UiLeaderboardLine* own = OwnRow();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->rankMovePositive->activeSelf(), c.up != nullptr) << c.progress;
        EXPECT_EQ(own->rankMoveNegative->activeSelf(), c.down != nullptr) << c.progress;
        if (c.up) {
            EXPECT_EQ(own->rankMovePositiveValue->DisplayedText(), c.up);
        }
        if (c.down) {
            EXPECT_EQ(own->rankMoveNegativeValue->DisplayedText(), c.down);
        }
        for (const auto& row : list->lines) {
            if (row.Get() != own) {
                EXPECT_FALSE(row->rankMovePositive->activeSelf() || row->rankMoveNegative->activeSelf());
            }
        }
        quillory::UiManagerMenu::Instance()->SwitchToScreen(Screens::MainMenu, 0.3f);
        ASSERT_TRUE(StepUntil(
            [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == Screens::MainMenu; }, 200));
    }
}

TEST_F(LeagueBoardTest, ServerDataIsShownSafelyCarsCrownsAndNicknamesAsTyped) {
    StartOnline(0);
    std::vector<int> ids;
    struct Line {
        const char* nickname;
        int car;
        int skin;
    };
    const Line lines[] = {{"<color=red>Red</color>", 99, -1},
                          {"Plain", 2, 7},
                          {"Skinned", 3, 1},
                          {"Own", 1, -1},
                          {"Minus", -5, 0}};
    service->WithLeague([&](LeagueService& league) {
        const int64_t now = service->Now();
        // Falling scores, 900 down to 500, keep the rows in the order of the table, so one index
        // serves rows and expectations.
        int score = 900;
        for (const Line& line : lines) {
            const int id = league.AddPlayer(std::string("seed-") + line.nickname, line.nickname);
            league.SetScore("CommonLeaderboard", league.RoundId("CommonLeaderboard", now), id, score,
                            line.car, line.skin, now);
            ids.push_back(id);
            score -= 100;
        }
    });
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    // Places 1 to 3 have a crown; 4 and 0 lie just outside and must show none.
    data->playersWithCrown = std::vector<quillory::MultiplayerData::PlayerWithCrown>{
        {ids[0], 1}, {ids[1], 3}, {ids[2], 4}, {ids[3], 0}, {ids[4], 2}};
    OpenBoard(LeagueBoard::Common);
    ASSERT_TRUE(AwaitBoard());
    ASSERT_EQ(list->lines.size(), 5u);
    const quillory::CarPreferences& cars = *hub->carPreferences.Get();
    struct Shown {
        std::string name;
        std::string car;
        const char* crown;
    };
    // A car outside the known range, 99 or -5, falls back to ui/car. A known car with skin -1 or 7
    // shows the car's own picture, while skin 1 of car 3 has a picture to itself.
    const Shown expected[] = {
        {"<color=red>Red</color>", "ui/car", "ui/crown_1"},
        {"Plain", cars.carSettings[2].uiSprite, "ui/crown_3"},
        {"Skinned", cars.carSettings[3].skinSettings[1].uiSprite, nullptr},
        {"Own", cars.carSettings[1].uiSprite, nullptr},
        {"Minus", "ui/car", "ui/crown_2"},
    };
    for (size_t i = 0; i < 5; ++i) {
        const quillory::UiLeaderboardLine& row = *list->lines[i];
        EXPECT_EQ(row.name->DisplayedText(), expected[i].name) << i;
        // With rich text off, the tags in the first nickname are shown as letters and do not
        // colour the text.
        EXPECT_FALSE(row.name->richText) << i;
        EXPECT_EQ(row.carImage->sprite, expected[i].car) << i;
        EXPECT_EQ(row.crownSprite->gameObject->activeSelf(), expected[i].crown != nullptr) << i;
        if (expected[i].crown) {
            EXPECT_EQ(row.crownSprite->sprite, expected[i].crown) << i;
        }
    }
}

TEST_F(LeagueBoardTest, TheStripUnderTheBoardLightsThePlayersTier) {
    StartOnline(70);
    struct Case {
        LeagueBoard league;
        int position;
        int lit;
    };
    // Common tiers end at ranks 1, 3, 10, 50 and 100; the legendary ones are ranks 1 to 3.
    const Case cases[] = {
        {LeagueBoard::Common, 6, 2}, {LeagueBoard::Legendary, 1, 1}, {LeagueBoard::Legendary, 3, 3}};
    // Position 6 is rank 7, past 1 and 3 but within 10, so index 2 is lit. Legendary rank 2 lights
    // index 1, and rank 4, past the three single ranks, lights index 3.
    for (const Case& c : cases) {
        PlacePlayer(c.position);
        OpenBoard(c.league);
        ASSERT_TRUE(AwaitBoard());
        ASSERT_TRUE(AwaitThat([&] { return strip->scrollRectCenter->activated; }, 600));
        EXPECT_EQ(strip->LitIndex(), c.lit) << c.position;
        quillory::UiManagerMenu::Instance()->SwitchToScreen(Screens::MainMenu, 0.3f);
        ASSERT_TRUE(StepUntil(
            [] { return quillory::UiManagerMenu::Instance()->CurrentScreen == Screens::MainMenu; }, 200));
    }
}

TEST_F(LeagueBoardTest, NextShowsOnlyWhenNotOpenedFromTheHubAndLeadsOn) {
    StartOnline(4);
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    // The second argument says the league hub came before; there Next is hidden and the focus goes
    // to the tab, while below, without the hub, it goes to Next.
    OpenBoard(LeagueBoard::Common, true);
    EXPECT_FALSE(ActiveAt(std::string(kScreen) + "/Tabs/Next"));
    screen->SelectFocusOnScreen();
    EXPECT_EQ(quillory::Controller::selectedObject(), ToggleOf(LeagueBoard::Common)->gameObject);
    // Escape goes back to the league hub.
    engine::InputScript escape;
    escape.KeyDown(0, engine::KeyCode::Escape).KeyUp(1, engine::KeyCode::Escape);
    input->Play(escape);
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == Screens::MpMain && !menu->isSwitching; }, 200));
    menu->SwitchToScreen(Screens::MainMenu, 0.3f);
    ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == Screens::MainMenu; }, 200));

    struct Case {
        bool sale;
        bool interstitials;
        Screens arrives;
        std::vector<Screens> stack;
    };
    const Case cases[] = {{false, true, Screens::MpMain, {}},
                          {true, false, Screens::StoreCars, {Screens::MainMenu}}};
    for (const Case& c : cases) {
        hub->data.carSale.foundCar = c.sale;
        quillory::BuildPreferences::Instance()->showInterstitial = c.interstitials;
        const int interstitials = adverts.interstitialsShown;
        OpenBoard(LeagueBoard::Common, false);
        ASSERT_TRUE(ActiveAt(std::string(kScreen) + "/Tabs/Next"));
        screen->SelectFocusOnScreen();
        EXPECT_EQ(quillory::Controller::selectedObject(), Find(std::string(kScreen) + "/Tabs/Next"));
        engine::AudioPlayLog::Clear();
        Tap(std::string(kScreen) + "/Tabs/Next");
        EXPECT_EQ(engine::AudioPlayLog::Entries().size(), 1u);
        ASSERT_TRUE(StepUntil([&] { return menu->CurrentScreen == c.arrives && !menu->isSwitching; }, 200))
            << static_cast<int>(menu->CurrentScreen) << " allow " << menu->allowInputs();
        StepFrames(40);
        if (c.sale) {
            EXPECT_EQ(menu->screensStack, c.stack);
        }
        // An interstitial only where the build shows them.
        EXPECT_EQ(adverts.interstitialsShown - interstitials, c.interstitials ? 1 : 0);
        menu->SwitchToScreen(Screens::MainMenu, 0.3f);
        ASSERT_TRUE(
            StepUntil([&] { return menu->CurrentScreen == Screens::MainMenu && !menu->isSwitching; }, 200));
    }
    hub->data.carSale.foundCar = false;
}

TEST_F(LeagueBoardTest, TheResultsTestButtonIsADeveloperControlOfTheEditorProfileOnly) {
    StartOnline(2);
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    quillory::BuildPreferences* build = quillory::BuildPreferences::Instance();
    struct Case {
        quillory::PlatformSettingsType profile;
        bool shown;
        Screens arrives;
    };
    const Case cases[] = {{quillory::PlatformSettingsType::AndroidMobile, false, Screens::MpLeaderboard},
                          {quillory::PlatformSettingsType::Editor, true, Screens::MpAfter}};
    // The build preferences are one shared instance, so the profile is kept and put back at the
    // end.
    const quillory::PlatformSettingsType before = build->platformSettingsType;
    for (const Case& c : cases) {
        build->platformSettingsType = c.profile;
        OpenBoard(LeagueBoard::Common);
        EXPECT_EQ(ActiveAt(std::string(kScreen) + "/Tabs/TestAfter"), c.shown);
        // Called directly and not tapped, so it runs where the button is hidden too; on the mobile
        // profile the call itself must leave the screen as it is.
        screen->ExecuteTestButtonAfter();
        // The refused case has no switch to wait for, so both cases get the same fixed 60 frames.
        StepFrames(60);
        EXPECT_EQ(menu->CurrentScreen, c.arrives);
        menu->SwitchToScreen(Screens::MainMenu, 0.3f);
        ASSERT_TRUE(
            StepUntil([&] { return menu->CurrentScreen == Screens::MainMenu && !menu->isSwitching; }, 200));
    }
    build->platformSettingsType = before;
}

TEST_F(LeagueBoardTest, ComingFromTheTeamResultsAlternatesTheStartingLeague) {
    StartOnline(2);
    quillory::UiManagerMenu* menu = quillory::UiManagerMenu::Instance();
    // Each opening from the team results turns this flag over and the new value picks the league:
    // from false to true gives common, then special, then common again.
    hub->data.shouldShowLeaderboardCommon = false;
    for (LeagueBoard expected : {LeagueBoard::Common, LeagueBoard::Special, LeagueBoard::Common}) {
        menu->SwitchToScreen(Screens::MpAfter, 0.3f);
        ASSERT_TRUE(
            StepUntil([&] { return menu->CurrentScreen == Screens::MpAfter && !menu->isSwitching; }, 200));
        OpenBoard(LeagueBoard::Legendary);
        EXPECT_EQ(screen->selectedLeaderboard, expected);
        EXPECT_EQ(hub->data.shouldShowLeaderboardCommon, expected == LeagueBoard::Common);
    }
}

} // namespace
} // namespace league_board_tests
