#pragma once

#include "game/online/InternetConnectionStatus.h"
#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// Out of batteries: buy one for coins at the next price step, watch a video for one, or (from the
// menu) go to online multiplayer. It follows connectivity while it shows: offline it shows its
// notice and the video button goes inactive.
class EnergyRefillPopup : public PopupTemplate, public InternetConnectionStatus::Listener {
public:
    // The price flash after a failed purchase grows by this per second (0.2 s).
    static constexpr float FLASH_SPEED = 5.0f;
    static constexpr int MP_VERSION_UPDATE = 6;
    static constexpr float MP_SWITCH_DELAY = 0.3f;

    engine::Ref<engine::ui::Text> priceText;
    engine::Ref<engine::ui::Text> totalCoinsText;
    engine::Ref<engine::ui::Text> batteryAmountText;
    engine::Ref<engine::ui::Text> batteryAmountTextFree;
    engine::Ref<engine::ui::Button> buyButtonCoins;
    engine::Ref<engine::ui::Button> watchVideoButton;
    engine::Ref<engine::GameObject> multiplayerButton;
    engine::Ref<engine::GameObject> noInternetObject;
    bool textAnimRunning = false;
    float flashProgress = 0.0f;

    static void Describe(engine::FieldList<EnergyRefillPopup>& f);
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void Show() override;
    void ExecuteBuyForCoins();
    void ExecuteBuyForVideo();
    void ExecuteMultiplayer();
    void SetStateNoInternet();

    void InternetConnectionChanged(bool oldState, bool newState) override;
    void DovetrixServerOnlineChanged(bool oldState, bool newState) override;
    void InternetReachabilityChanged(InternetConnectionStatus::NetworkReachability oldState,
                                     InternetConnectionStatus::NetworkReachability newState) override;

private:
    void StopListening();
    bool listening = false;
};

} // namespace quillory
