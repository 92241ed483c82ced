/*
 * Places two headlights to match the picture an image shows. Update compares the image's sprite
 * with the last one handled and calls ChangePosition on a difference; that looks the sprite up in
 * carLightPosition and hands both stored points to Place. SavePosition runs the other way: it
 * reads the lights through Where and writes the points into the same list, so a later lookup finds
 * them. List order matters, because both lookups stop at the first match.
 */
#include "game/menu/UiLightPositionChanger.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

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
        // Both are stored before the lookup, so a picture without an entry is looked up once, not
        // again on each Update while it stays.
        handledOnce = true;
        currentCarSprite = image->sprite;
        ChangePosition();
    }
}

namespace {

// A light inside the card's layout is placed through its rectangle, whose layout would otherwise
// write its own position back over the transform's.
void Place(engine::Transform* light, engine::Vector2 position) {
    if (!light) {
        return;
    }
    if (auto* rect = light->gameObject->GetComponent<engine::ui::RectTransform>()) {
        rect->anchoredPosition = position;
    } else {
        // Depth becomes zero here and Where drops it when reading, so an entry holds no z.
        light->SetLocalPosition({position.x, position.y, 0.0f});
    }
}

engine::Vector2 Where(engine::Transform* light) {
    if (auto* rect = light->gameObject->GetComponent<engine::ui::RectTransform>()) {
        return rect->anchoredPosition;
    }
    const engine::Vector3 local = light->localPosition();
    return {local.x, local.y};
}

} // namespace

void UiLightPositionChanger::ChangePosition() {
    const engine::ui::Image* image = carImage.Get();
    if (!image) {
        return;
    }
    // Compares with the image's own sprite, not currentCarSprite, so a direct call works before
    // Update has noticed a new picture.
    const auto entry = std::find_if(carLightPosition.begin(), carLightPosition.end(),
                                    [&](const CarLight& light) { return light.carSprite == image->sprite; });
    if (entry == carLightPosition.end()) {
        return;
    }
    Place(leftLight.Get(), entry->leftLight);
    Place(rightLight.Get(), entry->rightLight);
}

void UiLightPositionChanger::SavePosition() {
    const engine::ui::Image* image = carImage.Get();
    if (!image || !leftLight || !rightLight) {
        return;
    }
    const engine::Vector2 l = Where(leftLight.Get());
    const engine::Vector2 r = Where(rightLight.Get());
    const auto entry = std::find_if(carLightPosition.begin(), carLightPosition.end(),
                                    [&](const CarLight& light) { return light.carSprite == image->sprite; });
    // Overwriting the match keeps a save from adding a second entry for the sprite, which the
    // first-match lookup would never reach.
    if (entry != carLightPosition.end()) {
        entry->leftLight = l;
        entry->rightLight = r;
    } else {
        carLightPosition.push_back({image->sprite, l, r});
    }
}

} // namespace quillory
