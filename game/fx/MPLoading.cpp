/*
 * Fades a full-screen image and text by their alpha and calls back when a fade has run to its end.
 * Awake registers the overlay and keeps it alive over scene loads, and the handler hooked in
 * OnEnable counts those loads until the overlay has to go. FadeIn and FadeOut run as coroutines
 * that write the alpha frame by frame, while the instant variants only switch drawing on or off.
 */
#include "game/fx/MPLoading.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace quillory {

ENGINE_COMPONENT(MPLoading);

void MPLoading::Describe(engine::FieldList<MPLoading>& f) {
    f.Field("bgImage", &MPLoading::bgImage).Field("loadingText", &MPLoading::loadingText);
    f.Method("FadeIn", &MPLoading::FadeIn)
        .Method("FadeOut", &MPLoading::FadeOut)
        .Method("FadeInInstantly", &MPLoading::FadeInInstantly)
        .Method("FadeOutInstantly", &MPLoading::FadeOutInstantly);
}

void MPLoading::Awake() {
    // The overlay of this lobby visit, even while an older one is still on its way out.
    instance = this;
    // Read before DontDestroyOnLoad, so the handle is that of the scene the overlay came with.
    homeScene = gameObject->scene().handle();
    engine::Object::DontDestroyOnLoad(gameObject);
}

void MPLoading::OnEnable() {
    loadSubscription =
        engine::SceneManager::sceneLoaded.Add([this](engine::Scene scene, engine::LoadSceneMode mode) {
            // Additive loads and the report of the lobby's own load do not count.
            if (mode != engine::LoadSceneMode::Single || scene.handle() == homeScene) {
                return;
            }
            // The first counted load makes this 1 and the overlay stays; the second makes it 2 and
            // destroys it.
            if (++loadsSeen > 1) {
                engine::Object::Destroy(gameObject);
            }
        });
}

void MPLoading::OnDisable() {
    engine::SceneManager::sceneLoaded.Remove(loadSubscription);
}

void MPLoading::FadeIn() {
    fadeIn = StartCoroutine(IE_FadeIn());
}

void MPLoading::FadeOut() {
    // Otherwise both coroutines would write the alpha in the same frames. A fade-in stopped here
    // does not reach onFadeIn.
    if (fadeIn) {
        StopCoroutine(fadeIn);
    }
    fadeOut = StartCoroutine(IE_FadeOut());
}

void MPLoading::FadeInInstantly() {
    SetDrawn(true);
}

void MPLoading::FadeOutInstantly() {
    SetDrawn(false);
}

float MPLoading::ImageAlpha() const {
    const engine::ui::Image* image = bgImage.Get();
    return image ? image->color.a : 0.0f;
}

float MPLoading::TextAlpha() const {
    const engine::ui::Text* text = loadingText.Get();
    return text ? text->color.a : 0.0f;
}

void MPLoading::SetAlpha(float imageAlpha, float textAlpha) {
    if (engine::ui::Image* image = bgImage.Get()) {
        image->color.a = imageAlpha;
    }
    if (engine::ui::Text* text = loadingText.Get()) {
        text->color.a = textAlpha;
    }
}

void MPLoading::SetDrawn(bool drawn) {
    if (engine::ui::Image* image = bgImage.Get()) {
        image->enabled = drawn;
    }
    if (engine::ui::Text* text = loadingText.Get()) {
        text->enabled = drawn;
    }
}

engine::Routine MPLoading::IE_FadeIn() {
    float alpha = 0.0f;
    // Cleared before drawing is switched on, so an old alpha does not flash up.
    SetAlpha(alpha, alpha);
    SetDrawn(true);
    while (alpha < 0.98f) {
        alpha += engine::Time::deltaTime;
        SetAlpha(alpha, alpha);
        co_await engine::WaitForEndOfFrame{};
    }
    // The last step may stop short of 1 or overshoot it, so the end value is set outright.
    SetAlpha(1.0f, 1.0f);
    if (onFadeIn) {
        onFadeIn();
    }
}

engine::Routine MPLoading::IE_FadeOut() {
    float imageAlpha = ImageAlpha();
    float textAlpha = TextAlpha();
    co_await engine::WaitForSeconds(0.5f);
    // The image alone ends the loop; without one its alpha reads 0 and the text clears right after
    // the hold.
    while (imageAlpha > 0.02f) {
        imageAlpha -= engine::Time::deltaTime;
        textAlpha -= engine::Time::deltaTime;
        SetAlpha(imageAlpha, textAlpha);
        co_await engine::WaitForEndOfFrame{};
    }
    SetAlpha(0.0f, 0.0f);
    SetDrawn(false);
    if (onFadeOut) {
        onFadeOut();
    }
}

} // namespace quillory
