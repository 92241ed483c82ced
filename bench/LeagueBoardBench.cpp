// The league board list with its tier strip under it: drawing a league's board (the old rows
// destroyed, a 100-line board cut to 31 rows with its separator, each row made from its template
// and filled), and a steady frame of the drawn board and built strip. A draw happens inside a
// screen switch or a league change, which must stay within 8 ms; the steady frame must allocate
// nothing.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/ui/UISystem.h"
#include "game/menu/UiLeaderboardController.h"
#include "game/menu/UiTierRewardController.h"
#include "game/online/MultiplayerData.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace engine;
using quillory::LeagueBoard;
using quillory::Operations;

// Draws one league's leaderboard and its tier strip in a headless engine, with no server behind
// them, and times the draw and the still frames after it. The JSON below is the scene; BoardAssets
// writes it as a template into a scratch copy of the assets, and League instantiates it by name,
// fills in reward settings by hand and keeps pointers to the two controllers. Each benchmark
// builds its own League outside the timed loop, so loading is not measured. The assets directory
// must be set before the engine is made and the template is asked for.
constexpr const char* kBoard = R"({"objects": [{"name": "League",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                 {"type": "Canvas"}, {"type": "MultiplayerData"}],
  "children": [
   {"name": "Board", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [1300, 460]},
      {"type": "ScrollRect", "content": "League/Board/Content", "horizontal": false, "movementType": "Clamped"},
      {"type": "UiScrollRectSnap", "scrollRect": "League/Board", "contentPanel": "League/Board/Content", "center": "League/Board/Center"},
      {"type": "UiLeaderboardController", "uiLeaderboardLinePrefab": "LeaderboardLine",
       "leaderboardSeparatorPrefab": "LeaderboardSeparator", "viewport": "League/Board", "content": "League/Board/Content",
       "contentGrid": "League/Board/Content", "scrollRectSnap": "League/Board", "loading": "League/Board/Loading"}],
    "children": [
      {"name": "Center", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -230], "sizeDelta": [2, 2]}]},
      {"name": "Content", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]},
        {"type": "GridLayoutGroup", "cellSize": [1300, 63], "constraint": "FixedColumnCount", "constraintCount": 1}]},
      {"name": "Loading", "components": [{"type": "RectTransform"}]}]},
   {"name": "Strip", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-40, 300]},
      {"type": "ScrollRect", "content": "League/Strip/Content", "vertical": false, "movementType": "Unrestricted"},
      {"type": "UiScrollRectCenter", "content": "League/Strip/Content", "center": "League/Strip/Center"},
      {"type": "UiTierRewardController", "content": "League/Strip/Content", "contentGrid": "League/Strip/Content",
       "scrollRT": "League/Strip", "scrollRectCenter": "League/Strip", "tierRewardPrefab": "TierReward",
       "leaderboard": "League/Board"}],
    "children": [
      {"name": "Center", "components": [{"type": "RectTransform", "sizeDelta": [2, 2]}]},
      {"name": "Content", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [636, 300]},
        {"type": "GridLayoutGroup", "constraint": "FixedRowCount", "constraintCount": 1}]}]}]}]})";

// Works in a scratch copy, so the extra template never lands among the shipped assets. The old
// directory is removed first because a recursive copy without an overwrite option fails on files
// that already exist, as they would after an earlier run. A filesystem error throws and ends the
// setup.
std::filesystem::path BoardAssets() {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillory-league-board-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* folder : {"templates", "text", "config"}) {
        std::filesystem::copy(shipped / folder, dir / folder, std::filesystem::copy_options::recursive);
    }
    // The unnamed stream closes at the end of this statement, so the template is complete on disk
    // before the path is returned. Its file name has to match the name League passes to
    // Instantiate.
    std::ofstream(dir / "templates" / "LeagueBench.json") << kBoard;
    return dir;
}

// 100 players; the logged-in player (id 0 without a login) at position 50.
std::vector<Operations::LeaderboardLine> HundredLines() {
    std::vector<Operations::LeaderboardLine> lines;
    for (int i = 0; i < 100; ++i) {
        Operations::LeaderboardLine line;
        // Rank and score run in opposite directions without ties: index 0 is rank 1 with 5000,
        // index 99 is rank 100 with 5000 - 693 = 4307. The logged-in player at index 50 therefore
        // has rank 51 and the name Player51.
        line.rank = i + 1;
        line.score = 5000 - 7 * i;
        line.carIndex = i % 12;
        // Cycles through -1, 0 and 1, so the rows do not all carry the same skin index.
        line.skinIndex = i % 3 - 1;
        line.player = Operations::Player(i == 50 ? 0 : 1000 + i, Operations::Platform::Android,
                                         "Player" + std::to_string(i + 1), "US");
        lines.push_back(line);
    }
    return lines;
}

// Shared setup for both benchmarks. The UI system is built on a reference to the engine and is
// declared after it, so it is destroyed first; keep that order. The two controller pointers own
// nothing and are usable only while the engine lives.
struct League {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ui::UISystem> ui;
    quillory::UiLeaderboardController* board = nullptr;
    quillory::UiTierRewardController* strip = nullptr;
    std::vector<Operations::LeaderboardLine> lines = HundredLines();

    League() {
        Log::SetQuiet(true);
        Paths::SetAssetsDir(BoardAssets());
        engine = std::make_unique<Engine>();
        ui = std::make_unique<ui::UISystem>(*engine, ui::UISystemOptions{{1920.0f, 1080.0f}});
        GameObject* root = Object::Instantiate("LeagueBench");
        // Checked here because the lookups below dereference the root and its children straight
        // away.
        if (!root) {
            throw std::runtime_error("the board did not load");
        }
        board = root->transform->Find("Board")->gameObject->GetComponent<quillory::UiLeaderboardController>();
        strip = root->transform->Find("Strip")->gameObject->GetComponent<quillory::UiTierRewardController>();
        quillory::MultiplayerData* data = root->GetComponent<quillory::MultiplayerData>();
        Operations::Settings settings;
        // Five tiers in ascending order of their last rank, the final one reaching the last of the
        // 100 lines. Odd ranks (1 and 3) get the coins, even ones (10, 50 and 100) the battery
        // refill.
        for (int toRank : {1, 3, 10, 50, 100}) {
            settings.rewards.push_back({toRank, toRank % 2 ? "coins_2500" : "batteryrefill_3"});
        }
        data->commonSettings = settings;
        // The settings come from this constructor and not from a service, so the loaded flags are
        // raised by hand, after the settings are in place.
        data->multiplayerSettingsLoadedCommon = true;
        data->multiplayerSettingsLoadedSpecial = true;
        // One frame with the settings present, before either benchmark calls into the controllers.
        engine->Step();
    }
};

// A fresh 100-line board drawn as 31 rows: the cost a league change pays when the answer comes.
void BM_LeagueBoardDraw(benchmark::State& state) {
    League league;
    for (auto _ : state) {
        league.board->ShowFreshBoard(LeagueBoard::Common, league.lines);
        benchmark::DoNotOptimize(league.board->lines.data());
        state.PauseTiming();
        // The cleared rows go at the end of a frame.
        league.engine->Step();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(league.board->lines.size());
}
BENCHMARK(BM_LeagueBoardDraw)->Unit(benchmark::kMicrosecond);

// The drawn board, eased to the player's row, and the built strip, still: a whole headless frame.
void BM_LeagueBoardSteadyFrame(benchmark::State& state) {
    League league;
    league.board->ShowFreshBoard(LeagueBoard::Common, league.lines);
    league.strip->LoadCommon(false);
    // Untimed frames in which the easing to the player's row comes to rest and one-time work is
    // done, so that neither is counted as steady cost.
    for (int i = 0; i < 600; ++i) {
        league.engine->Step();
    }
    // Read after the warm-up, so the difference taken below leaves out what loading, drawing and
    // settling allocated.
    const uint64_t before = testing_support::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        league.engine->Step();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(testing_support::HeapAllocations() - before) / static_cast<double>(frames);
    state.counters["rows"] = static_cast<double>(league.board->lines.size());
    state.counters["cards"] = static_cast<double>(league.strip->tierRewards.size());
}
BENCHMARK(BM_LeagueBoardSteadyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
