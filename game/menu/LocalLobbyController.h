#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/Singleton.h"
#include "game/ui/UiMainBar.h"

#include <string>

namespace quillory {

// The lobby's controller; here the battery count the wallet refreshes (also on the lobby's top
// bar) and the way back to the menu. While it is enabled it shows the batteries the player adds and
// leaves by the bar's Back button, Escape, pad B or a player's quit action; leaving ends the
// loading overlay and the group's win counts.
class LocalLobbyController : public Singleton<LocalLobbyController> {
public:
    std::string batteryText;
    engine::Ref<UiMainBar> uiMainBar;

    static void Describe(engine::FieldList<LocalLobbyController>& f);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void UpdateBattery();
    // Back to the main menu.
    void OnQuitLobby();

private:
    int batterySubscription = 0;
    int backSubscription = 0;
    int playerSubscription = 0;
};

} // namespace quillory
