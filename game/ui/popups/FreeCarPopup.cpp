/*
 * Shows the picture of the car whose index is stored in the game data, then runs a timed routine
 * that pops the picture, plays a sound and blinks the lights. Awake must have found the car object
 * before Show can set its sprite. The popup itself grants nothing.
 */
#include "game/ui/popups/FreeCarPopup.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "game/audio/MusicManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(FreeCarPopup);

void FreeCarPopup::Describe(engine::FieldList<FreeCarPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("PlayCarLightAnimation", &FreeCarPopup::PlayCarLightAnimation);
}

void FreeCarPopup::Awake() {
    PopupTemplate::Awake();
    carImage = Child("Panel/Car");
    carLightLeft = Child("Panel/Car/LightLeft");
    carLightRight = Child("Panel/Car/LightRight");
    if (carImage) {
        carScaleAnimation = carImage->GetComponent<engine::Animator>();
    }
}

void FreeCarPopup::Show() {
    PopupTemplate::Show();
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (cars && carImage) {
        const int index = hub->data.gotFreeCarLevel10CarIndex;
        // An index outside the car table leaves the existing sprite in place, and the animation
        // still runs.
        if (index >= 0 && index < static_cast<int>(cars->carSettings.size())) {
            if (auto* image = carImage->GetComponent<engine::ui::Image>()) {
                image->sprite = cars->carSettings[static_cast<size_t>(index)].uiSprite;
            }
        }
    }
    PlayCarLightAnimation();
}

void FreeCarPopup::PlayCarLightAnimation() {
    // Stopping the routine by name first keeps two runs from switching the same lights against
    // each other.
    StopCoroutine("IE_Lights");
    StartCoroutine("IE_Lights", IE_Lights());
}

void FreeCarPopup::SetLights(bool on) {
    SetActive(carLightLeft.Get(), on);
    SetActive(carLightRight.Get(), on);
}

// The pop and the sound come at 0.2 s and the first blink at 0.4 s. Three blinks of 0.2 s on and
// 0.1 s off end the routine at about 1.3 s with the lights off.
engine::Routine FreeCarPopup::IE_Lights() {
    SetLights(false);
    co_await engine::WaitForSeconds(0.2f);
    if (engine::Animator* scale = carScaleAnimation.Get()) {
        scale->Play("Pop");
    }
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(MusicManager::SoundType::BuyCar);
    }
    co_await engine::WaitForSeconds(0.2f);
    for (int blink = 0; blink < BLINKS; ++blink) {
        SetLights(true);
        co_await engine::WaitForSeconds(0.2f);
        SetLights(false);
        co_await engine::WaitForSeconds(0.1f);
    }
}

} // namespace quillory
