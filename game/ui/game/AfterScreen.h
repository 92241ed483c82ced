#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/ui/game/CarOfferCard.h"

namespace quillory {

class GUIGame;
class UiRewards;

// The last screen of a round: it pays the round into the record, counts the coins and blueprints
// up, shows the paint message, flashes the photo in, fills the goal bar, offers the next car, and
// leaves by one of two exits, which save the record and load the menu.
class AfterScreen {
public:
    explicit AfterScreen(GUIGame& host) : car(host), host(host) {}

    engine::Ref<engine::ui::CanvasGroup> afterScreen;
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    engine::Ref<engine::ui::CanvasGroup> buttonsCanvasGroup;
    engine::Ref<engine::Animation> buttonsAnimation;
    engine::Ref<engine::ui::Button> menuButton;
    engine::Ref<engine::ui::Text> shareText;
    engine::Ref<engine::ui::Button> shareButton;
    engine::Ref<engine::Animation> shareAnimation;
    engine::Ref<engine::ui::Text> rideText;
    engine::Ref<engine::ui::Text> infoCoinsText;
    engine::Ref<engine::ui::Text> infoBlueprintsText;
    engine::Ref<engine::GameObject> inGameCoins;
    engine::Ref<engine::GameObject> inGameBlueprints;
    engine::Ref<engine::Animator> animatorInGameCoins;
    engine::Ref<engine::Animator> animatorInGameBlueprints;
    engine::Ref<engine::ui::RawImage> snapshotImage;
    engine::Ref<engine::ui::Image> snapshotFlash;
    engine::Ref<UiRewards> uiRewardsMenu;
    CarOfferCard car;

    bool canSkipRewardingAnimation = false;
    bool skipRewardingAnimation = false;
    bool coinRewardingAnimationFinished = false;
    bool blueprintRewardingAnimationFinisher = false;
    // The screen was left through one of its exits.
    bool afterscreenClosed = false;

    static void Describe(engine::FieldList<AfterScreen>& f);

    void Start();
    // While the round is paused (as it is from here on): the buttons take taps once shown in full.
    void UpdatePaused();
    // The second half of a switch to the after screen, up to the exits taking taps.
    engine::Routine Show(float fadeOutTime, float fadeInTime);

    void ExecuteMenuButton();
    void ExecuteCarStoreButton();
    void ExecuteShareButton();

private:
    void SetRideText();
    // Whether an exit may act now; the exits act once the screen has paid the round, and only once.
    bool CanLeave() const;
    void CloseAfterscreen();
    // Closes the screen on the way out and settles the car offers; whether a car offer or an
    // affordable-car badge is up, which sends the player to the car store.
    bool LeaveAndSettleOffers();
    engine::Routine IE_UpdateCoins(int coins);
    engine::Routine IE_UpdateBlueprints(int blueprints);
    engine::Routine CreateSnapshotRoutine();

    GUIGame& host;
    int roundCoins = 0;
    int roundBlueprints = 0;
};

} // namespace quillory
