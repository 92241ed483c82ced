#pragma once

#include "engine/core/Log.h"
#include "engine/input/InputActionAsset.h"
#include "engine/input/InputSystem.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/AESKrypto.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>

namespace testing_support {

// A headless engine for game code: the test's assets folder gets the build's cipher settings (the
// record is stored enciphered) and the game gets a settings store of its own, in memory unless
// the test keeps it in the data folder to restart the game on it. Everything is put back after.
class GameFixture : public EngineFixture {
protected:
    enum class StoreKind { InMemory, DataFolder };

    explicit GameFixture(StoreKind store = StoreKind::InMemory, bool quietLog = true) : quiet(quietLog) {
        if (quiet) {
            engine::Log::SetQuiet(true);
        }
        std::filesystem::create_directories(AssetsDir() / "config");
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "cipher.json",
                                   AssetsDir() / "config" / "cipher.json",
                                   std::filesystem::copy_options::overwrite_existing);
        (void)quillory::AESKrypto::ReloadConfig();
        if (store == StoreKind::InMemory) {
            engine::SettingsStore::SetShared(engine::SettingsStore::OpenInMemory());
        } else {
            // The shared store opens DataDir()/settings.db on first use.
            engine::SettingsStore::CloseShared();
        }
    }
    // Input system options with the game's own actions (config/input.json of the shipped assets).
    static engine::InputSystemOptions ShippedInputOptions() {
        auto actions = engine::InputActionAsset::Load(
            std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "input.json", "config/input.json");
        EXPECT_TRUE(actions) << actions.error();
        engine::InputSystemOptions options;
        if (actions) {
            options.actions = actions.value();
        }
        return options;
    }

    ~GameFixture() override {
        engine::SettingsStore::CloseShared();
        (void)quillory::AESKrypto::ReloadConfig();
        if (quiet) {
            engine::Log::SetQuiet(false);
        }
    }

private:
    bool quiet;
};

} // namespace testing_support
