#pragma once

#include "engine/animation/AnimationSystem.h"
#include "engine/core/Paths.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/settings/AESKrypto.h"
#include "tests/game/GameFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

// The shipped game (its assets and the generated maps, as the game reads them, unless the test
// brings its own copy) in a window on
// SDL's offscreen driver, with every system a drawn round or menu needs. A machine without an
// OpenGL 3.3 context skips the test.
class WindowedGameFixture : public GameFixture {
protected:
    // Call from SetUp. A test that edits its own copy of the assets first keeps that folder.
    void OpenWindow(int width, int height, bool shippedAssets = true) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (shippedAssets) {
            engine::Paths::SetAssetsDir(QUILLORY_ASSETS_DIR);
            (void)quillory::AESKrypto::ReloadConfig();
        }
        quillory::GameStateManager::ResetStatesToDefault();
        quillory::GuiManager::SetGui(nullptr);
        engine::EngineOptions options;
        options.mode = engine::EngineMode::Windowed;
        options.windowWidth = width;
        options.windowHeight = height;
        options.windowFlags = engine::RenderSystem::WindowFlags();
        options.pauseOnFocusLoss = false;
        RestartEngine(options);
        render = std::make_unique<engine::RenderSystem>(Engine(), engine::RenderSystemOptions{false});
        if (!render->HasDevice()) {
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << render->error();
        }
        animation = std::make_unique<engine::AnimationSystem>(Engine());
        physics = std::make_unique<engine::PhysicsSystem>(Engine());
        navigation = std::make_unique<engine::NavigationSystem>(Engine());
        devices = std::make_unique<engine::InputSystem>(Engine());
        ui = std::make_unique<engine::ui::UISystem>(Engine());
    }
    ~WindowedGameFixture() override {
        ui.reset();
        devices.reset();
        navigation.reset();
        physics.reset();
        if (animation) {
            animation->Shutdown();
        }
        animation.reset();
        if (render) {
            render->Shutdown();
        }
        render.reset();
        quillory::GuiManager::SetGui(nullptr);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    std::unique_ptr<engine::RenderSystem> render;
    std::unique_ptr<engine::AnimationSystem> animation;
    std::unique_ptr<engine::PhysicsSystem> physics;
    std::unique_ptr<engine::NavigationSystem> navigation;
    std::unique_ptr<engine::InputSystem> devices;
    std::unique_ptr<engine::ui::UISystem> ui;
};

} // namespace testing_support
