// Whole frames of a city of boxes drawn offscreen (SDL's offscreen driver), as the round draws
// them: one orthographic camera at the round's slant, the sun with soft shadows, a handful of
// shared materials. Run from the release build: build/release/bench/bench_render
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct City {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::RenderSystem> render;
    std::vector<engine::MeshRenderer*> blocks;
};

// boxes blocks on a square grid, materials shared among them (or one copy each when ownMaterials).
std::unique_ptr<City> MakeCity(int boxes, bool ownMaterials, bool shadows) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto city = std::make_unique<City>();
    engine::EngineOptions options;
    options.mode = engine::EngineMode::Windowed;
    options.windowFlags = engine::RenderSystem::WindowFlags();
    options.pauseOnFocusLoss = false;
    city->engine = std::make_unique<engine::Engine>(options);
    city->render = std::make_unique<engine::RenderSystem>(*city->engine, engine::RenderSystemOptions{false});
    if (!city->render->HasDevice()) {
        return nullptr;
    }
    auto* cam = engine::GameObject::Create("Camera");
    cam->transform->SetPosition({-80.0f, 80.0f, 80.0f});
    cam->transform->SetEulerAngles({35.26f, 135.0f, 0.0f});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 40.0f;
    camera->farClipPlane = 400.0f;
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform->SetEulerAngles({55.0f, 160.0f, 0.0f});
    sun->AddComponent<engine::Light>()->shadows =
        shadows ? engine::LightShadows::Soft : engine::LightShadows::None;

    std::vector<std::shared_ptr<engine::Material>> palette;
    for (int i = 0; i < 8; ++i) {
        auto m = std::make_shared<engine::Material>(*engine::Material::Default());
        m->SetColor(
            engine::Color(0.4f + 0.07f * static_cast<float>(i), 0.5f, 0.9f - 0.08f * static_cast<float>(i)));
        palette.push_back(m);
    }
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))));
    auto box = engine::Mesh::Builtin("Box");
    for (int i = 0; i < boxes; ++i) {
        auto* go = engine::GameObject::Create("Block");
        float x = static_cast<float>(i % side) - static_cast<float>(side) * 0.5f;
        float z = static_cast<float>(i / side) - static_cast<float>(side) * 0.5f;
        float h = 0.5f + static_cast<float>((i * 7919) % 13) * 0.4f;
        go->transform->SetPosition({x * 1.6f, h * 0.5f, z * 1.6f});
        go->transform->SetLocalScale({1.2f, h, 1.2f});
        go->AddComponent<engine::MeshFilter>()->sharedMesh = box;
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(palette[static_cast<size_t>(i) % palette.size()]);
        if (ownMaterials) {
            r->material();
        }
        city->blocks.push_back(r);
    }
    return city;
}

void BM_CityFrame(benchmark::State& state) {
    auto city = MakeCity(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    if (!city) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    city->engine->Step();
    for (auto _ : state) {
        city->engine->Step();
        // Reading the frame back waits for the drawing to finish, so the time is the whole frame's.
        benchmark::DoNotOptimize(city->render->ReadLastFrame());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Args: boxes, a material copy per box (no batching across boxes), shadows.
BENCHMARK(BM_CityFrame)
    ->ArgNames({"boxes", "ownMaterials", "shadows"})
    ->Args({0, 0, 1})
    ->Args({1000, 0, 1})
    ->Args({3000, 0, 1})
    ->Args({6000, 0, 1})
    ->Args({3000, 0, 0})
    ->Args({3000, 1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
