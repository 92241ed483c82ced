#include "engine/ui/UIBehaviour.h"

#include <unordered_map>

namespace engine::ui {

namespace {
std::unordered_map<const Component*, UIBehaviour*>& registry() {
    static std::unordered_map<const Component*, UIBehaviour*> all;
    return all;
}
} // namespace

UIBehaviour::UIBehaviour(uint8_t kind) : kind(kind) {
    registry()[static_cast<const Component*>(this)] = this;
}

UIBehaviour::~UIBehaviour() {
    registry().erase(static_cast<const Component*>(this));
}

UIBehaviour* UIBehaviour::Of(const Component* component) {
    auto& all = registry();
    auto it = all.find(component);
    return it == all.end() ? nullptr : it->second;
}

} // namespace engine::ui
