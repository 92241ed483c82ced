#pragma once

#include "engine/core/Component.h"

namespace quillory {

// The native bridge of the start-up scene. On this machine there is no native plug-in to set up,
// so its one duty is to bring in the managers of the scene "Loader" on top of the start-up scene.
// Without them there is no settings hub and nothing to play: a Loader that cannot be loaded ends
// the run at once, before anything of the player's is touched.
class AndroidPlugin : public engine::Component {
public:
    void Awake() override;

    // Whether the last start-up could not load the Loader scene (the game then quit).
    static bool StartupFailed() { return startupFailed; }

private:
    static void FailStartup(const std::string& error);
    static inline bool startupFailed = false;
};

} // namespace quillory
