#include "engine/platform/LocalShareSheet.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <system_error>

namespace engine {

namespace {

// A plain file name: it must not climb out of the shared folder or hide itself.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path LocalShareSheet::SharedFolder() {
    return Paths::DataDir() / "shared";
}

bool LocalShareSheet::Present(const ShareRequest& request) {
    if (!IsPlainFileName(request.fileName)) {
        Log::Error("ShareSheet: \"{}\" is not a usable picture name (letters, digits, '-', '_', '.'); "
                   "nothing shared",
                   request.fileName);
        return false;
    }
    std::filesystem::path folder = SharedFolder();
    std::error_code ec;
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
