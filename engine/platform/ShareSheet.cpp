/*
 * Routes shares through one process-wide pointer: Install swaps it without taking ownership, and
 * while it is null Active falls back to a LocalShareSheet built on first use and kept until the
 * program ends.
 */
#include "engine/platform/ShareSheet.h"

#include "engine/platform/LocalShareSheet.h"

namespace engine {

namespace {

ShareSheet*& Installed() {
    static ShareSheet* installed = nullptr;
    return installed;
}

} // namespace

bool ShareSheet::Share(const ShareRequest& request) {
    return Active().Present(request);
}

ShareSheet& ShareSheet::Active() {
    if (ShareSheet* installed = Installed()) {
        return *installed;
    }
    static LocalShareSheet local;
    return local;
}

ShareSheet* ShareSheet::Install(ShareSheet* sheet) {
    ShareSheet* previous = Installed();
    Installed() = sheet;
    return previous;
}

} // namespace engine
