// One frame of the popup canvas with a popup up: the out-of-batteries offer (about forty widgets,
// five texts filled when it shows) over eleven hidden popup templates, the dimmer following its
// scale. A frame runs the queue's poll and dimmer routines, the popup's animator, the layout of
// every active rectangle and text, and the draw lists; it must stay a small part of a 16 ms frame.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/UISystem.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace {

using namespace engine;

// The shipped popup canvas alone, in a scene of its own.
std::filesystem::path PopupAssets() {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillory-popup-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* folder : {"templates", "animations", "text", "config"}) {
        std::filesystem::copy(shipped / folder, dir / folder, std::filesystem::copy_options::recursive);
    }
    std::ifstream in(shipped / "scenes" / "Loader.json");
    nlohmann::json loader = nlohmann::json::parse(in);
    nlohmann::json scene = {{"objects", nlohmann::json::array()}};
    for (const auto& object : loader["objects"]) {
        if (object["name"] == "PopupCanvas" || object["name"] == "EventSystem") {
            scene["objects"].push_back(object);
        }
    }
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Popups.json") << scene.dump();
    return dir;
}

struct Screen {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ui::UISystem> ui;
    std::unique_ptr<AnimationSystem> animation;

    Screen() {
        Log::SetQuiet(true);
        Paths::SetAssetsDir(PopupAssets());
        engine = std::make_unique<Engine>();
        ui = std::make_unique<ui::UISystem>(*engine, ui::UISystemOptions{{1920.0f, 1080.0f}});
        animation = std::make_unique<AnimationSystem>(*engine);
        if (!SceneManager::LoadScene("Popups")) {
            throw std::runtime_error("the popup canvas did not load");
        }
        engine->Step();
        quillory::PopupManager* popups = quillory::PopupManager::Instance();
        popups->ShowEnergyRefillPopup(false);
        for (int i = 0; i < 60; ++i) {
            engine->Step();
        }
        if (!popups->GetActualPopup()) {
            throw std::runtime_error("the popup did not show");
        }
    }
    size_t Quads() const {
        size_t quads = 0;
        for (const auto& list : ui->DrawLists()) {
            quads += list.quads.size();
        }
        return quads;
    }
};

// The popup shown and still: a whole headless engine frame.
void BM_EngineFrameWithPopup(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.engine->Step();
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_EngineFrameWithPopup)->Unit(benchmark::kMicrosecond);

// The window changes size every frame, so every rectangle and text of the popup is laid out again.
void BM_PopupFrameEverythingRelaid(benchmark::State& state) {
    Screen screen;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        screen.ui->SetScreenSize({1920.0f + static_cast<float>(frame % 2) * 320.0f, 1080.0f});
        screen.ui->Rebuild();
        benchmark::DoNotOptimize(screen.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_PopupFrameEverythingRelaid)->Unit(benchmark::kMicrosecond);

} // namespace
