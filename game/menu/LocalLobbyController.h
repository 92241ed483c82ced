#pragma once

#include "game/core/Singleton.h"

#include <string>

namespace quillory {

// The local lobby's controller; here only the battery text the wallet refreshes. While it is
// enabled it shows the batteries the player adds.
class LocalLobbyController : public Singleton<LocalLobbyController> {
public:
    std::string batteryText;
    void OnEnable() override;
    void OnDisable() override;
    void UpdateBattery();

private:
    int batterySubscription = 0;
};

} // namespace quillory
