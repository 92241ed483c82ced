/*
 * Fills the card that offers a car and blinks its lights. The SetCar without an argument asks the
 * preferences for a car and hands its index to the other overload, which writes the picture, texts
 * and price. That index stays in currentCarIndex for the owning screen to read. The light sequence
 * runs as a coroutine on the host, so it plays on after the call returns.
 */
#include "game/ui/game/CarOfferCard.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UISprites.h"
#include "game/audio/MusicManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/utility/Functions.h"

#include <string>

namespace quillory {

using GameScreenHelpers::SetActive;
using GameScreenHelpers::SetText;

void CarOfferCard::Describe(engine::FieldList<CarOfferCard>& f) {
    f.Field("carObject", &CarOfferCard::carObject)
        .Field("carImage", &CarOfferCard::carImage)
        .Field("carName", &CarOfferCard::carName)
        .Field("carEngine", &CarOfferCard::carEngine)
        .Field("carPrice", &CarOfferCard::carPrice)
        .Field("carRareObject", &CarOfferCard::carRareObject)
        .Field("carContentUnlocked", &CarOfferCard::carContentUnlocked)
        .Field("carLightLeft", &CarOfferCard::carLightLeft)
        .Field("carLightRight", &CarOfferCard::carLightRight)
        .Field("carScaleAnimation", &CarOfferCard::carScaleAnimation);
}

void CarOfferCard::SetCar() {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    const int index = cars ? cars->FindCarForSale() : -1;
    // Missing preferences arrive here as -1. The card is hidden, but currentCarIndex keeps its
    // earlier value, so a reader must check it.
    if (index < 0 || !cars || index >= static_cast<int>(cars->carSettings.size())) {
        SetActive(carObject, false);
        return;
    }
    SetCar(index);
}

void CarOfferCard::SetCar(int carIndex) {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // A bad index leaves the card exactly as it was, unlike the overload above, which hides it.
    if (!cars || carIndex < 0 || carIndex >= static_cast<int>(cars->carSettings.size())) {
        return;
    }
    const CarSettings& car = cars->carSettings[static_cast<size_t>(carIndex)];
    // Written after the checks, so a rejected call cannot store an index outside the list.
    currentCarIndex = carIndex;
    SetActive(carObject, true);
    if (engine::ui::Image* image = carImage.Get()) {
        // A car without a card picture of its own shows the interface's car rather than a blank.
        image->sprite =
            engine::ui::UISprites::Find(car.uiSprite) ? car.uiSprite : std::string(GENERIC_CAR_SPRITE);
    }
    SetText(carName, car.name);
    SetText(carEngine, car.engine);
    // The early access price applies in that one state; other states show the normal price.
    SetText(carPrice, Functions::GetCurrencyFormat(
                          car.state == CarState::earlyAccess ? car.coinPriceEarlyAccess : car.coinPrice));
    SetActive(carRareObject, car.rare);
    SetActive(carContentUnlocked, true);
}

void CarOfferCard::LightsOff() {
    SetActive(carLightLeft, false);
    SetActive(carLightRight, false);
}

void CarOfferCard::PlayLightAnimation() {
    host.StartCoroutine("CarLightAnimation", CarLightAnimation());
}

engine::Routine CarOfferCard::CarLightAnimation() {
    co_await engine::WaitForSeconds(0.2f);
    if (engine::Animation* animation = carScaleAnimation.Get()) {
        animation->Play();
    }
    MusicManager::OneShot(MusicManager::SoundType::BuyCar);
    co_await engine::WaitForSeconds(0.2f);
    // The lambda reads the card's references through this at each blink, so the card must outlive
    // the coroutine.
    auto lights = [this](bool on) {
        for (auto* light : {carLightLeft.Get(), carLightRight.Get()}) {
            if (light) {
                light->SetActive(on);
            }
        }
    };
    // Each blink lasts 0.3 seconds, so three take 0.9, or 1.3 with the two waits before them. The
    // loop ends with the lights off, as LightsOff leaves them.
    for (int i = 0; i < 3; ++i) {
        lights(true);
        co_await engine::WaitForSeconds(0.2f);
        lights(false);
        co_await engine::WaitForSeconds(0.1f);
    }
}

} // namespace quillory
