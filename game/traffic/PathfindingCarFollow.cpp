#include "game/traffic/PathfindingCarFollow.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(PathfindingCarFollow);

void PathfindingCarFollow::Describe(engine::FieldList<PathfindingCarFollow>& f) {
    (void)f;
}

} // namespace quillory
