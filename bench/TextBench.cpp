// A screen of the heads-up display shows about forty labels. Laying them out must stay well inside a
// frame once their glyphs are in the atlas (warm), and a screen's first appearance, which also opens the
// faces and rasterises every glyph (cold), should not stall the game.
#include "engine/core/Paths.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/text/fonts/GlyphAtlas.h"
#include "engine/text/fonts/TextLayout.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

struct Label {
    std::string text;
    engine::TextSettings settings;
    engine::Vector2 rect;
};

// Forty terms of the language, sized and aligned as HUD labels are: counters, titles, buttons, notes.
std::vector<Label> HudLabels(const std::string& language) {
    std::ifstream in(engine::Paths::AssetsDir() / "text" / "terms.json");
    const auto table = nlohmann::json::parse(in);
    std::vector<Label> labels;
    int i = 0;
    for (const auto& [term, texts] : table["terms"].items()) {
        if (labels.size() == 40) {
            break;
        }
        auto text = texts.find(language);
        if (text == texts.end()) {
            continue;
        }
        Label label;
        label.text = text->get<std::string>();
        label.settings.fontSize = 18 + (i % 4) * 10;
        label.settings.alignment = static_cast<engine::TextAnchor>(i % 9);
        label.settings.resizeTextForBestFit = i % 3 == 0;
        label.settings.resizeTextMinSize = 14;
        label.settings.resizeTextMaxSize = 48;
        label.rect = {220.0f, 60.0f};
        labels.push_back(std::move(label));
        ++i;
    }
    // Counters change every frame.
    for (int n = 0; labels.size() < 40; ++n) {
        labels.push_back({std::to_string(1250 + n * 37), {}, {120.0f, 40.0f}});
    }
    return labels;
}

engine::FontDesc FontFor(const std::string& language) {
    const auto settings = engine::FontSettings::LoadFile(engine::FontSettings::DefaultPath());
    return settings.ForLanguage(language, settings.DefaultFont(), 24).font;
}

size_t LayOut(engine::Font& font, const std::vector<Label>& labels) {
    size_t glyphs = 0;
    for (const auto& label : labels) {
        glyphs += engine::TextLayout::Build(font, label.text, label.settings, label.rect).glyphs.size();
    }
    return glyphs;
}

// A new font each time: faces opened, every glyph rasterised and packed.
void HudLabelsCold(benchmark::State& state, std::string language) {
    const auto labels = HudLabels(language);
    const auto desc = FontFor(language);
    size_t glyphs = 0;
    for (auto _ : state) {
        const auto font = engine::Font::Load(desc);
        glyphs = LayOut(*font, labels);
        benchmark::DoNotOptimize(glyphs);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

// The faces already open (another font holds them), the atlas empty: what a screen's first show costs in
// a running game, where fonts are loaded once.
void HudLabelsEmptyAtlas(benchmark::State& state, std::string language) {
    const auto labels = HudLabels(language);
    const auto desc = FontFor(language);
    const auto keepFacesOpen = engine::Font::Load(desc);
    size_t glyphs = 0;
    for (auto _ : state) {
        const auto font = engine::Font::Load(desc);
        glyphs = LayOut(*font, labels);
        benchmark::DoNotOptimize(glyphs);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

void HudLabelsWarm(benchmark::State& state, std::string language) {
    const auto labels = HudLabels(language);
    const auto font = engine::Font::Load(FontFor(language));
    LayOut(*font, labels);
    const uint64_t version = font->Atlas().Version();
    size_t glyphs = 0;
    for (auto _ : state) {
        glyphs = LayOut(*font, labels);
        benchmark::DoNotOptimize(glyphs);
    }
    if (font->Atlas().Version() != version) {
        state.SkipWithError("the warm pass rasterised glyphs");
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

BENCHMARK_CAPTURE(HudLabelsCold, English, std::string("English"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HudLabelsCold, Japanese, std::string("Japanese"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HudLabelsEmptyAtlas, English, std::string("English"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HudLabelsEmptyAtlas, Japanese, std::string("Japanese"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HudLabelsWarm, English, std::string("English"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HudLabelsWarm, Japanese, std::string("Japanese"))->Unit(benchmark::kMicrosecond);

} // namespace
