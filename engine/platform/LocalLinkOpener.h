#pragma once

#include "engine/platform/LinkOpener.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

// Opens links with the desktop's opener program (xdg-open), started directly with the link as its
// one argument: no shell ever sees the link, so quotes, ";" or "$(...)" in it stay plain text.
class LocalLinkOpener : public LinkOpener {
public:
    explicit LocalLinkOpener(std::string program = "xdg-open");
    ~LocalLinkOpener() override;
    LocalLinkOpener(const LocalLinkOpener&) = delete;
    LocalLinkOpener& operator=(const LocalLinkOpener&) = delete;

    // Waits until every program started so far has ended (for shutdown and for tests).
    void WaitForLaunched();

protected:
    bool Launch(const std::string& link) override;

private:
    // Collects the ones that have ended, so finished openers do not linger as zombies.
    void ReapFinished();

    std::string program;
    std::vector<pid_t> running;
};

} // namespace engine
