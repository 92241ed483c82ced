#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <string>

namespace engine {
class Animation;
class Animator;
class GameObject;
namespace ui {
class Button;
class CanvasGroup;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

struct RewardFlight;

class UiParticleEmitter;

// The bar along the top of the menu, the round's HUD and meters screen and the lobby: coins,
// blueprints, batteries with the refill clock, and the Home, Back, Store and Battery buttons. It
// shows what the wallet holds and never changes it; whoever changes the wallet asks it to refresh.
// Every reference but the three counters is optional: a missing one switches its feature off.
class UiMainBar : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    engine::Ref<engine::ui::Text> coinsText;
    engine::Color colorCoins{1.0f, 0.85f, 0.2f, 1.0f};
    engine::Ref<engine::ui::Text> blueprintsText;
    engine::Color colorBlueprints{0.45f, 0.8f, 1.0f, 1.0f};
    engine::Ref<engine::ui::Text> batteryValue;
    engine::Ref<engine::ui::Text> batteryTime;
    engine::Ref<engine::GameObject> buttonHome;
    engine::Ref<engine::GameObject> buttonBack;
    engine::Ref<engine::GameObject> batteryObject;
    engine::Ref<engine::ui::Button> buttonBattery;
    engine::Ref<engine::ui::Button> buttonUnlimitedBatt;
    engine::Ref<engine::Animation> unlimitedBattAnimation;
    engine::Ref<engine::ui::CanvasGroup> unlimitedBattPopUp;
    engine::Ref<UiParticleEmitter> particleEmitterCoins;
    engine::Ref<UiParticleEmitter> particleEmitterBlueprints;
    engine::Ref<UiParticleEmitter> particleEmitterBatteries;

    // The values now shown: where the next count-up starts.
    int coins = 0;
    int blueprints = 0;
    bool isVisibleForTime = false;
    float visibleForTime = 0.0f;
    bool isPlayingSoundCoins = false;
    bool isPlayingSoundBlueprints = false;
    bool showUnlimitedPopUp = false;
    // A pending celebration, played by the next SetVisual.
    bool showUnlimitedBattAnimation = false;

    // Steps of a count-up, one a frame.
    static constexpr int COUNT_UP_STEPS = 15;

    // The Back button in a lobby scene: the lobby leaves to the menu.
    static inline engine::Event<> OnLobbyBack;

    static void Describe(engine::FieldList<UiMainBar>& f);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Without animation the saved value shows at once; with it a count-up runs to the saved value.
    void UpdateCoins(bool animation, bool withSound);
    void UpdateBlueprints(bool animation, bool withSound);
    void UpdateBattery();
    void SetBattery(int actual, int max);
    // Tints the battery count, white again after the duration.
    void SetBatteryTextColor(float duration, engine::Color color);
    void SetCoins(int value);
    void SetBlueprints(int value);

    bool visibility() const { return mVisibility; }
    void SetVisibility(bool value);
    // Shows the bar and hides it again after the time.
    void VisibleForTime(float time);
    void SetBatteryVisibility(bool visible);
    // Home or Back by where the player came from, the battery or unlimited-battery button.
    void SetVisual();
    void PlayUnlimitedBattAnimation();

    void ExecuteUnlimitedBatteries();
    void ExecuteButtonBack();
    void ExecuteButtonHome();
    void ExecuteButtonBattery();
    void ExecuteButtonStore();

    // The refill clock's text for the time left: "mm:ss"; none when nothing is to be shown.
    static std::string RefillClock(double secondsLeft);

private:
    // A claimed league reward: the bar stays for a while and its icons fly in from the popup.
    void RewardFlew(const RewardFlight& flight);
    engine::Routine IE_CountUpCoins(bool withSound);
    engine::Routine IE_CountUpBlueprints(bool withSound);
    engine::Routine IE_BatteryTextColor(float duration);
    engine::Routine IE_UnlimitedBattAnimation();
    engine::Routine IE_ShowUnlimitedBatPopUp();
    void UpdateRefillClock();

    bool mVisibility = true;
    int rewardFlightSubscription = 0;
    // The refill clock's whole seconds last written, so a steady frame writes nothing.
    long long shownRefillSeconds = -1;
};

} // namespace quillory
