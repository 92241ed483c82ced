#include "game/online/MultiplayerData.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(MultiplayerData);

} // namespace quillory
