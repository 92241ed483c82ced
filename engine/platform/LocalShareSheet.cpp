/*
 * Sharing here means saving the picture as a PNG in the data folder and logging the rest of the
 * request. Present checks the name, makes the folder and saves the picture in that order, and
 * returns false at the first step that fails.
 */
#include "engine/platform/LocalShareSheet.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <system_error>

namespace engine {

std::filesystem::path LocalShareSheet::SharedFolder() {
    return Paths::DataDir() / "shared";
}

bool LocalShareSheet::Present(const ShareRequest& request) {
    // The name becomes part of a path, so it is checked before a folder or file is touched.
    if (!IsPlainFileName(request.fileName, 128)) {
        Log::Error("ShareSheet: \"{}\" is not a usable picture name (letters, digits, '-', '_', '.'); "
                   "nothing shared",
                   request.fileName);
        return false;
    }
    std::filesystem::path folder = SharedFolder();
    std::error_code ec;
    // A folder that already exists is not an error, so repeated shares pass.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Error("ShareSheet: cannot create {}: {}; nothing shared", folder.string(), ec.message());
        return false;
    }
    std::filesystem::path file = folder / (request.fileName + ".png");
    if (Result<void> saved = request.picture.SavePng(file); !saved) {
        Log::Error("ShareSheet: cannot save the picture {}: {}; nothing shared", file.string(),
                   saved.error());
        return false;
    }
    Log::Info("ShareSheet: shared \"{}\": {} {} (picture: {})", request.subject, request.text, request.link,
              file.string());
    return true;
}

} // namespace engine
