/*
 * Registers the ProbeScreen component with the engine's component registry.
 */
#include "tests/game/ui/ProbeScreen.h"

#include "engine/core/ComponentRegistry.h"

namespace testing_support {
// Sits inside the namespace so the unqualified name resolves.
ENGINE_COMPONENT(ProbeScreen);
}
