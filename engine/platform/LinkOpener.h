#pragma once

#include <string>
#include <string_view>

namespace engine {

// Opens web and mail links in the device's own programs. Every link goes through OpenUrl, which lets
// only http, https and mailto links reach the installed opener, so no other program can be started
// through a link the game builds from settings or player text.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;

    // True when the opener was started. A refused link or a failure to start is logged, never fatal.
    static bool OpenUrl(std::string_view link);

    // http://host..., https://host... or mailto:address, scheme in any case, and nothing a program
    // could read as more than one link: no spaces or control characters.
    static bool IsAllowedLink(std::string_view link);

    // The opener OpenUrl uses: the installed one, else the local one.
    static LinkOpener& Active();
    // Installs an opener (not owned) and returns the one it replaces; nullptr restores the local one.
    static LinkOpener* Install(LinkOpener* opener);

protected:
    // Called only with allowed links.
    virtual bool Launch(const std::string& link) = 0;
};

} // namespace engine
