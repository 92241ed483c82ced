#pragma once

#include "engine/animation/Animation.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace quillory {

class GUIGame;

// The after screen's card of the next car for sale: picture, name, engine, price and rarity, with
// its headlights flashing when the player can afford it.
class CarOfferCard {
public:
    // The card's picture for a car whose own is not among the interface's sprites.
    static constexpr const char* GENERIC_CAR_SPRITE = "ui/car";

    explicit CarOfferCard(GUIGame& host) : host(host) {}

    engine::Ref<engine::GameObject> carObject;
    engine::Ref<engine::ui::Image> carImage;
    engine::Ref<engine::ui::Text> carName;
    engine::Ref<engine::ui::Text> carEngine;
    engine::Ref<engine::ui::Text> carPrice;
    engine::Ref<engine::GameObject> carRareObject;
    engine::Ref<engine::GameObject> carContentUnlocked;
    engine::Ref<engine::GameObject> carLightLeft;
    engine::Ref<engine::GameObject> carLightRight;
    engine::Ref<engine::Animation> carScaleAnimation;

    // The car the card shows.
    int currentCarIndex = 0;

    static void Describe(engine::FieldList<CarOfferCard>& f);

    // Shows the next car for sale, or hides the card when there is none.
    void SetCar();
    void SetCar(int carIndex);
    void LightsOff();
    void PlayLightAnimation();

private:
    engine::Routine CarLightAnimation();

    GUIGame& host;
};

} // namespace quillory
