#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <optional>
#include <queue>

namespace quillory {

// The revive offer of both team HUDs: one half to revive the player's own car, one the buddy's
// (the teammate's), both team cars shown, and a short notification per offer. The local match only
// closes it when it stops; nothing opens it yet, and the revive itself is still to come, so no buy
// button charges anything.
class UiRevivePanel : public engine::Component {
public:
    struct ReviveRequestData {
        int playerID = 0;
        int team = 0;
    };

    static constexpr float NOTIFICATION_SECONDS = 2.5f;
    static constexpr float CLOSE_DELAY = 0.3f;
    static constexpr float CLOSED_ALPHA = 0.15f;

    // The buddy's half.
    engine::Ref<engine::ui::CanvasGroup> friendGroup;
    engine::Ref<engine::ui::Button> friendBuyButton;
    engine::Ref<engine::ui::Text> friendPriceText;
    engine::Ref<engine::ui::Image> friendCarImage;
    engine::Ref<engine::GameObject> friendButtonContent;
    engine::Ref<engine::GameObject> friendButtonControllerContent;
    // The own half.
    engine::Ref<engine::ui::CanvasGroup> yourGroup;
    engine::Ref<engine::ui::Button> yourBuyButton;
    engine::Ref<engine::ui::Text> yourPriceText;
    engine::Ref<engine::ui::Image> yourCarImage;
    engine::Ref<engine::GameObject> yourButtonContent;
    engine::Ref<engine::GameObject> yourButtonControllerContent;
    // The notification.
    engine::Ref<engine::ui::Image> notificationCarImage;
    engine::Ref<engine::ui::Text> notificationText;
    engine::Ref<engine::Animator> notificationAnimatior;

    int yourPrice = 0;
    int friendPrice = 0;
    bool canReviveYou = false;
    bool canReviveFriend = false;
    bool isUpdatingData = false;
    // true: the own car, false: the buddy's. None until Init.
    std::optional<std::queue<bool>> notificationQueue;
    bool isShowingNotification = false;
    float notificationTime = 0;
    bool initiated = false;

    static void Describe(engine::FieldList<UiRevivePanel>& f);

    // A revive is dearest at the start of a match and falls linearly to min at its end:
    // min + (gameTimer / gameTime) x (max - min), truncated. A match without a length costs min.
    static int RevivePrice(float gameTimer, float gameTime, int minPrice, int maxPrice);

    bool CanReviveYou() const { return canReviveYou; }

    void Init();
    void Show(bool reviveLocalPlayer);
    void Hide(bool localPlayer);
    void HideOnFriendDisconnect() { Hide(false); }
    // The own half's buy button (and pad X). Charges only for a revive carried out.
    void RequestExecuteButtonReviveYou();
    void RequestExecuteButtonReviveFriend() {}
    void ReviveFriend();
    // Carries out a revive of the own car; none exists yet, so nothing is done.
    bool ReviveYou() { return false; }
    void UpdateData() {}
    void RegisterEventHandler() {}
    ReviveRequestData GetReviveRequestData(bool reviveLocalPlayer) const {
        (void)reviveLocalPlayer;
        return {};
    }
    // The car's picture, or that of its skin (skinIndex -1 the car's own look).
    static void SetCar(engine::ui::Image* carImage, int carIndex, int skinIndex);

    void Update() override;

private:
    void UpdatePanel();
    engine::Routine CloseLater();
};

} // namespace quillory
