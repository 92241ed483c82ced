#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/menu/UiScreen.h"

#include <vector>

namespace engine::ui {
class Button;
class Text;
} // namespace engine::ui

namespace quillory {

// The battery store: one battery for coins at the next price of the ladder (each battery bought
// this way raises it until the last step), or one for a rewarded video, which the advert front pays
// while this screen is current. Both offers are live only below the maximum, so neither can take
// coins or a whole video for nothing. Authored fields: the three texts and buyButtons (the coin
// button, then the video button).
class UiScreenStoreBattery : public UiScreen {
public:
    engine::Ref<engine::ui::Text> textBatForCoins;
    engine::Ref<engine::ui::Text> textBatForVideo;
    engine::Ref<engine::ui::Text> textPriceBatForCoins;
    std::vector<engine::Ref<engine::ui::Button>> buyButtons;

    // The battery count at the last refresh of the buttons.
    int batteryCount = 0;

    static void Describe(engine::FieldList<UiScreenStoreBattery>& f);

    // A changed battery count (the refill clock, a video, a purchase) refreshes the buttons; the video
    // button follows the video's readiness.
    void Update() override;
    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;

    void SetVisualButtons();
    void ExecuteButtonForCoins();
    void ExecuteButtonForVideo();

    engine::ui::Button* CoinButton() const;
    engine::ui::Button* VideoButton() const;
};

} // namespace quillory
