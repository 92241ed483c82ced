#pragma once

#include "engine/core/Image.h"

#include <string>

namespace engine {

// What the game hands to the device's share sheet.
struct ShareRequest {
    Image picture;
    // The attachment's name without folder or extension, e.g. "tempScreenshot".
    std::string fileName;
    std::string subject;
    std::string text;
    std::string link;
};

// The device's share sheet. The game fires a share and does not wait for what the player does with it.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;

    // True when the share was handed over; failures are logged.
    static bool Share(const ShareRequest& request);

    // The share sheet Share uses: the installed one, else the local one.
    static ShareSheet& Active();
    // Installs a share sheet (not owned) and returns the one it replaces; nullptr restores the local one.
    static ShareSheet* Install(ShareSheet* sheet);

protected:
    virtual bool Present(const ShareRequest& request) = 0;
};

} // namespace engine
