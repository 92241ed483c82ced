/*
 * Draws a car card from the shared car preferences and steps it through the bought cars and skins.
 * InitAsSelector is the one full redraw: a step first stores the new choice in the preferences,
 * then calls it again to show the result. currentCarIndex ties the two together, as ShownCar
 * resolves it anew for each redraw or skin step. In the lobby the MP arrows go through the lobby
 * controller when the card has a player, and otherwise act like the plain arrows.
 */
#include "game/menu/UiCarSelector.h"

#include "engine/animation/Animation.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/menu/LocalLobbyController.h"
#include "game/menu/UiCarAnimator.h"
#include "game/menu/UiManagerMenu.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/UiNavigation.h"

#include <algorithm>
#include <iterator>

namespace quillory {

ENGINE_COMPONENT(UiCarSelector);

namespace {

CarPreferences* Cars() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->carPreferences.Get() : nullptr;
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void SetInteractable(engine::ui::Button* button, bool interactable) {
    if (button) {
        button->interactable = interactable;
    }
}

// The focus companion of an arrow, when it has one.
void SetFocusCompanion(engine::ui::Button* button, bool enabled) {
    if (!button) {
        return;
    }
    if (auto* onDisable = button->gameObject->GetComponent<UiNavigationOnDisable>()) {
        onDisable->enabled = enabled;
    }
}

void PlayClick() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(MusicManager::SoundType::Click);
    }
}

// The own look, -1, is not a bought skin, and neither is an index past the car's list. The sign is
// tested before the cast, which would turn -1 into a huge index.
bool SkinBought(const CarSettings& car, int skin) {
    return skin >= 0 && static_cast<size_t>(skin) < car.skinSettings.size() &&
           car.skinSettings[static_cast<size_t>(skin)].state == SkinState::bought;
}

} // namespace

void UiCarSelector::Describe(engine::FieldList<UiCarSelector>& f) {
    f.Field("name", &UiCarSelector::name)
        .Field("capacity", &UiCarSelector::capacity)
        .Field("carImage", &UiCarSelector::carImage)
        .Field("rare", &UiCarSelector::rare)
        .Field("buttonLeft", &UiCarSelector::buttonLeft)
        .Field("buttonRight", &UiCarSelector::buttonRight)
        .Field("notificationIcon", &UiCarSelector::notificationIcon)
        .Field("stars", &UiCarSelector::stars)
        .Field("canisters", &UiCarSelector::canisters)
        .Field("skin", &UiCarSelector::skin)
        .Field("buttonSkinLeft", &UiCarSelector::buttonSkinLeft)
        .Field("buttonSkinRight", &UiCarSelector::buttonSkinRight)
        .Field("textNickname", &UiCarSelector::textNickname)
        .Field("panel", &UiCarSelector::panel)
        .Field("questionMark", &UiCarSelector::questionMark)
        .Field("skinColorerRect", &UiCarSelector::skinColorerRect)
        .Field("skinObject", &UiCarSelector::skinObject)
        .Field("whiteRect", &UiCarSelector::whiteRect)
        .Field("carAnimator", &UiCarSelector::carAnimator)
        .Field("crownImage", &UiCarSelector::crownImage)
        .Field("crownSprites", &UiCarSelector::crownSprites)
        .Field("readyCheck", &UiCarSelector::readyCheck)
        .Field("readyCheckObject", &UiCarSelector::readyCheckObject);
    f.Method("ExecuteButtonLeft", &UiCarSelector::ExecuteButtonLeft)
        .Method("ExecuteButtonRight", &UiCarSelector::ExecuteButtonRight)
        .Method("ExecuteButtonLeftMP", &UiCarSelector::ExecuteButtonLeftMP)
        .Method("ExecuteButtonRightMP", &UiCarSelector::ExecuteButtonRightMP)
        .Method("ExecuteSkinButtonLeft", &UiCarSelector::ExecuteSkinButtonLeft)
        .Method("ExecuteSkinButtonRight", &UiCarSelector::ExecuteSkinButtonRight)
        .Method("ExecuteOnCarClick", &UiCarSelector::ExecuteOnCarClick);
}

// Returns a pointer into the shared list, not a copy, so a skin step that writes through it
// changes the car for every reader. Use it at once; it does not survive a resize of that list.
CarSettings* UiCarSelector::ShownCar() const {
    CarPreferences* cars = Cars();
    if (!cars || !cars->IsCarIndex(currentCarIndex)) {
        return nullptr;
    }
    return &cars->carSettings[static_cast<size_t>(currentCarIndex)];
}

// A skinIndex of -2 means the skin selected in the car's settings, -1 the car's own look, and 0 or
// more that skin. Any call also lifts the selection lock. A player of 0 stands for the logged-in
// player when the crown is looked up.
void UiCarSelector::InitAsSelector(int carIndex, int skinIndex, const std::string& nick, int player) {
    nickname = nick;
    mLockedSelection = false;
    currentCarIndex = carIndex;
    mPlayerId = player;
    SetActive(panel.Get(), true);
    SetActive(questionMark.Get(), false);

    auto* ownButton = gameObject->GetComponent<engine::ui::Button>();
    CarSettings* car = ShownCar();
    // A caller that names a skin turns the card's own button off, and the next test may turn it
    // back on: it needs a player id other than 0, a nickname and no active controller. With -2 and
    // that test failing, the button stays as it was.
    if (skinIndex == -2) {
        skinIndex = car ? car->selectedSkin : -1;
    } else if (ownButton) {
        ownButton->enabled = false;
    }
    if (ownButton && player != 0 && !nickname.empty() && !Controller::IsEnabled()) {
        ownButton->enabled = true;
    }
    // Outside data may name a car the table lacks: the card then keeps its picture and texts.
    if (!car) {
        return;
    }
    SetActive(skinObject.Get(), !car->crazy);

    // A skin the car does not have shows the car's own look.
    const bool ownLook = skinIndex < 0 || static_cast<size_t>(skinIndex) >= car->skinSettings.size();
    // A car without a picture of its own leaves the card's picture and swatch untouched, even if
    // the chosen skin has them.
    if (!car->uiSprite.empty()) {
        const std::string& picture =
            ownLook ? car->uiSprite : car->skinSettings[static_cast<size_t>(skinIndex)].uiSprite;
        const std::string& swatch =
            ownLook ? car->skinRectSprite : car->skinSettings[static_cast<size_t>(skinIndex)].skinRectSprite;
        const engine::Color tint =
            ownLook ? car->skinColor : car->skinSettings[static_cast<size_t>(skinIndex)].skinColor;
        if (carImage) {
            carImage->sprite = picture;
        }
        if (engine::ui::Image* rect = skinColorerRect.Get()) {
            // A swatch sprite brings its own colours and is drawn with a neutral white tint;
            // without one, the plain white rectangle is tinted with the skin's colour.
            if (!swatch.empty()) {
                rect->sprite = swatch;
                rect->color = engine::Color(1, 1, 1, 1);
            } else {
                rect->sprite = whiteRect;
                rect->color = tint;
            }
        }
    }

    if (textNickname) {
        textNickname->text = nickname;
    }
    if (name) {
        name->text = car->name;
    }
    if (capacity) {
        capacity->text = car->engine;
    }
    SetStars(car->stars);
    SetCanisters(car->fuelCapacity);

    // Both arrows start disabled, so a card without a right arrow also keeps its left one off.
    SetInteractable(buttonLeft.Get(), false);
    SetInteractable(buttonRight.Get(), false);
    if (buttonRight) {
        CarPreferences* cars = Cars();
        // Cars() needs no null check here, since the shown car came from it. An arrow works only
        // if a bought car lies on its side in the display order, which is not index order: with
        // order 2, 0, 1, car 0 shown and just car 2 bought besides, left is enabled and right is
        // not.
        const auto shown = std::find(cars->order.begin(), cars->order.end(), currentCarIndex);
        bool before = false, after = false;
        for (auto it = cars->order.begin(); it != cars->order.end(); ++it) {
            if (it == shown || !cars->IsCarIndex(*it) ||
                cars->carSettings[static_cast<size_t>(*it)].state != CarState::bought) {
                continue;
            }
            (it < shown ? before : after) = true;
        }
        SetInteractable(buttonRight.Get(), after);
        SetInteractable(buttonLeft.Get(), before);
        SetFocusCompanion(buttonLeft.Get(), true);
        SetFocusCompanion(buttonRight.Get(), true);
    }
    SetFocusCompanion(buttonSkinLeft.Get(), true);
    SetFocusCompanion(buttonSkinRight.Get(), true);

    if (carImage) {
        if (auto* animation = carImage->gameObject->GetComponent<engine::Animation>()) {
            animation->Play();
        }
    }
    SetActive(rare.Get(), car->rare);

    if (skin) {
        SetActive(notificationIcon.Get(), false);
        // The own look at -1 lies below every skin, so left is open from any selected skin, bought
        // lower ones or not.
        SetInteractable(buttonSkinLeft.Get(), car->selectedSkin >= 0);
        bool higher = false;
        // Looks through skins 0 and 1 above the selected one. From -1 both are tried; from 1 the
        // loop does not run and the right arrow goes off.
        for (int s = car->selectedSkin + 1; s <= 1; ++s) {
            higher = higher || SkinBought(*car, s);
        }
        SetInteractable(buttonSkinRight.Get(), higher);
    } else if (notificationIcon) {
        const GameSettings* hub = GameSettings::Instance();
        SetActive(notificationIcon.Get(), hub && hub->data.carIconNotification.show);
    }

    if (engine::ui::Image* crown = crownImage.Get()) {
        // The login's id replaces 0 in the member itself, so the card keeps it until the next
        // InitAsSelector.
        if (mPlayerId == 0) {
            if (LoginInfo* login = LoginInfo::getInstance()) {
                mPlayerId = login->GetPlayerID();
            }
        }
        int crownType = 0;
        const MultiplayerData* league = MultiplayerData::Instance();
        // Crown types count from 1 while the sprites count from 0: with three sprites, types 1 to
        // 3 are drawn, type 1 with sprite 0. Any other type hides the crown.
        const bool hasCrown = league && league->HasCrown(mPlayerId, crownType) && crownType >= 1 &&
                              static_cast<size_t>(crownType) <= crownSprites.size();
        if (hasCrown) {
            crown->sprite = crownSprites[static_cast<size_t>(crownType - 1)];
        }
        crown->gameObject->SetActive(hasCrown);
    }
}

// Moves to the nearest bought car in display order, skipping the others and never wrapping. With
// order 3, 0, 2, 1, car 0 shown and car 2 not bought, a step right lands on 1 if that is bought.
// With nothing to find, the card stays as it is.
void UiCarSelector::StepCar(int direction) {
    if (mLockedSelection) {
        return;
    }
    PlayClick();
    CarPreferences* cars = Cars();
    if (!cars) {
        return;
    }
    const auto& order = cars->order;
    const auto shown = std::find(order.begin(), order.end(), currentCarIndex);
    // Without this exit the forward search would start one past the end of the list.
    if (shown == order.end()) {
        return;
    }
    auto bought = [&](int index) {
        return cars->IsCarIndex(index) &&
               cars->carSettings[static_cast<size_t>(index)].state == CarState::bought;
    };
    int found = -1;
    if (direction < 0) {
        // A reverse iterator made from a position refers to the element before it, so the search
        // starts at the left neighbour, and is over at once when the shown car comes first.
        for (auto it = std::make_reverse_iterator(shown); it != order.rend(); ++it) {
            if (bought(*it)) {
                found = *it;
                break;
            }
        }
    } else {
        for (auto it = shown + 1; it != order.end(); ++it) {
            if (bought(*it)) {
                found = *it;
                break;
            }
        }
    }
    if (found >= 0) {
        cars->SetSelectedCarIndex(found);
        // The nickname is passed by reference to itself; assigning a string to itself leaves it
        // unchanged.
        InitAsSelector(found, -2, nickname, 0);
    }
}

void UiCarSelector::ExecuteButtonLeft() {
    StepCar(-1);
}
void UiCarSelector::ExecuteButtonRight() {
    StepCar(+1);
}

// The lobby controller copies the stepped car to its player; until the lobby is built the card
// steps the shared selection alone.
// A lobby card's arrows act for the card's player, so the player's car follows the card.
LocalPlayer* UiCarSelector::LobbyPlayer() const {
    // The MP handlers use Instance() without a check and rely on IsCreated() being tested here
    // before a player is returned.
    engine::GameObject* owner = localPlayer.Get();
    return owner && LocalLobbyController::IsCreated() ? owner->GetComponent<LocalPlayer>() : nullptr;
}

void UiCarSelector::ExecuteButtonLeftMP() {
    // Tested before the route is chosen, so a press on a locked card does not reach the lobby
    // controller either.
    if (mLockedSelection) {
        return;
    }
    if (LocalPlayer* player = LobbyPlayer()) {
        LocalLobbyController::Instance()->OnPlayerSelectCarLeft(*player);
    } else {
        ExecuteButtonLeft();
    }
}

void UiCarSelector::ExecuteButtonRightMP() {
    if (mLockedSelection) {
        return;
    }
    if (LocalPlayer* player = LobbyPlayer()) {
        LocalLobbyController::Instance()->OnPlayerSelectCarRight(*player);
    } else {
        ExecuteButtonRight();
    }
}

void UiCarSelector::ExecuteSkinButtonLeft() {
    PlayClick();
    CarSettings* car = ShownCar();
    if (!car || car->selectedSkin == -1) {
        return;
    }
    int next = -1;
    // Takes the nearest bought skin below, or the own look if there is none: from skin 1 with skin
    // 0 not bought, the result is -1.
    for (int s = car->selectedSkin - 1; s >= 0; --s) {
        if (SkinBought(*car, s)) {
            next = s;
            break;
        }
    }
    // The choice has to be stored before the redraw, because -2 makes InitAsSelector read it back
    // from the car.
    car->selectedSkin = next;
    InitAsSelector(currentCarIndex, -2, std::string(), 0);
}

void UiCarSelector::ExecuteSkinButtonRight() {
    PlayClick();
    CarSettings* car = ShownCar();
    if (!car) {
        return;
    }
    // Shares its upper bound of 1 with the loop in InitAsSelector that enables this arrow; change
    // both together. Unlike a step left, it changes nothing when no bought skin is found.
    for (int s = car->selectedSkin + 1; s <= 1; ++s) {
        if (SkinBought(*car, s)) {
            car->selectedSkin = s;
            InitAsSelector(currentCarIndex, -2, std::string(), 0);
            return;
        }
    }
}

void UiCarSelector::ExecuteOnCarClick() {
    PlayClick();
    if (carImage) {
        if (auto* animation = carImage->gameObject->GetComponent<engine::Animation>()) {
            animation->Play();
        }
    }
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(Screens::StoreCars, 0.3f);
    }
}

// Hides the arrows and also sets the flag, because the step methods can be called without a
// visible arrow and test the flag themselves.
void UiCarSelector::SetSelectionLockedState(bool locked) {
    SetActive(buttonLeft ? buttonLeft->gameObject : nullptr, !locked);
    SetActive(buttonRight ? buttonRight->gameObject : nullptr, !locked);
    mLockedSelection = locked;
    if (readyCheck) {
        readyCheck->enabled = locked;
    }
}

void UiCarSelector::SetReadyCheckVisible(bool visible) {
    SetActive(readyCheckObject.Get(), visible);
}

// Swaps the panel for the question mark but keeps the car index, nickname and lock; the next
// InitAsSelector swaps them back and sets all three.
void UiCarSelector::Reset() {
    SetActive(panel.Get(), false);
    SetActive(questionMark.Get(), true);
    if (auto* ownButton = gameObject->GetComponent<engine::ui::Button>()) {
        ownButton->enabled = false;
    }
}

// Turns off the focus companions that InitAsSelector turned on and leaves the arrows interactable,
// whatever cars or skins are bought. The next InitAsSelector works both out again.
void UiCarSelector::Deactivate() {
    for (engine::ui::Button* arrow : {buttonLeft.Get(), buttonRight.Get()}) {
        SetFocusCompanion(arrow, false);
        SetInteractable(arrow, true);
    }
    for (engine::ui::Button* arrow : {buttonSkinLeft.Get(), buttonSkinRight.Get()}) {
        // A skin arrow without a companion keeps its state, whereas the car arrows above become
        // interactable either way.
        if (arrow && arrow->gameObject->GetComponent<UiNavigationOnDisable>()) {
            SetFocusCompanion(arrow, false);
            SetInteractable(arrow, true);
        }
    }
}

void UiCarSelector::FillBar(const std::vector<engine::Ref<engine::ui::Image>>& bar, float value) {
    // An empty bar would make the step below a division by zero.
    if (bar.empty()) {
        return;
    }
    const float step = 1.0f / static_cast<float>(bar.size());
    for (const auto& ref : bar) {
        float fill = 0.0f;
        if (value > 0.0f) {
            if (value >= step) {
                fill = 1.0f;
                value -= step;
            } else {
                fill = value * static_cast<float>(bar.size());
                value = 0.0f;
            }
        }
        // A missing image still uses up its share of the value, so the images after it keep their
        // proper fill.
        if (engine::ui::Image* image = ref.Get()) {
            image->fillAmount = fill;
        }
    }
}

void UiCarSelector::SetStars(float value) {
    FillBar(stars, value);
}
void UiCarSelector::SetCanisters(float value) {
    FillBar(canisters, value);
}

} // namespace quillory
