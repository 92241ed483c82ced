#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// What the player (or a script) asked for on the command line.
struct CommandLine {
    std::optional<std::string> dataDir;
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<int32_t> seed;
    std::optional<std::string> scene;
    // A device profile to run as (IOS, AndroidMobile, AndroidConsole, AndroidNvidiaShield, Editor).
    std::optional<std::string> profile;
    // Device events to play from the first frame (a JSON input script).
    std::optional<std::string> inputScript;
    // Where to write the last drawn frame as a PNG when the run quits.
    std::optional<std::string> screenshot;
    // The window's size in pixels, to look at the interface at other shapes of screen.
    std::optional<int> windowWidth;
    std::optional<int> windowHeight;
    // Every online service at this origin, e.g. the local web service "http://127.0.0.1:8080".
    std::optional<std::string> serviceOrigin;
    // Play a whole round of the map in --scene (the largest by default) with the auto-driver and
    // print its figures as one JSON line.
    bool benchmark = false;
    // With --benchmark: walk every menu screen and back by pad instead, and print the walk's figures.
    bool menus = false;
    // With --benchmark: play team matches of this many players (2 or 4) from the menu instead.
    std::optional<int> team;
    // With --team: matches in a row, each back through the results screen to the lobby.
    int matches = 1;
    // With --team: who plays, "none" (the keyboard's shares), "script" (pads of the input script)
    // or "sdl" (the platform's software pads, windowed only).
    std::string pads = "none";
    // With --team: each match's time in seconds instead of the authored one.
    std::optional<float> matchSeconds;
    bool showVersion = false;
    bool showHelp = false;
};

struct CommandLineResult {
    std::optional<CommandLine> options; // none when the arguments were not understood
    std::string error;                  // what was wrong, for the usage message
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText(const std::string& program);

} // namespace quillory
