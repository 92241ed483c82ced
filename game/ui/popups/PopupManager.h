#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"
#include "game/ui/popups/PopupData.h"

#include <deque>
#include <functional>
#include <string>

namespace engine::ui {
class Image;
}

namespace quillory {

class PopupTemplate;

// The one queue of modal popups. Requests wait in order and the oldest is shown once no popup is on
// screen (checked every 0.1 s), so popups appear one at a time and survive scene loads while they
// wait. The manager's object is the popup canvas: each popup is a template, named by the authored
// fields below, instantiated under it when the manager wakes. A popup whose template is missing or
// broken is reported once; its requests are taken from the queue and show nothing.
class PopupManager : public Singleton<PopupManager> {
public:
    static constexpr float POLL_INTERVAL = 0.1f;
    static constexpr float BACKGROUND_ALPHA = 0.7f;

    // Authored: template names of the popups, and the path of the dimming image below the canvas.
    std::string simplePopup;
    std::string dailyBonusPopup;
    std::string energyRefillPopup;
    std::string rateAppPopup;
    std::string unlockItemPopup;
    std::string leavingCarSalePopup;
    std::string iCloudPopup;
    std::string freeCarPopup;
    std::string quitPopup;
    std::string mpRewardPopup;
    std::string gdprPopup;
    std::string popupBackground;

    std::deque<PopupData> popupPool;

    static void Describe(engine::FieldList<PopupManager>& f);

    // From its waking to its end it queues the daily bonus when it is due and the league rewards as
    // they come; a disabled manager holds its queue but still takes requests.
    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    // Requests.
    void ShowSimplePopup(const std::string& title, const std::string& text,
                         std::function<void()> afterOk = nullptr);
    // Dropped while a daily-bonus popup is on screen, fading out or queued.
    void ShowDailyBonusPopup();
    void ShowEnergyRefillPopup(bool localMP);
    void ShowRateAppPopup();
    void ShowGDPRPopup();
    void ShowUnlockItemCarPopup(int carIndex, int blueprints);
    void ShowUnlockItemCarSkinPopup(int carIndex, int skinIndex, int blueprints);
    void ShowLeavingCarSalePopup();
    void ShowFreeCarPopup();
    void ShowQuitPopup();
    void ShowiCloudPopup();
    void ShowMpRewardCommonPopup(int rank, const std::string& reward);
    void ShowMpRewardSpecialPopup(int rank, const std::string& reward);
    void ShowLastSavePopup();

    // Back on a popup: most popups hide; the consent popup and a daily bonus still to be taken stay;
    // a league reward is claimed.
    void HideActualPopupByTappingElsewhere();
    void TryClearActualPopup(PopupTemplate* popup);
    // True from the moment a popup is taken for showing until its Hide.
    bool IsShowingPopUp() const { return isShowingPopUp; }
    PopupTemplate* GetActualPopup() const;
    // The popup object a type shows, or nullptr (no popup of that type, or its template failed).
    PopupTemplate* PopupFor(PopupType type) const;

    // Whether a request of the type waits in the queue.
    bool IsQueued(PopupType type) const;
    // Called by a popup's Hide.
    void PopupHiding(PopupTemplate* popup);

private:
    void Listen();
    int bonusSubscription = 0;
    int leagueSubscription = 0;
    engine::Routine IE_PeriodicUpdate();
    engine::Routine IE_Background();
    void CheckPool();
    void ShowPopup(const PopupData& data);
    engine::Ref<PopupTemplate> Load(const std::string& templateName, std::string_view field);

    engine::Ref<PopupTemplate> simple, dailyBonus, energyRefill, rateApp, unlockItem, leavingCarSale, cloud,
        freeCar, quit, mpReward, gdpr;
    engine::Ref<engine::ui::Image> background;
    engine::Ref<PopupTemplate> actualPopup;
    bool isShowingPopUp = false;
};

} // namespace quillory
