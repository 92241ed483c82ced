/*
 * Registers OnlineSettings with the engine's component registry under its class name.
 */
#include "game/online/OnlineSettings.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(OnlineSettings);

} // namespace quillory
