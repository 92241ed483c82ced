/*
 * Hands out scene names from an authored list, by index or by a random index, with out-of-range
 * requests answered by a shared fallback string instead of a failure.
 */
#include "game/modes/MPLevelSelection.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"

namespace quillory {

ENGINE_COMPONENT(MPLevelSelection);

namespace {

// The getters return references, so the fallback needs static lifetime; a temporary would dangle.
const std::string noLevel;

} // namespace

void MPLevelSelection::Describe(engine::FieldList<MPLevelSelection>& f) {
    f.Field("multiplayerLevels", &MPLevelSelection::multiplayerLevels);
}

const std::string& MPLevelSelection::GetMultiplayerLevel(int levelIndex) const {
    if (levelIndex < 0 || levelIndex >= static_cast<int>(multiplayerLevels.size())) {
        return noLevel;
    }
    return multiplayerLevels[static_cast<size_t>(levelIndex)];
}

int MPLevelSelection::GetRandomMultiplayerLevelIndex() const {
    if (multiplayerLevels.empty()) {
        return -1;
    }
    return engine::Random::Range(0, static_cast<int32_t>(multiplayerLevels.size()));
}

const std::string& MPLevelSelection::GetSelectedMultiplayerLevel() const {
    return noLevel;
}

} // namespace quillory
