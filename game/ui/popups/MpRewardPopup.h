#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ui/popups/PopupTemplate.h"

#include <string>

namespace quillory {

// Which of the top bar's flying-icon emitters a claimed league reward starts.
enum class RewardIcon { Coins, Blueprints, Batteries };

// A claimed value reward on the main menu: the top bar stays shown for visibleSeconds and starts
// the icon's emitter (through Activate) from the popup's panel icon.
struct RewardFlight {
    RewardIcon icon = RewardIcon::Coins;
    engine::Ref<engine::Transform> from;
    float visibleSeconds = 4.0f;
};

// Announces the end-of-round reward of a league, shows the rank reached and grants the reward when
// the player claims it (the claim button, a tap outside or Back). The reward string goes through
// ReadLeagueReward: one the tables cannot hold, a type it does not show, or none closes the popup at
// once and grants nothing. A claim is saved at once, so a kill cannot lose it.
class MpRewardPopup : public PopupTemplate {
public:
    static constexpr float CLAIM_VISIBLE_SECONDS = 4.0f;

    engine::Ref<engine::GameObject> titleCommon;
    engine::Ref<engine::GameObject> titleSpecial;
    std::string rewardType;
    int value1 = 0;
    int value2 = 0;

    // The top bar listens: the popup is on the bar's floor but never reaches into it.
    static inline engine::Event<const RewardFlight&> OnRewardFlight;

    static void Describe(engine::FieldList<MpRewardPopup>& f);
    void Awake() override;
    void Show() override;
    void ExecuteClaim();

private:
    // Hides a popup that has nothing to show, in the frame it was shown.
    void CloseAtOnce();
    void HideAllRewards();
    void SetRank(int rank);
    void InitAsCoins(int value);
    void InitAsBlueprints(int value);
    void InitAsBattery(int value);
    void InitAsBatteryRefill(int value);
    engine::Routine InitAsCar(int carIndex);
    engine::Routine InitAsCarSkin(int carIndex, int skinIndex);
    engine::Routine InitAsUnlockNextCar();
    engine::Routine IE_CarLightAnimation(engine::Ref<engine::GameObject> light1,
                                         engine::Ref<engine::GameObject> light2);
    // Routines take their arguments by value: they outlive the caller's frame.
    engine::Routine ShowCar(std::string panel, std::string sprite);
    void ClaimReward();
    // The panel whose icon flies to the top bar on a claim; empty for rewards that fly nothing.
    std::string FlightPanel() const;
    static bool OnMainMenu();

    // Set by Show for a reward it shows; a claim of anything else grants nothing.
    bool rewardShown = false;
};

} // namespace quillory
