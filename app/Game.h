#pragma once

#include "app/CommandLine.h"

#include <string>

namespace quillory {

// The scene the game starts with when no --scene is given.
inline constexpr const char* STARTUP_SCENE = "Startup";

// Runs the game as the command line asks; returns the process exit status.
int RunGame(const CommandLine& options, const std::string& program);

} // namespace quillory
