#pragma once

#include "engine/platform/ShareSheet.h"

#include <filesystem>

namespace engine {

// This machine has no share sheet: the picture is kept as <data folder>/shared/<file name>.png and the
// share's subject, text and link go to the log, so the player can still find and post the picture.
class LocalShareSheet : public ShareSheet {
public:
    static std::filesystem::path SharedFolder();

protected:
    bool Present(const ShareRequest& request) override;
};

} // namespace engine
