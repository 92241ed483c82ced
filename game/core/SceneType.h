#pragma once

#include <cstdint>

namespace quillory {

// The kind of scene loaded; both lobby scenes count as MpLobby.
enum class SceneType : int32_t { None = 0, Menu = 1, Game = 2, MpLobby = 3, Overscan = 4 };

} // namespace quillory
