#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Result.h"
#include "engine/core/SceneManager.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string_view>

namespace testing_support {

// A headless engine on a manual clock (60 frames per second), a fresh data folder and a fresh
// assets folder that the scene and template helpers write into; the shared generator is seeded.
// Everything is put back when the test ends.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture();
    ~EngineFixture() override;

    engine::Engine& Engine() { return *engine; }
    const std::filesystem::path& DataDir() const { return dataDir.Path(); }
    const std::filesystem::path& AssetsDir() const { return assetsDir.Path(); }

    // Writes assets/scenes/NAME.json (or templates/NAME.json) in the test's assets folder.
    void WriteScene(std::string_view name, std::string_view json);
    void WriteTemplate(std::string_view name, std::string_view json);
    // Writes the scene, then loads it.
    engine::Result<> LoadSceneJson(std::string_view name, std::string_view json,
                                   engine::LoadSceneMode mode = engine::LoadSceneMode::Single);
    engine::Result<> LoadScene(std::string_view name,
                               engine::LoadSceneMode mode = engine::LoadSceneMode::Single);

    void StepFrames(int frames);
    // Steps until the predicate holds, at most maxFrames; returns whether it held.
    bool StepUntil(const std::function<bool()>& predicate, int maxFrames = 600);

    // Builds a fresh engine in place of the current one (the folders stay).
    void RestartEngine(engine::EngineOptions options = {});

private:
    TempDir dataDir;
    TempDir assetsDir;
    std::filesystem::path previousDataDir;
    std::filesystem::path previousAssetsDir;
    std::unique_ptr<engine::Engine> engine;
};

} // namespace testing_support
