#pragma once

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/EngineFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace render_testing {

inline void WriteText(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Channels within tolerance (0..255) of the colour.
inline ::testing::AssertionResult PixelIs(const engine::Image& image, int x, int y, engine::Color c,
                                          int tolerance = 3) {
    engine::Image::Rgba p = image.GetPixel(x, y);
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    int want[3] = {byte(c.r), byte(c.g), byte(c.b)};
    int got[3] = {p.r, p.g, p.b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(want[i] - got[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << got[0] << ", " << got[1] << ", " << got[2]
                   << "), expected (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A windowed engine on SDL's offscreen video driver with a render system that draws. A machine
// where no OpenGL 3.3 context can be made skips the test, saying so.
class RenderFixture : public testing_support::EngineFixture {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::EngineOptions options;
        options.mode = engine::EngineMode::Windowed;
        options.windowWidth = kWidth;
        options.windowHeight = kHeight;
        options.windowFlags = engine::RenderSystem::WindowFlags();
        options.pauseOnFocusLoss = false;
        RestartEngine(options);
        render = std::make_unique<engine::RenderSystem>(Engine(), engine::RenderSystemOptions{false});
        if (!render->HasDevice()) {
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << render->error();
        }
    }
    ~RenderFixture() override { render.reset(); }

    // Steps one frame and reads what it showed.
    engine::Image Frame() {
        StepFrames(1);
        return render->ReadLastFrame();
    }

    // Looks straight down from above the origin: screen right is world +x, screen up world +z.
    engine::Camera* TopDownCamera(float size = 5.0f, engine::Color background = engine::Color::black) {
        auto* go = engine::GameObject::Create("Camera");
        go->transform->SetPosition({0.0f, 20.0f, 0.0f});
        go->transform->SetEulerAngles({90.0f, 0.0f, 0.0f});
        auto* cam = go->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = size;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = background;
        cam->nearClipPlane = 0.1f;
        cam->farClipPlane = 100.0f;
        return cam;
    }

    // Lit in a scene without a light: the colour shows as it is.
    static std::shared_ptr<engine::Material> Solid(engine::Color color) {
        auto m = std::make_shared<engine::Material>(*engine::Material::Default());
        m->SetColor(color);
        return m;
    }

    engine::MeshRenderer* Shape(const char* mesh, engine::Vector3 position, engine::Vector3 scale,
                                std::shared_ptr<engine::Material> material, int layer = 0) {
        auto* go = engine::GameObject::Create(mesh);
        go->layer = layer;
        go->transform->SetPosition(position);
        go->transform->SetLocalScale(scale);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Builtin(mesh);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }

    // The image pixel (rows from the top) where a world point lands for the camera.
    static std::pair<int, int> PixelOf(const engine::Camera& cam, engine::Vector3 world) {
        engine::Vector3 s = cam.WorldToScreenPoint(world);
        return {static_cast<int>(std::floor(s.x)), kHeight - 1 - static_cast<int>(std::floor(s.y))};
    }

    std::unique_ptr<engine::RenderSystem> render;
};

} // namespace render_testing
