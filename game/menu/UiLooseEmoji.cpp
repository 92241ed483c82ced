/*
 * Plays a short pop of one emoji picture: Play sets the sprite and restarts the clock, Update
 * derives position, scale and alpha from the elapsed share of duration, and Stop puts the object
 * back and hides it. Awake has to record the resting point first, since Update and Stop both place
 * the object from it; without a rectangle to read, rested stays false and they leave position and
 * scale alone. OnDisable goes through Stop, so a pop cut short does not resume half-way.
 */
#include "game/menu/UiLooseEmoji.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiLooseEmoji);

void UiLooseEmoji::Describe(engine::FieldList<UiLooseEmoji>& f) {
    f.Field("image", &UiLooseEmoji::image)
        .Field("rise", &UiLooseEmoji::rise)
        .Field("duration", &UiLooseEmoji::duration);
}

void UiLooseEmoji::Awake() {
    rect = GetComponent<engine::ui::RectTransform>();
    if (engine::ui::RectTransform* r = rect.Get()) {
        rest = r->anchoredPosition;
        rested = true;
    }
    if (engine::ui::Image* picture = image.Get()) {
        picture->enabled = false;
    }
}

void UiLooseEmoji::Play(const std::string& sprite) {
    engine::ui::Image* picture = image.Get();
    // A hidden car (one seat of a team left empty) throws nothing.
    if (!picture || !gameObject->activeInHierarchy()) {
        return;
    }
    picture->sprite = sprite;
    picture->enabled = true;
    elapsed = 0.0f;
    playing = true;
}

void UiLooseEmoji::Stop() {
    playing = false;
    if (engine::ui::RectTransform* r = rect.Get(); r && rested) {
        r->anchoredPosition = rest;
        r->transform->SetLocalScale({1, 1, 1});
    }
    if (engine::ui::Image* picture = image.Get()) {
        picture->enabled = false;
    }
}

void UiLooseEmoji::OnDisable() {
    Stop();
}

void UiLooseEmoji::Update() {
    if (!playing) {
        return;
    }
    elapsed += engine::Time::deltaTime;
    // A duration of zero or less gives t = 1, so the pop ends on its first Update instead of
    // dividing by zero.
    const float t = duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    if (t >= 1.0f) {
        Stop();
        return;
    }
    // A quick swell in the first fifth, then a steady rise that fades out over the last half.
    const float swell = std::min(t * 5.0f, 1.0f);
    if (engine::ui::RectTransform* r = rect.Get(); r && rested) {
        r->anchoredPosition = {rest.x, rest.y + rise * t};
        // Scale grows from 0.5 to 1.1 at t = 0.2 and stays there: t = 0.1 gives swell 0.5 and
        // scale 0.8.
        const float scale = 0.5f + 0.6f * swell;
        r->transform->SetLocalScale({scale, scale, 1});
    }
    if (engine::ui::Image* picture = image.Get()) {
        engine::Color c = picture->color;
        // Alpha is full until t = 0.5, then falls evenly: t = 0.75 gives 0.5.
        c.a = t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f;
        picture->color = c;
    }
}

} // namespace quillory
