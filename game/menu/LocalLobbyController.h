#pragma once

#include "game/core/Singleton.h"

#include <string>

namespace quillory {

// The local lobby's controller; here only the battery text the wallet refreshes.
class LocalLobbyController : public Singleton<LocalLobbyController> {
public:
    std::string batteryText;
    void UpdateBattery();
};

} // namespace quillory
