// The tier reward strip under a league board: building a league's cards (the old ones cleared and
// destroyed, ten tier cards and the no-reward card made from their template and filled), and a
// steady frame of the built strip with its carousel centred. A build happens inside a screen switch,
// which must stay within 8 ms; the steady frame must allocate nothing.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/ui/UISystem.h"
#include "game/menu/ILeagueBoard.h"
#include "game/menu/UiTierRewardController.h"
#include "game/online/MultiplayerData.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

using namespace engine;

class Board : public Component, public quillory::ILeagueBoard {
public:
    bool IsLoadedLeaderboard() const override { return true; }
    int MyRank() const override { return 7; }
};

constexpr const char* kStrip = R"({"objects": [{"name": "Strip",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                 {"type": "Canvas"}, {"type": "MultiplayerData"}],
  "children": [{"name": "Scroll", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [1300, 360]},
      {"type": "ScrollRect", "content": "Strip/Scroll/Content", "vertical": false, "movementType": "Unrestricted"},
      {"type": "UiScrollRectCenter", "content": "Strip/Scroll/Content", "center": "Strip/Scroll/Center"},
      {"type": "UiTierRewardController", "content": "Strip/Scroll/Content", "contentGrid": "Strip/Scroll/Content",
       "scrollRT": "Strip/Scroll", "scrollRectCenter": "Strip/Scroll", "tierRewardPrefab": "TierReward",
       "leaderboard": "Strip/Board"}],
    "children": [
      {"name": "Center", "components": [{"type": "RectTransform", "sizeDelta": [2, 2]}]},
      {"name": "Content", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [636, 360]},
        {"type": "GridLayoutGroup", "constraint": "FixedRowCount", "constraintCount": 1}]}]},
   {"name": "Board", "components": [{"type": "RectTransform"}]}]}]})";

std::filesystem::path StripAssets() {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillory-tier-strip-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* folder : {"templates", "text", "config"}) {
        std::filesystem::copy(shipped / folder, dir / folder, std::filesystem::copy_options::recursive);
    }
    std::ofstream(dir / "templates" / "TierStrip.json") << kStrip;
    return dir;
}

struct Strip {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ui::UISystem> ui;
    quillory::UiTierRewardController* controller = nullptr;

    Strip() {
        Log::SetQuiet(true);
        Paths::SetAssetsDir(StripAssets());
        engine = std::make_unique<Engine>();
        ui = std::make_unique<ui::UISystem>(*engine, ui::UISystemOptions{{1920.0f, 1080.0f}});
        GameObject* strip = Object::Instantiate("TierStrip");
        if (!strip) {
            throw std::runtime_error("the strip did not load");
        }
        strip->transform->Find("Board")->gameObject->AddComponent<Board>();
        controller =
            strip->transform->Find("Scroll")->gameObject->GetComponent<quillory::UiTierRewardController>();
        quillory::MultiplayerData* data = strip->GetComponent<quillory::MultiplayerData>();
        quillory::Operations::Settings settings;
        for (int tier = 1; tier <= 10; ++tier) {
            settings.rewards.push_back({tier * tier, tier % 2 ? "coins_2500" : "batteryrefill_3"});
        }
        data->commonSettings = settings;
        data->multiplayerSettingsLoadedCommon = true;
        data->multiplayerSettingsLoadedSpecial = true;
        engine->Step();
    }
};

// LoadCommon with everything ready builds at once: the cost a league change or screen switch pays.
void BM_TierStripBuild(benchmark::State& state) {
    Strip strip;
    for (auto _ : state) {
        strip.controller->LoadCommon(false);
        benchmark::DoNotOptimize(strip.controller->tierRewards.data());
        state.PauseTiming();
        // The cleared cards go at the end of a frame.
        strip.engine->Step();
        state.ResumeTiming();
    }
    state.counters["cards"] = static_cast<double>(strip.controller->tierRewards.size());
}
BENCHMARK(BM_TierStripBuild)->Unit(benchmark::kMicrosecond);

// The built strip, centred and still: a whole headless engine frame.
void BM_TierStripSteadyFrame(benchmark::State& state) {
    Strip strip;
    strip.controller->LoadCommon(false);
    for (int i = 0; i < 600; ++i) {
        strip.engine->Step();
    }
    const uint64_t before = testing_support::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        strip.engine->Step();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(testing_support::HeapAllocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_TierStripSteadyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
