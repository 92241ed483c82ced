/*
 * Turns popup requests from anywhere in the game into one popup at a time on a shared canvas. The
 * Show...Popup methods only append to popupPool; a polling routine takes the oldest request once
 * actualPopup is empty, picks the popup object for its type, hands over the data and calls its
 * Show. The popup reports back twice: PopupHiding when it starts to close, and TryClearActualPopup
 * when it is gone, which is what lets the queue move on. A second routine ties the dimming image
 * to the scale of the popup on screen.
 */
#include "game/ui/popups/PopupManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/ui/popups/DailyBonusPopup.h"
#include "game/ui/popups/GDPRPopup.h"
#include "game/ui/popups/MpRewardPopup.h"
#include "game/ui/popups/PopupTemplate.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(PopupManager);

// The loader scene authors the popup canvas, so its interface components must be known wherever
// that scene loads, also where no interface system runs (tools and tests).
[[maybe_unused]] static const bool uiComponentsRegistered = (engine::ui::RegisterUIComponents(), true);

void PopupManager::Describe(engine::FieldList<PopupManager>& f) {
    f.Field("simplePopup", &PopupManager::simplePopup)
        .Field("dailyBonusPopup", &PopupManager::dailyBonusPopup)
        .Field("energyRefillPopup", &PopupManager::energyRefillPopup)
        .Field("rateAppPopup", &PopupManager::rateAppPopup)
        .Field("unlockItemPopup", &PopupManager::unlockItemPopup)
        .Field("leavingCarSalePopup", &PopupManager::leavingCarSalePopup)
        .Field("iCloudPopup", &PopupManager::iCloudPopup)
        .Field("freeCarPopup", &PopupManager::freeCarPopup)
        .Field("quitPopup", &PopupManager::quitPopup)
        .Field("mpRewardPopup", &PopupManager::mpRewardPopup)
        .Field("gdprPopup", &PopupManager::gdprPopup)
        .Field("popupBackground", &PopupManager::popupBackground)
        .Method("HideActualPopupByTappingElsewhere", &PopupManager::HideActualPopupByTappingElsewhere);
}

// Makes one hidden popup under the canvas. An empty name gives an empty reference without an
// error, so a scene can leave a popup out; a name that fails is logged with its field. Either way
// PopupFor later returns nullptr for that popup.
engine::Ref<PopupTemplate> PopupManager::Load(const std::string& templateName, std::string_view field) {
    if (templateName.empty()) {
        return {};
    }
    engine::GameObject* go = engine::Object::Instantiate(templateName, transform);
    if (!go) {
        engine::Log::Error("PopupManager: the popup template \"{}\" of {} could not be made; its requests "
                           "will show nothing",
                           templateName, field);
        return {};
    }
    PopupTemplate* popup = go->GetComponent<PopupTemplate>();
    if (!popup) {
        engine::Log::Error("PopupManager: the template \"{}\" of {} has no popup component", templateName,
                           field);
        // Without a popup component nothing could show or hide this copy, so it must not stay
        // under the canvas.
        engine::Object::Destroy(go);
        return {};
    }
    go->name = templateName;
    // Popups wait hidden, at scale zero, until they are asked for.
    go->transform->SetLocalScale({0.0f, 0.0f, 0.0f});
    go->SetActive(false);
    return engine::Ref<PopupTemplate>(popup);
}

// Both handlers capture this, so the ids are kept for OnDestroy to remove them. The Instance()
// test lets only the current manager queue a request; with two alive, one event would otherwise be
// queued twice.
void PopupManager::Listen() {
    bonusSubscription = DailyBonusPreferences::OnBonusReady.Add([this] {
        if (Instance() == this) {
            ShowDailyBonusPopup();
        }
    });
    leagueSubscription =
        MultiplayerData::OnLeagueReward.Add([this](bool special, int rank, const std::string& reward) {
            if (Instance() != this) {
                return;
            }
            if (special) {
                ShowMpRewardSpecialPopup(rank, reward);
            } else {
                ShowMpRewardCommonPopup(rank, reward);
            }
        });
}

// The events are static and outlive this object; a handler left behind would run on a destroyed
// manager.
void PopupManager::OnDestroy() {
    DailyBonusPreferences::OnBonusReady.Remove(bonusSubscription);
    MultiplayerData::OnLeagueReward.Remove(leagueSubscription);
}

void PopupManager::Awake() {
    instance = this;
    Listen();
    popupPool.clear();
    isShowingPopUp = false;
    // The dimming image is optional. With no path set nothing is logged, and popups then show
    // without dimming because IE_Background ends at once.
    if (!popupBackground.empty()) {
        if (engine::Transform* found = transform->Find(popupBackground)) {
            background = found->gameObject->GetComponent<engine::ui::Image>();
            found->gameObject->SetActive(false);
        }
        if (!background) {
            engine::Log::Error("PopupManager: no dimming image at \"{}\"", popupBackground);
        }
    }
    simple = Load(simplePopup, "simplePopup");
    dailyBonus = Load(dailyBonusPopup, "dailyBonusPopup");
    energyRefill = Load(energyRefillPopup, "energyRefillPopup");
    rateApp = Load(rateAppPopup, "rateAppPopup");
    unlockItem = Load(unlockItemPopup, "unlockItemPopup");
    leavingCarSale = Load(leavingCarSalePopup, "leavingCarSalePopup");
    cloud = Load(iCloudPopup, "iCloudPopup");
    freeCar = Load(freeCarPopup, "freeCarPopup");
    quit = Load(quitPopup, "quitPopup");
    mpReward = Load(mpRewardPopup, "mpRewardPopup");
    gdpr = Load(gdprPopup, "gdprPopup");
}

void PopupManager::Start() {
    StartCoroutine("IE_PeriodicUpdate", IE_PeriodicUpdate());
}

// Each pass takes at most one request, then waits. A request that shows nothing still uses up its
// pass, so two of them ahead of a working one delay it by about 0.2 s.
engine::Routine PopupManager::IE_PeriodicUpdate() {
    for (;;) {
        CheckPool();
        co_await engine::WaitForSeconds(POLL_INTERVAL);
    }
}

void PopupManager::CheckPool() {
    // Tests actualPopup and not isShowingPopUp: the flag drops as soon as a popup starts hiding,
    // while actualPopup is held until its fade-out ends. Using the flag would let two popups
    // overlap.
    if (popupPool.empty() || actualPopup) {
        return;
    }
    // Copied before the pop, which destroys the queued element. From here on IsQueued no longer
    // counts this request.
    PopupData next = popupPool.front();
    popupPool.pop_front();
    ShowPopup(next);
}

// Car and skin unlocks share one object, as do common and special league rewards. The popup can
// tell such a pair apart only by the popupType in its copied request.
PopupTemplate* PopupManager::PopupFor(PopupType type) const {
    switch (type) {
    case PopupType::Simple:
        return simple.Get();
    case PopupType::DailyBonus:
        return dailyBonus.Get();
    case PopupType::RateApp:
        return rateApp.Get();
    case PopupType::EnergyRefill:
        return energyRefill.Get();
    case PopupType::UnlockItemCar:
    case PopupType::UnlockItemCarSkin:
        return unlockItem.Get();
    case PopupType::LeavingCarSale:
        return leavingCarSale.Get();
    case PopupType::iCloud:
        return cloud.Get();
    case PopupType::FreeCar:
        return freeCar.Get();
    case PopupType::Quit:
        return quit.Get();
    case PopupType::MpRewardCommon:
    case PopupType::MpRewardSpecial:
        return mpReward.Get();
    case PopupType::GDPR:
        return gdpr.Get();
    default:
        return nullptr;
    }
}

namespace {

// Types whose popup receives the request before Show. For the others popupData keeps what it held,
// so a new popup that reads its request must be added here.
bool CopiesRequest(PopupType type) {
    switch (type) {
    case PopupType::Simple:
    case PopupType::EnergyRefill:
    case PopupType::UnlockItemCar:
    case PopupType::UnlockItemCarSkin:
    case PopupType::MpRewardCommon:
    case PopupType::MpRewardSpecial:
        return true;
    default:
        return false;
    }
}

} // namespace

// The order matters. The object is activated first because IsLive needs it active, and actualPopup
// and popupData are set before Show because Show may read the request or even close the popup
// again. PopupHiding and TryClearActualPopup ignore a popup that is not yet the actual one, so
// setting it after Show would leave a closed popup blocking the queue.
void PopupManager::ShowPopup(const PopupData& data) {
    PopupTemplate* popup = PopupFor(data.popupType);
    if (!popup) {
        // A type with no popup here shows nothing, and the queue goes on with the next request.
        return;
    }
    isShowingPopUp = true;
    popup->gameObject->SetActive(true);
    actualPopup = popup;
    if (CopiesRequest(data.popupType)) {
        popup->popupData = data;
    }
    popup->Show();
    StartCoroutine(IE_Background());
}

// Runs from a popup's showing until actualPopup is cleared, then hides the image. If the popup
// closed within its own Show, the first pass already finds none and hides the image before any
// wait.
engine::Routine PopupManager::IE_Background() {
    if (!background) {
        co_return;
    }
    background->gameObject->SetActive(true);
    for (;;) {
        PopupTemplate* popup = actualPopup.Get();
        engine::ui::Image* dim = background.Get();
        if (!dim) {
            co_return;
        }
        if (!popup) {
            dim->gameObject->SetActive(false);
            co_return;
        }
        // The dimming follows the popup's scale, so it fades in and out with it: at scale 0.5 the
        // alpha is 0.7 * 0.5 = 0.35, and at full scale 0.7.
        dim->color.a = BACKGROUND_ALPHA * popup->transform->localScale().x;
        co_await engine::WaitForSeconds(engine::Time::deltaTime);
    }
}

// Only the flag changes here. actualPopup stays set, so the dimming keeps following the fade-out
// and the next request keeps waiting.
void PopupManager::PopupHiding(PopupTemplate* popup) {
    if (actualPopup.Get() == popup) {
        isShowingPopUp = false;
    }
}

// The comparison keeps a popup that is not the current one from releasing the queue. The flag is
// cleared here too, for a popup deactivated without a Hide.
void PopupManager::TryClearActualPopup(PopupTemplate* popup) {
    if (actualPopup.Get() == popup) {
        actualPopup = engine::Ref<PopupTemplate>();
        isShowingPopUp = false;
    }
}

PopupTemplate* PopupManager::GetActualPopup() const {
    return actualPopup.Get();
}

bool PopupManager::IsQueued(PopupType type) const {
    return std::any_of(popupPool.begin(), popupPool.end(),
                       [&](const PopupData& r) { return r.popupType == type; });
}

void PopupManager::HideActualPopupByTappingElsewhere() {
    PopupTemplate* popup = actualPopup.Get();
    // A popup already fading out is not live, so a second tap cannot accept or claim again.
    if (!popup || !popup->IsLive()) {
        return;
    }
    if (dynamic_cast<GDPRPopup*>(popup)) {
        return;
    }
    if (auto* bonus = dynamic_cast<DailyBonusPopup*>(popup)) {
        DailyBonusPreferences* rules = DailyBonusPreferences::Instance();
        // Ignored while today's bonus is still available. If it is not, or there is no
        // DailyBonusPreferences instance, the tap goes to AcceptReward.
        if (rules && rules->isAvailableToday) {
            return;
        }
        bonus->AcceptReward();
        return;
    }
    // Closing a league reward claims it: a tap beside it must not throw the reward away.
    if (auto* reward = dynamic_cast<MpRewardPopup*>(popup)) {
        reward->ExecuteClaim();
        return;
    }
    popup->Hide();
}

void PopupManager::ShowSimplePopup(const std::string& title, const std::string& text,
                                   std::function<void()> afterOk) {
    popupPool.emplace_back(PopupType::Simple, title, text, std::move(afterOk));
}

// Checks both places a bonus can be: on screen, where its request has already left the queue, and
// still waiting. Hence repeated OnBonusReady events give one popup.
void PopupManager::ShowDailyBonusPopup() {
    PopupTemplate* shown = actualPopup.Get();
    if ((shown && shown == dailyBonus.Get()) || IsQueued(PopupType::DailyBonus)) {
        return;
    }
    popupPool.emplace_back(PopupType::DailyBonus);
}

void PopupManager::ShowEnergyRefillPopup(bool localMP) {
    // Both numbers carry the flag: 1 and 1 for local multiplayer, otherwise 0 and 0.
    popupPool.emplace_back(PopupType::EnergyRefill, localMP ? 1 : 0, localMP ? 1 : 0);
}

// Unlike the daily bonus, this has no duplicate check: two calls queue two popups, shown one after
// the other.
void PopupManager::ShowRateAppPopup() {
    popupPool.emplace_back(PopupType::RateApp);
}

void PopupManager::ShowGDPRPopup() {
    popupPool.emplace_back(PopupType::GDPR);
}

void PopupManager::ShowUnlockItemCarPopup(int carIndex, int blueprints) {
    popupPool.emplace_back(PopupType::UnlockItemCar, carIndex, blueprints);
}

void PopupManager::ShowUnlockItemCarSkinPopup(int carIndex, int skinIndex, int blueprints) {
    popupPool.emplace_back(PopupType::UnlockItemCarSkin, carIndex, skinIndex, blueprints);
}

void PopupManager::ShowLeavingCarSalePopup() {
    popupPool.emplace_back(PopupType::LeavingCarSale);
}

void PopupManager::ShowFreeCarPopup() {
    popupPool.emplace_back(PopupType::FreeCar);
}

void PopupManager::ShowQuitPopup() {
    popupPool.emplace_back(PopupType::Quit);
}

void PopupManager::ShowiCloudPopup() {
    popupPool.emplace_back(PopupType::iCloud);
}

// Queued with its own type although the special reward uses the same popup object; the type is
// what keeps the two apart once copied.
void PopupManager::ShowMpRewardCommonPopup(int rank, const std::string& reward) {
    popupPool.emplace_back(PopupType::MpRewardCommon, rank, reward);
}

void PopupManager::ShowMpRewardSpecialPopup(int rank, const std::string& reward) {
    popupPool.emplace_back(PopupType::MpRewardSpecial, rank, reward);
}

void PopupManager::ShowLastSavePopup() {
    popupPool.emplace_back(PopupType::LastSave);
}

} // namespace quillory
