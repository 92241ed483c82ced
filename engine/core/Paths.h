#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// Where the game reads its authored data and keeps the player's.
class Paths {
public:
    // The player's data folder: set by the command line, else $QUILLORY_DATA_DIR,
    // else $XDG_DATA_HOME/quillory, else ~/.local/share/quillory.
    static std::filesystem::path DataDir();
    static void SetDataDir(const std::filesystem::path& dir);
    // The default data folder from the environment alone.
    static std::filesystem::path DefaultDataDir();

    // The authored data: $QUILLORY_ASSETS_DIR, else the folder the build was configured with.
    static std::filesystem::path AssetsDir();
    static void SetAssetsDir(const std::filesystem::path& dir);

    // The file of scene NAME: scenes/NAME.json among the authored data, else the one the map
    // generator wrote into the build tree; when neither exists, the authored path (for the error).
    static std::filesystem::path SceneFile(std::string_view name);
};

} // namespace engine
