#pragma once

// The window and event pump an engine runs on, behind the few calls its frame needs. A headless
// engine has none. The SDL implementation is SdlPlatform, whose header only the engine modules
// that link SDL themselves can include.

#include <functional>
#include <utility>

namespace engine {

// One event as the platform delivers it, opaque to all but the modules that read devices.
struct PlatformEvent;

// What an event means to the application as a whole.
enum class PlatformNotice {
    Quit,            // the window was closed or the system ends the app
    EnterBackground, // a phone sends the app to the background...
    EnterForeground, // ...and brings it back
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
};

class Platform {
public:
    virtual ~Platform() = default;

    // Hands each pending event to onEvent, then what it means to the application, if anything,
    // to onNotice.
    virtual void PumpEvents(const std::function<void(const PlatformEvent&)>& onEvent,
                            const std::function<void(PlatformNotice)>& onNotice) = 0;
    // The window's width and height.
    virtual std::pair<int, int> WindowSize() const = 0;
    // Pixels per inch of the window's display; 0 when the platform gives no answer.
    virtual float DisplayDpi() const = 0;
    // Whether the screen may dim and lock while the player is idle.
    virtual void AllowScreenSaver(bool allowed) = 0;
    // Shows a black frame, for a frame that nothing drew.
    virtual void ShowBlackFrame() = 0;
};

} // namespace engine
