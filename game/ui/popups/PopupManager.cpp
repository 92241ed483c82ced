#include "game/ui/popups/PopupManager.h"

#include "engine/core/ComponentRegistry.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(PopupManager);

void PopupManager::ShowDailyBonusPopup() {
    if (!IsQueued(PopupType::DailyBonus)) {
        queue.push_back({PopupType::DailyBonus, {}, {}});
    }
}

void PopupManager::ShowSimplePopup(const std::string& title, const std::string& text) {
    queue.push_back({PopupType::Simple, title, text});
}

bool PopupManager::IsQueued(PopupType type) const {
    return std::any_of(queue.begin(), queue.end(), [&](const Request& r) { return r.type == type; });
}

} // namespace quillory
