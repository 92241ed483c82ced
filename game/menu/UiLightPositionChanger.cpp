#include "game/menu/UiLightPositionChanger.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiLightPositionChanger);

void CarLight::Describe(engine::FieldList<CarLight>& f) {
    f.Field("carSprite", &CarLight::carSprite)
        .Field("leftLight", &CarLight::leftLight)
        .Field("rightLight", &CarLight::rightLight);
}

void UiLightPositionChanger::Describe(engine::FieldList<UiLightPositionChanger>& f) {
    f.Field("carImage", &UiLightPositionChanger::carImage)
        .Field("leftLight", &UiLightPositionChanger::leftLight)
        .Field("rightLight", &UiLightPositionChanger::rightLight)
        .Field("carLightPosition", &UiLightPositionChanger::carLightPosition);
    f.Method("SavePosition", &UiLightPositionChanger::SavePosition);
}

void UiLightPositionChanger::Update() {
    const engine::ui::Image* image = carImage.Get();
    if (!image) {
        return;
    }
    // The first frame counts as a change, so the lights follow the first picture too.
    if (!handledOnce || currentCarSprite != image->sprite) {
        handledOnce = true;
        currentCarSprite = image->sprite;
        ChangePosition();
    }
}

void UiLightPositionChanger::ChangePosition() {
    const engine::ui::Image* image = carImage.Get();
    if (!image) {
        return;
    }
    const auto entry = std::find_if(carLightPosition.begin(), carLightPosition.end(),
                                    [&](const CarLight& light) { return light.carSprite == image->sprite; });
    if (entry == carLightPosition.end()) {
        return;
    }
    if (leftLight) {
        leftLight->SetLocalPosition({entry->leftLight.x, entry->leftLight.y, 0.0f});
    }
    if (rightLight) {
        rightLight->SetLocalPosition({entry->rightLight.x, entry->rightLight.y, 0.0f});
    }
}

void UiLightPositionChanger::SavePosition() {
    const engine::ui::Image* image = carImage.Get();
    if (!image || !leftLight || !rightLight) {
        return;
    }
    const engine::Vector3 l = leftLight->localPosition();
    const engine::Vector3 r = rightLight->localPosition();
    const auto entry = std::find_if(carLightPosition.begin(), carLightPosition.end(),
                                    [&](const CarLight& light) { return light.carSprite == image->sprite; });
    if (entry != carLightPosition.end()) {
        entry->leftLight = {l.x, l.y};
        entry->rightLight = {r.x, r.y};
    } else {
        carLightPosition.push_back({image->sprite, {l.x, l.y}, {r.x, r.y}});
    }
}

} // namespace quillory
