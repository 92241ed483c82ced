#pragma once

#include "engine/core/Result.h"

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

    // The content the build generates (city maps, sounds, pictures, interface art).
    static std::filesystem::path GeneratedDir();
    // The asset file NAME of a KIND ("scenes", "Menu.json"): authored under AssetsDir()/KIND, else
    // generated under GeneratedDir()/KIND. When neither exists the error names both folders, so a
    // binary moved away from its build says where it looked.
    static Result<std::filesystem::path> Find(std::string_view kind, std::string_view name);
    // The engine's own authored data as the build was configured, for what a game's assets folder
    // need not copy (the engine's shaders).
    static std::filesystem::path BuiltInAssetsDir();

    // The file of scene NAME as Find gives it; when neither exists, the authored path (for the error).
    static std::filesystem::path SceneFile(std::string_view name);
};

} // namespace engine
