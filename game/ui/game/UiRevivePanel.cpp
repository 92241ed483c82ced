/*
 * Runs a panel with two halves, one for reviving the buddy and one for the local player, each
 * opened by Show and closed by Hide through its own flag. Show also queues a notification, and
 * Update plays the queue one entry at a time before it reads the pad buttons. Once both flags are
 * down, Hide empties the queue and a coroutine deactivates the panel after a delay. Show must come
 * first, since it creates the queue that Hide clears.
 */
#include "game/ui/game/UiRevivePanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/text/Localization.h"
#include "game/audio/MusicManager.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(UiRevivePanel);

namespace {

// A closed half stays visible at reduced alpha, while its button is both disabled and deactivated.
// Update checks interactable too, so the pad obeys the same state.
void SetHalf(engine::ui::CanvasGroup* group, engine::ui::Button* button, bool open) {
    if (group) {
        group->alpha = open ? 1.0f : UiRevivePanel::CLOSED_ALPHA;
    }
    if (button) {
        button->interactable = open;
        button->gameObject->SetActive(open);
    }
}

void SetActive(const engine::Ref<engine::GameObject>& ref, bool value) {
    if (engine::GameObject* go = ref.Get()) {
        go->SetActive(value);
    }
}

// The local team's entries in entry order: the first is the buddy, the next the player.
const MultiplayerData::PlayerInfo* TeamEntry(const MultiplayerData& data, bool own) {
    const MultiplayerData::PlayerInfo* buddy = nullptr;
    for (const MultiplayerData::PlayerInfo& p : data.players) {
        // Entries with a negative playerID are passed over and do not count as buddy or player. If
        // only one local entry remains, asking for the player gives null.
        if (p.playerID < 0 || p.team != data.localTeam) {
            continue;
        }
        if (!buddy) {
            buddy = &p;
            if (!own) {
                return buddy;
            }
        } else if (own) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

void UiRevivePanel::Describe(engine::FieldList<UiRevivePanel>& f) {
    f.Field("friendGroup", &UiRevivePanel::friendGroup)
        .Field("friendBuyButton", &UiRevivePanel::friendBuyButton)
        .Field("friendPriceText", &UiRevivePanel::friendPriceText)
        .Field("friendCarImage", &UiRevivePanel::friendCarImage)
        .Field("friendButtonContent", &UiRevivePanel::friendButtonContent)
        .Field("friendButtonControllerContent", &UiRevivePanel::friendButtonControllerContent)
        .Field("yourGroup", &UiRevivePanel::yourGroup)
        .Field("yourBuyButton", &UiRevivePanel::yourBuyButton)
        .Field("yourPriceText", &UiRevivePanel::yourPriceText)
        .Field("yourCarImage", &UiRevivePanel::yourCarImage)
        .Field("yourButtonContent", &UiRevivePanel::yourButtonContent)
        .Field("yourButtonControllerContent", &UiRevivePanel::yourButtonControllerContent)
        .Field("notificationCarImage", &UiRevivePanel::notificationCarImage)
        .Field("notificationText", &UiRevivePanel::notificationText)
        .Field("notificationAnimatior", &UiRevivePanel::notificationAnimatior);
    // The same two requests serve callers that find them by name and the pad handling in Update.
    f.Method("RequestExecuteButtonReviveYou", &UiRevivePanel::RequestExecuteButtonReviveYou)
        .Method("RequestExecuteButtonReviveFriend", &UiRevivePanel::RequestExecuteButtonReviveFriend);
}

// The price moves linearly from minPrice at timer 0 to maxPrice at gameTime, cut to whole coins.
// With timer 30 of 120 and prices 100 to 500 it is 100 + 0.25 * 400 = 200. The result stays
// between the two prices only while the timer is within 0 and gameTime.
int UiRevivePanel::RevivePrice(float gameTimer, float gameTime, int minPrice, int maxPrice) {
    // Written as a negated comparison so that a NaN gameTime is caught as well as zero and
    // negative ones, before the division.
    if (!(gameTime > 0.0f) || !std::isfinite(gameTimer)) {
        return minPrice;
    }
    return minPrice + static_cast<int>(gameTimer / gameTime * static_cast<float>(maxPrice - minPrice));
}

void UiRevivePanel::Init() {
    // Created only once, so a second Show keeps the notifications that are still waiting.
    if (!notificationQueue) {
        notificationQueue.emplace();
    }
    initiated = true;
}

void UiRevivePanel::Show(bool reviveLocalPlayer) {
    // Comes first because the push further down needs the queue to exist.
    Init();
    gameObject->SetActive(true);
    isUpdatingData = true;
    if (reviveLocalPlayer) {
        canReviveYou = true;
    } else {
        canReviveFriend = true;
    }
    UpdatePanel();
    if (const MultiplayerData* data = MultiplayerData::Instance()) {
        bool first = true;
        for (const MultiplayerData::PlayerInfo& p : data->players) {
            if (p.playerID < 0 || p.team != data->localTeam) {
                continue;
            }
            // Uses the same entry order as TeamEntry: the first local entry fills the friend's
            // picture, the next one the player's.
            SetCar(first ? friendCarImage.Get() : yourCarImage.Get(), p.carIndex, p.skinIndex);
            first = false;
        }
    }
    // Only the kind of revive is stored; the car to show is looked up when the notification
    // starts.
    notificationQueue->push(reviveLocalPlayer);
    const bool pad = Controller::IsEnabled();
    SetActive(friendButtonControllerContent, pad);
    SetActive(yourButtonControllerContent, pad);
    SetActive(friendButtonContent, !pad);
    SetActive(yourButtonContent, !pad);
}

void UiRevivePanel::UpdatePanel() {
    SetHalf(friendGroup.Get(), friendBuyButton.Get(), canReviveFriend);
    SetHalf(yourGroup.Get(), yourBuyButton.Get(), canReviveYou);
}

void UiRevivePanel::Hide(bool localPlayer) {
    // Before the first Show there is no queue, and assigning to it below would dereference an
    // empty optional.
    if (!initiated) {
        return;
    }
    if (localPlayer) {
        canReviveYou = false;
    } else {
        canReviveFriend = false;
    }
    UpdatePanel();
    // The other half is still open, so the panel and the waiting notifications stay.
    if (canReviveYou || canReviveFriend) {
        return;
    }
    isUpdatingData = false;
    *notificationQueue = {};
    // The delayed close is started only on an active object; an inactive panel has nothing left to
    // close.
    if (gameObject->activeSelf()) {
        StartCoroutine("CloseLater", CloseLater());
    }
}

engine::Routine UiRevivePanel::CloseLater() {
    co_await engine::WaitForSeconds(CLOSE_DELAY);
    // Checked again after the wait, because a Show during the delay may have opened a half, and
    // the panel must then stay.
    if (!canReviveYou && !canReviveFriend) {
        gameObject->SetActive(false);
    }
}

void UiRevivePanel::RequestExecuteButtonReviveYou() {
    // Coins go only for a revive that happens; no revive exists yet.
    if (!ReviveYou()) {
        return;
    }
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->BuyForPrice(yourPrice);
    }
}

void UiRevivePanel::ReviveFriend() {
    MusicManager::OneShot(MusicManager::SoundType::Buy);
    // Without multiplayer data the sound still plays and nothing is counted.
    if (MultiplayerData* data = MultiplayerData::Instance()) {
        ++data->friendReviveCount;
    }
}

void UiRevivePanel::SetCar(engine::ui::Image* carImage, int carIndex, int skinIndex) {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // An unknown car leaves the current picture in place. A known car with a skin index out of
    // range falls back to the car's own sprite.
    if (!carImage || !cars || carIndex < 0 || carIndex >= static_cast<int>(cars->carSettings.size())) {
        return;
    }
    const CarSettings& car = cars->carSettings[static_cast<size_t>(carIndex)];
    if (skinIndex >= 0 && skinIndex < static_cast<int>(car.skinSettings.size())) {
        carImage->sprite = car.skinSettings[static_cast<size_t>(skinIndex)].uiSprite;
    } else {
        carImage->sprite = car.uiSprite;
    }
}

void UiRevivePanel::Update() {
    if (notificationQueue) {
        if (isShowingNotification) {
            notificationTime -= engine::Time::deltaTime;
            // The next notification starts in a later frame than the one in which this time runs
            // out, since the queue is read only in the other branch.
            if (!(notificationTime > 0.0f)) {
                isShowingNotification = false;
            }
        } else if (!notificationQueue->empty()) {
            const bool own = notificationQueue->front();
            notificationQueue->pop();
            notificationTime = NOTIFICATION_SECONDS;
            isShowingNotification = true;
            if (const MultiplayerData* data = MultiplayerData::Instance()) {
                // When the team entry is not found the image keeps its earlier car, but the text
                // and the animation still run.
                if (const MultiplayerData::PlayerInfo* p = TeamEntry(*data, own)) {
                    SetCar(notificationCarImage.Get(), p->carIndex, p->skinIndex);
                }
            }
            if (engine::ui::Text* text = notificationText.Get()) {
                text->term = own ? "MP REVIVE YOU" : "MP REVIVE YOUR BUDDY";
            }
            if (engine::Animator* animator = notificationAnimatior.Get()) {
                animator->SetTrigger("Show");
            }
        }
    }
    // The pad part comes last, so this return does not hold up the notifications when no
    // controller is in use.
    if (!Controller::IsEnabled()) {
        return;
    }
    // The scene search is made only with the pad enabled, as it would otherwise run every frame
    // for nothing.
    PadController* pads =
        PadController::IsPadEnabled() ? engine::Object::FindObjectOfType<PadController>() : nullptr;
    if (!pads) {
        return;
    }
    engine::ui::Button* yours = yourBuyButton.Get();
    if (canReviveYou && yours && yours->interactable && pads->isPressed(ControllerButtons::BUTX)) {
        RequestExecuteButtonReviveYou();
    }
    engine::ui::Button* friends = friendBuyButton.Get();
    if (canReviveFriend && friends && friends->interactable && pads->isPressed(ControllerButtons::BUTY)) {
        RequestExecuteButtonReviveFriend();
    }
}

} // namespace quillory
