/*
 * Links pass a check of their characters and scheme before the active opener sees them. OpenUrl is
 * the path in: it calls IsAllowedLink, then hands an owned copy of the link to Launch. Which
 * opener that is depends on one program-wide pointer, with a local opener behind it.
 */
#include "engine/platform/LinkOpener.h"

#include "engine/core/IgnoringCase.h"
#include "engine/core/Log.h"
#include "engine/platform/LocalLinkOpener.h"

namespace engine {

namespace {

LinkOpener*& Installed() {
    static LinkOpener* installed = nullptr;
    return installed;
}

} // namespace

bool LinkOpener::IsAllowedLink(std::string_view link) {
    for (char c : link) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the test below,
        // refusing links with UTF-8 text.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    for (std::string_view prefix : {std::string_view("http://"), std::string_view("https://")}) {
        if (StartsWithIgnoringCase(link, prefix)) {
            std::string_view rest = link.substr(prefix.size());
            // A host must follow; "http:///path" names none.
            return !rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#';
        }
    }
    // The prefix is 7 characters long, so at least one must follow it.
    return StartsWithIgnoringCase(link, "mailto:") && link.size() > 7;
}

bool LinkOpener::OpenUrl(std::string_view link) {
    if (!IsAllowedLink(link)) {
        // Escaped, since a refused link may hold control characters.
        Log::Error("LinkOpener: refused to open {:?}: only http, https and mailto links are opened", link);
        return false;
    }
    return Active().Launch(std::string(link));
}

LinkOpener& LinkOpener::Active() {
    if (LinkOpener* installed = Installed()) {
        return *installed;
    }
    static LocalLinkOpener local;
    return local;
}

LinkOpener* LinkOpener::Install(LinkOpener* opener) {
    LinkOpener* previous = Installed();
    Installed() = opener;
    return previous;
}

} // namespace engine
