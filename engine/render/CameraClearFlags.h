#pragma once

namespace engine {

// What a camera clears before it draws: Skybox clears to the background colour as SolidColor
// does, Depth only the depth, Nothing nothing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

} // namespace engine
