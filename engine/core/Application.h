#pragma once

#include <string>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

// Application-wide settings and state. The engine resets these when it is built.
class Application {
public:
    // Frames per second the loop aims at; -1 lets the platform decide.
    static inline int targetFrameRate = -1;
    static inline bool runInBackground = false;
    static inline bool isFocused = true;
    static inline bool isPlaying = false;
    static constexpr bool isEditor = false;
    static RuntimePlatform platform();
    static bool isMobilePlatform();
    static std::string version();

    // Quits through the normal path: OnApplicationQuit on every component, then the loop ends.
    static void Quit();
};

// What the screen does while the player is idle.
class Screen {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    static inline int sleepTimeout = SystemSetting;
    static int width();
    static int height();
    // Pixels per inch of the window's display as the platform reports it; 96 without a window or
    // an answer.
    static float dpi();
};

class QualitySettings {
public:
    // Vertical blanks per frame: 0 off, 1 every blank, 2 every other.
    static inline int vSyncCount = 1;
};

} // namespace engine
