#pragma once

#include <cstdint>

namespace quillory {

// The kinds of pick-up lying on the streets.
enum class Collectables : int32_t { coin = 0, fuel = 1, powerUp = 2, blueprint = 3 };

} // namespace quillory
