// One interface frame of the round's screen: the testbed HUD (top bar, gauges, a cooldown ring,
// power-up buttons, a scrolling task list; about sixty widgets) under its round-over popup. A frame
// lays out every rectangle and layout group, lays out the texts that changed and builds the draw
// lists; it must stay a small part of a 16 ms frame.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace engine;
using namespace engine::ui;

struct Screen {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<UISystem> ui;
    Text* score = nullptr;
    Text* timer = nullptr;
    Text* coins = nullptr;
    ui::Image* paint = nullptr;

    // drawn: a 1440 x 960 window on SDL's offscreen driver whose renderer draws the lists.
    explicit Screen(bool drawn = false) {
        Log::SetQuiet(true);
        if (drawn) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            EngineOptions options;
            options.mode = EngineMode::Windowed;
            options.windowWidth = 1440;
            options.windowHeight = 960;
            options.windowFlags = RenderSystem::WindowFlags();
            options.pauseOnFocusLoss = false;
            engine = std::make_unique<Engine>(options);
            render = std::make_unique<RenderSystem>(*engine, RenderSystemOptions{false});
        } else {
            engine = std::make_unique<Engine>();
        }
        ui = std::make_unique<UISystem>(*engine, UISystemOptions{{1440.0f, 960.0f}});
        if (!SceneManager::LoadScene("UiTestbed")) {
            throw std::runtime_error("the UiTestbed scene did not load");
        }
        engine->Step();
        score = GameObject::Find("HudCanvas/TopBar/Score")->GetComponent<Text>();
        timer = GameObject::Find("HudCanvas/TopBar/Timer")->GetComponent<Text>();
        coins = GameObject::Find("HudCanvas/TopBar/Coins/Count")->GetComponent<Text>();
        paint = GameObject::Find("HudCanvas/Gauges/Paint/Fill")->GetComponent<ui::Image>();
        ui->Rebuild();
    }
    ~Screen() {
        ui.reset();
        render.reset();
        engine.reset();
    }
    size_t Quads() const {
        size_t n = 0;
        for (const UIDrawList& list : ui->DrawLists()) {
            n += list.quads.size();
        }
        return n;
    }
};

// Nothing changed since the last frame: rectangles, groups and quads, no text layout.
void BM_UiFrameSteady(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.ui->Rebuild();
        benchmark::DoNotOptimize(screen.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_UiFrameSteady)->Unit(benchmark::kMicrosecond);

// A playing round: the score, the timer and the coin counter change every frame and a gauge fills.
void BM_UiFrameCountersChanging(benchmark::State& state) {
    Screen screen;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        screen.score->text = "SCORE " + std::to_string(100000 + frame * 7);
        screen.timer->text = "01:" + std::to_string(10 + frame % 50);
        screen.coins->text = std::to_string(12000 + frame);
        screen.paint->fillAmount = static_cast<float>(frame % 100) / 100.0f;
        screen.ui->Rebuild();
        benchmark::DoNotOptimize(screen.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_UiFrameCountersChanging)->Unit(benchmark::kMicrosecond);

// The window changes size every frame: every rectangle, and so every text, is laid out afresh.
void BM_UiFrameEverythingRelaid(benchmark::State& state) {
    Screen screen;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        screen.ui->SetScreenSize({1440.0f + static_cast<float>(frame % 2) * 160.0f, 960.0f});
        screen.ui->Rebuild();
        benchmark::DoNotOptimize(screen.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_UiFrameEverythingRelaid)->Unit(benchmark::kMicrosecond);

// A whole headless engine frame with the screen up: input, updates (selectable states, scroll
// movement), then the UI's layout and draw lists in the Render phase.
void BM_EngineFrameWithScreen(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.engine->Step();
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_EngineFrameWithScreen)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A windowed frame with the screen drawn: updates, layout and lists as above, then the renderer
// turns about 220 quads into batches and draws them over a cleared frame (offscreen, Mesa).
void BM_EngineFrameWithScreenDrawn(benchmark::State& state) {
    Screen screen(true);
    if (!screen.render->HasDevice()) {
        state.SkipWithError("no OpenGL 3.3 context on this machine");
        return;
    }
    for (auto _ : state) {
        screen.engine->Step();
    }
    state.counters["quads"] = static_cast<double>(screen.Quads());
}
BENCHMARK(BM_EngineFrameWithScreenDrawn)->Unit(benchmark::kMicrosecond);

// The same windowed frame with the screen's canvases switched off: what the frame costs without the
// interface, to set the figure above against.
void BM_EngineFrameDrawnWithoutScreen(benchmark::State& state) {
    Screen screen(true);
    if (!screen.render->HasDevice()) {
        state.SkipWithError("no OpenGL 3.3 context on this machine");
        return;
    }
    for (GameObject* root : {GameObject::Find("HudCanvas"), GameObject::Find("PopupCanvas")}) {
        if (root) {
            root->SetActive(false);
        }
    }
    for (auto _ : state) {
        screen.engine->Step();
    }
}
BENCHMARK(BM_EngineFrameDrawnWithoutScreen)->Unit(benchmark::kMicrosecond);

} // namespace
