/*
 * Stamps every UI component with the mark UIBehaviour::Of checks before casting.
 */
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

UIBehaviour::UIBehaviour(uint8_t kind) : kind(kind) {
    layerKind = kLayerKind;
}

UIBehaviour::~UIBehaviour() = default;

} // namespace engine::ui
