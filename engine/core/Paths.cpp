/*
 * Works out where authored, generated and player files live. For the data and assets folders a
 * path set at run time wins, then the environment, then a default. Nothing resolved is cached, so
 * a later override or changed variable counts from the next call. Find looks in the authored
 * folder before the generated one, which lets an authored file replace a generated one of the same
 * name.
 */
#include "engine/core/Paths.h"

#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <system_error>

#ifndef QUILLORY_ASSETS_DIR
// Used when the build defines no folder; being relative, it depends on the working directory.
#define QUILLORY_ASSETS_DIR "assets"
#endif
#ifndef QUILLORY_GENERATED_DIR
#define QUILLORY_GENERATED_DIR "generated"
#endif

namespace engine {

namespace {

// Empty until set. A function-local static is built on first use, so the setter works even during
// static initialization.
std::optional<std::filesystem::path>& DataOverride() {
    static std::optional<std::filesystem::path> dir;
    return dir;
}

std::optional<std::filesystem::path>& AssetsOverride() {
    static std::optional<std::filesystem::path> dir;
    return dir;
}

// A variable set to nothing counts as unset, so the next fallback is tried.
const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

} // namespace

std::filesystem::path Paths::DefaultDataDir() {
    if (const char* dir = NonEmptyEnv("QUILLORY_DATA_DIR")) {
        return dir;
    }
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME")) {
        return std::filesystem::path(xdg) / "quillory";
    }
    if (const char* home = NonEmptyEnv("HOME")) {
        return std::filesystem::path(home) / ".local" / "share" / "quillory";
    }
    return std::filesystem::current_path() / "quillory-data";
}

std::filesystem::path Paths::DataDir() {
    return DataOverride() ? *DataOverride() : DefaultDataDir();
}

void Paths::SetDataDir(const std::filesystem::path& dir) {
    DataOverride() = dir;
}

std::filesystem::path Paths::AssetsDir() {
    if (AssetsOverride()) {
        return *AssetsOverride();
    }
    if (const char* dir = NonEmptyEnv("QUILLORY_ASSETS_DIR")) {
        return dir;
    }
    return QUILLORY_ASSETS_DIR;
}

void Paths::SetAssetsDir(const std::filesystem::path& dir) {
    AssetsOverride() = dir;
}

std::filesystem::path Paths::GeneratedDir() {
    return QUILLORY_GENERATED_DIR;
}

// Skips both the override and the environment, unlike AssetsDir.
std::filesystem::path Paths::BuiltInAssetsDir() {
    return QUILLORY_ASSETS_DIR;
}

Result<std::filesystem::path> Paths::Find(std::string_view kind, std::string_view name) {
    const std::filesystem::path authored = AssetsDir() / kind;
    const std::filesystem::path generated = GeneratedDir() / kind;
    std::error_code ec;
    for (const std::filesystem::path* folder : {&authored, &generated}) {
        std::filesystem::path file = *folder / name;
        // The error_code form keeps a missing or unreadable folder from throwing; it just counts
        // as not found. Directories do not match.
        if (std::filesystem::is_regular_file(file, ec)) {
            return file;
        }
    }
    return Error(fmt::format("{}/{}: file not found (neither in {} nor in {})", kind, name, authored.string(),
                             generated.string()));
}

std::filesystem::path Paths::SceneFile(std::string_view name) {
    const std::string file = std::string(name) + ".json";
    Result<std::filesystem::path> found = Find("scenes", file);
    return found ? found.value() : AssetsDir() / "scenes" / file;
}

} // namespace engine
