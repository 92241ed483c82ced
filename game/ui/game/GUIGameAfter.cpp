// The after screen of GUIGame: count-ups, the paint message, the photo flash, the car offer and
// the two exits, which save the record and load the menu.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/text/Format.h"
#include "engine/ui/UISprites.h"
#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/Screens.h"
#include "game/modes/GameController.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/game/GUIGame.h"
#include "game/utility/Functions.h"

#include <algorithm>

namespace quillory {

namespace {

using SoundType = MusicManager::SoundType;

// An empty reference is skipped, so a scene may leave out any of these texts.
void SetText(const engine::Ref<engine::ui::Text>& ref, const std::string& value) {
    if (engine::ui::Text* text = ref.Get()) {
        text->term.clear();
        text->text = value;
    }
}

std::string Plus(int value) {
    return "+" + engine::FormatNumber(value, "D");
}

void Fire(const engine::Ref<engine::Animator>& ref, const char* trigger) {
    if (engine::Animator* animator = ref.Get()) {
        animator->SetTrigger(trigger);
    }
}

engine::Color Lerp(engine::Color a, engine::Color b, float t) {
    return engine::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                         a.a + (b.a - a.a) * t);
}

} // namespace

void GUIGame::SetRideText() {
    // The cast drops the fraction, so 89.9 counts as 89 and gets message 2. The limits are tested
    // from the highest down, because 95 would also pass the test for 15; anything under 15 gets
    // message 7.
    const int n = static_cast<int>(RoundPercent());
    const char* term = n >= 90   ? "PAINT MESSAGE 1"
                       : n >= 75 ? "PAINT MESSAGE 2"
                       : n >= 60 ? "PAINT MESSAGE 3"
                       : n >= 45 ? "PAINT MESSAGE 4"
                       : n >= 30 ? "PAINT MESSAGE 5"
                       : n >= 15 ? "PAINT MESSAGE 6"
                                 : "PAINT MESSAGE 7";
    // The reverse of SetText: the literal text is emptied and the term takes its place.
    if (engine::ui::Text* text = rideText.Get()) {
        text->text.clear();
        text->term = term;
    }
}

// Counts the coin text up and then waits for the blueprint count, which waits for this one in
// turn. Both routines therefore have to run, even for an amount of zero, or the other one keeps
// waiting for a flag that is not raised. The looping sound ends only when both counts are done.
engine::Routine GUIGame::IE_UpdateCoins(int coins) {
    if (coins > 0) {
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlaySound(SoundType::CoinsLoop, true);
        }
        co_await engine::WaitForSeconds(0.1f);
    }
    float value = 0.0f;
    while (value < static_cast<float>(coins)) {
        SetText(infoCoinsText, Plus(static_cast<int>(value)));
        // Each frame adds a fifteenth of the total, so any amount takes about fifteen frames: 30
        // coins show +0, +2, +4 and so on up to +28.
        value += static_cast<float>(coins) / 15.0f;
        if (value >= static_cast<float>(coins)) {
            break;
        }
        co_await engine::NextFrame{};
    }
    // Raised before the final text is written, with no wait in between. An amount of zero skips
    // the loop and arrives here at once, so the blueprint routine is not held up.
    coinRewardingAnimationFinished = true;
    // Writes the exact total, so the truncated steps of the loop cannot leave a smaller number
    // standing.
    SetText(infoCoinsText, Plus(coins));
    while (!blueprintRewardingAnimationFinisher) {
        co_await engine::NextFrame{};
    }
    if (MusicManager* music = MusicManager::Instance()) {
        music->StopSound();
    }
    co_await engine::WaitForSeconds(0.6f);
    Fire(animatorInGameBlueprints, "Start");
    Fire(animatorInGameCoins, "Start");
}

engine::Routine GUIGame::IE_UpdateBlueprints(int blueprints) {
    if (blueprints > 0) {
        co_await engine::WaitForSeconds(0.1f);
    }
    float value = 0.0f;
    int shown = 0;
    while (value < static_cast<float>(blueprints)) {
        SetText(infoBlueprintsText, Plus(static_cast<int>(value)));
        // Three steps cover any amount. With 2 blueprints the value goes 0.67, 1.33, 2, so the
        // whole number rises on the second and third steps only.
        value += static_cast<float>(blueprints) / 3.0f;
        const int whole = static_cast<int>(std::min(value, static_cast<float>(blueprints)));
        if (whole > shown) {
            shown = whole;
            // The sound marks a newly reached whole blueprint, and it is held back until the coin
            // count has finished.
            if (coinRewardingAnimationFinished) {
                MusicManager::OneShot(SoundType::CoinsLoop);
            }
        }
        if (value >= static_cast<float>(blueprints)) {
            break;
        }
        co_await engine::NextFrame{};
    }
    SetText(infoBlueprintsText, Plus(blueprints));
    blueprintRewardingAnimationFinisher = true;
    while (!coinRewardingAnimationFinished) {
        co_await engine::NextFrame{};
    }
    co_await engine::WaitForSeconds(0.6f);
    Fire(animatorInGameBlueprints, "Start");
    Fire(animatorInGameCoins, "Start");
}

// Plays the photo flash: the cover goes from black to white, the picture is put in place while the
// cover is fully white, and the cover then fades away. Swapping at the white moment hides the
// change of picture.
engine::Routine GUIGame::CreateSnapshotRoutine() {
    const engine::Color black(0, 0, 0, 1);
    const engine::Color white(1, 1, 1, 1);
    // White with zero alpha, so the fade-out changes only the opacity and does not darken on its
    // way.
    const engine::Color clear(1, 1, 1, 0);
    float t = 0.0f;
    if (engine::ui::Image* flash = snapshotFlash.Get()) {
        flash->color = black;
    }
    while (t < 1.0f) {
        // At a rate of 6 a second each half lasts about a sixth of a second, or ten frames at 60
        // frames a second. The cap at 1 keeps Lerp from overshooting its end colour.
        t = std::min(1.0f, t + engine::Time::deltaTime * 6.0f);
        if (engine::ui::Image* flash = snapshotFlash.Get()) {
            flash->color = Lerp(black, white, t);
        }
        // No frame is waited once t reaches 1, so the sound and the new picture come in the same
        // step that turns the cover white.
        if (t < 1.0f) {
            co_await engine::NextFrame{};
        }
    }
    MusicManager::OneShot(SoundType::SnapShot);
    if (engine::ui::RawImage* image = snapshotImage.Get()) {
        if (engine::Camera* camera = snapCamera.Get(); camera && camera->targetTexture) {
            // The picture refers to the camera's target by name. Without a camera or a target it
            // keeps the texture it had, and the flash still plays to its end.
            image->texture = camera->targetTexture->name;
        }
    }
    t = 0.0f;
    while (t < 1.0f) {
        co_await engine::NextFrame{};
        t = std::min(1.0f, t + engine::Time::deltaTime * 6.0f);
        if (engine::ui::Image* flash = snapshotFlash.Get()) {
            flash->color = Lerp(white, clear, t);
        }
    }
}

void GUIGame::SetCar() {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // Missing settings give -1 as well, so the test below hides the card for both missing settings
    // and no car for sale.
    const int index = cars ? cars->FindCarForSale() : -1;
    if (index < 0 || !cars || index >= static_cast<int>(cars->carSettings.size())) {
        if (engine::GameObject* card = carObject.Get()) {
            card->SetActive(false);
        }
        return;
    }
    SetCar(index);
}

void GUIGame::SetCar(int carIndex) {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    // A bad index leaves the card and currentCarIndex as they were; hiding the card is left to the
    // version without an argument.
    if (!cars || carIndex < 0 || carIndex >= static_cast<int>(cars->carSettings.size())) {
        return;
    }
    const CarSettings& car = cars->carSettings[static_cast<size_t>(carIndex)];
    // Remembered for ExecuteCarStoreButton, which can open the store on this car.
    currentCarIndex = carIndex;
    if (engine::GameObject* card = carObject.Get()) {
        card->SetActive(true);
    }
    if (engine::ui::Image* image = carImage.Get()) {
        // A car without a card picture of its own shows the interface's car rather than a blank.
        image->sprite =
            engine::ui::UISprites::Find(car.uiSprite) ? car.uiSprite : std::string(GENERIC_CAR_SPRITE);
    }
    SetText(carName, car.name);
    SetText(carEngine, car.engine);
    // A car in early access is offered at its own early access price, and any other state uses the
    // regular one.
    SetText(carPrice, Functions::GetCurrencyFormat(
                          car.state == CarState::earlyAccess ? car.coinPriceEarlyAccess : car.coinPrice));
    if (engine::GameObject* rare = carRareObject.Get()) {
        rare->SetActive(car.rare);
    }
    if (engine::GameObject* unlocked = carContentUnlocked.Get()) {
        unlocked->SetActive(true);
    }
}

void GUIGame::PlayCarLightAnimation() {
    StartCoroutine("CarLightAnimation", CarLightAnimation());
}

// Two waits of 0.2 seconds frame the scale animation and its sound, then the headlights flash
// three times, 0.2 seconds on and 0.1 off. The whole sequence takes about 1.3 seconds and ends
// with the lights off.
engine::Routine GUIGame::CarLightAnimation() {
    co_await engine::WaitForSeconds(0.2f);
    if (engine::Animation* animation = carScaleAnimation.Get()) {
        animation->Play();
    }
    MusicManager::OneShot(SoundType::BuyCar);
    co_await engine::WaitForSeconds(0.2f);
    auto lights = [this](bool on) {
        // Both references are resolved again on each call, because the objects may go away while
        // the routine waits between flashes.
        for (auto* light : {carLightLeft.Get(), carLightRight.Get()}) {
            if (light) {
                light->SetActive(on);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        lights(true);
        co_await engine::WaitForSeconds(0.2f);
        lights(false);
        co_await engine::WaitForSeconds(0.1f);
    }
}

// The part both exits share. afterscreenClosed goes up first, so a second press on either button
// is turned away by their guards, and the record is saved before the caller loads the menu.
void GUIGame::CloseAfterscreen() {
    afterscreenClosed = true;
    GameStateManager::ResetStatesToDefault();
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->SaveAll();
    }
    MusicManager::OneShot(SoundType::Click);
    if (MusicManager* music = MusicManager::Instance()) {
        music->AdjustVolume(music->defaultMusicVolume, 1.5f);
        music->StopSound();
    }
}

void GUIGame::ExecuteMenuButton() {
    // The exits act once the after screen has paid the round and its goals, and only once.
    if (currentScreen != GameScreens::screenAfter || isScreenInTransition || afterscreenClosed) {
        return;
    }
    CloseAfterscreen();
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (cars) {
        cars->CheckAndSetStates();
        cars->CheckAndSetStates();
    }
    const bool offer = cars && cars->carSaleManager.IsActive();
    const bool badge =
        hub && hub->data.carIconNotification.show && hub->data.carIconNotification.hasEnoughtCoins;
    if (UiLoader* loader = UiLoader::Instance()) {
        // A running sale, or a badge that is shown while there are enough coins, leads to the car
        // store; otherwise the exit goes to the lobby.
        loader->LoadMenu(offer || badge ? Screens::StoreCars : Screens::Lobby);
    }
    GameStateManager::ResetStatesToDefault();
}

void GUIGame::ExecuteCarStoreButton() {
    // The same guard as the menu exit, so whichever button is pressed first closes the screen for
    // both.
    if (currentScreen != GameScreens::screenAfter || isScreenInTransition || afterscreenClosed) {
        return;
    }
    CloseAfterscreen();
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (cars) {
        cars->CheckAndSetStates();
        cars->CheckAndSetStates();
    }
    const bool offer = cars && cars->carSaleManager.IsActive();
    const bool badge =
        hub && hub->data.carIconNotification.show && hub->data.carIconNotification.hasEnoughtCoins;
    if (UiLoader* loader = UiLoader::Instance()) {
        // The card's car is passed on only when neither a sale nor a badge applies. It has to be
        // set before LoadMenu is called, so that the load can find it.
        if (!offer && !badge) {
            loader->loadScreenWithCar = currentCarIndex;
        }
        loader->LoadMenu(Screens::StoreCars);
    }
}

void GUIGame::ExecuteShareButton() {
    Functions::SharePhoto(snapTexture);
}

} // namespace quillory
