/*
 * Gives each test its own engine and folders, and offers helpers to write scenes, load them and
 * step frames. The order matters: the engine is built after the global paths and the seed are set,
 * and destroyed before the paths are put back.
 */
#include "tests/support/EngineFixture.h"

#include "engine/core/Paths.h"
#include "engine/core/Random.h"

#include <fstream>

namespace testing_support {

namespace {

void WriteFile(const std::filesystem::path& file, std::string_view text) {
    // The assets folder starts empty, so the first scene or template has to create its subfolder.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

EngineFixture::EngineFixture()
    : previousDataDir(engine::Paths::DataDir()), previousAssetsDir(engine::Paths::AssetsDir()) {
    engine::Paths::SetDataDir(dataDir.Path());
    engine::Paths::SetAssetsDir(assetsDir.Path());
    engine::Random::InitState(12345);
    engine = std::make_unique<engine::Engine>();
}

EngineFixture::~EngineFixture() {
    // Whatever the engine does while shutting down still sees the test's folders.
    engine.reset();
    engine::Paths::SetDataDir(previousDataDir);
    engine::Paths::SetAssetsDir(previousAssetsDir);
}

void EngineFixture::WriteScene(std::string_view name, std::string_view json) {
    WriteFile(assetsDir.Path() / "scenes" / (std::string(name) + ".json"), json);
}

void EngineFixture::WriteTemplate(std::string_view name, std::string_view json) {
    WriteFile(assetsDir.Path() / "templates" / (std::string(name) + ".json"), json);
}

engine::Result<> EngineFixture::LoadSceneJson(std::string_view name, std::string_view json,
                                              engine::LoadSceneMode mode) {
    WriteScene(name, json);
    return LoadScene(name, mode);
}

engine::Result<> EngineFixture::LoadScene(std::string_view name, engine::LoadSceneMode mode) {
    return engine::SceneManager::LoadScene(name, mode);
}

void EngineFixture::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine->Step();
    }
}

bool EngineFixture::StepUntil(const std::function<bool()>& predicate, int maxFrames) {
    // The predicate is tested before each step, so one that already holds costs no frame. The
    // check after the loop covers the last step.
    for (int i = 0; i < maxFrames; ++i) {
        if (predicate()) {
            return true;
        }
        engine->Step();
    }
    return predicate();
}

void EngineFixture::RestartEngine(engine::EngineOptions options) {
    // Without this reset, the new engine would be built while the old one still existed.
    engine.reset();
    engine = std::make_unique<engine::Engine>(options);
}

} // namespace testing_support
