// One interface frame of a single-player round with the shipped "GameGUI" open: the heads-up display
// over the round (gauges, goal lines, buttons, notification, power-up indicator), its top bar and
// hidden panels. A frame runs the HUD's own update, lays out every rectangle and the texts that
// changed, and builds the draw lists; it must stay a small part of a 16 ms frame.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/ui/game/GUIGame.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using namespace engine;

struct Round {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<ui::UISystem> ui =
        std::make_unique<ui::UISystem>(*engine, ui::UISystemOptions{{1920.0f, 1080.0f}});
    quillory::GUIGame* gui = nullptr;

    Round() {
        Log::SetQuiet(true);
        quillory::GameStateManager::ResetStatesToDefault();
        if (!SceneManager::LoadScene("GameGUI")) {
            throw std::runtime_error("the GameGUI scene did not load");
        }
        gui = Object::FindObjectOfType<quillory::GUIGame>();
        if (!gui) {
            throw std::runtime_error("the GameGUI scene has no GUIGame");
        }
        // Past the entry fade.
        for (int i = 0; i < 60; ++i) {
            engine->Step();
        }
    }
    ~Round() {
        ui.reset();
        engine.reset();
    }
    size_t Quads() const {
        size_t n = 0;
        for (const ui::UIDrawList& list : ui->DrawLists()) {
            n += list.quads.size();
        }
        return n;
    }
};

// Layout and draw lists alone, nothing changed since the last frame.
void BM_HudLayoutSteady(benchmark::State& state) {
    Round round;
    for (auto _ : state) {
        round.ui->Rebuild();
        benchmark::DoNotOptimize(round.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(round.Quads());
}
BENCHMARK(BM_HudLayoutSteady)->Unit(benchmark::kMicrosecond);

// A whole engine frame of a round in play: paint, damage and fuel change every frame, so the
// gauges move and their percentage texts are laid out again.
void BM_HudFramePlaying(benchmark::State& state) {
    Round round;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        round.gui->UpdatePaint(static_cast<float>(frame % 1000) / 10.0f);
        round.gui->SetHealth(1.0f - static_cast<float>(frame % 100) / 100.0f, 0);
        round.gui->SetFuel(static_cast<float>(frame % 300) / 300.0f, 0);
        round.engine->Step();
        benchmark::DoNotOptimize(round.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(round.Quads());
}
BENCHMARK(BM_HudFramePlaying)->Unit(benchmark::kMicrosecond);

// The pause screen over the round: its panel, three toggles and two buttons on top of the HUD's.
void BM_HudFramePaused(benchmark::State& state) {
    Round round;
    round.gui->ExecutePauseButton();
    round.engine->Step();
    for (auto _ : state) {
        round.engine->Step();
        benchmark::DoNotOptimize(round.ui->DrawLists().data());
    }
    state.counters["quads"] = static_cast<double>(round.Quads());
}
BENCHMARK(BM_HudFramePaused)->Unit(benchmark::kMicrosecond);

} // namespace
