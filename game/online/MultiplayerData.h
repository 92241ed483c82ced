#pragma once

#include "game/online/Operations.h"
#include "game/utility/Singleton.h"

#include <optional>

namespace quillory {

// Where league data meets: the settings of the current common and special league rounds, with
// whether each has arrived since it was last asked for. Lives on the loader scene for the run.
class MultiplayerData : public Singleton<MultiplayerData> {
public:
    std::optional<Operations::CommonSettings> commonSettings;
    std::optional<Operations::SpecialSettings> specialSettings;
    bool multiplayerSettingsLoadedCommon = false;
    bool multiplayerSettingsLoadedSpecial = false;

    bool multiplayerSettingsLoaded() const {
        return multiplayerSettingsLoadedCommon && multiplayerSettingsLoadedSpecial;
    }

    void Awake() override { instance = this; }
};

} // namespace quillory
