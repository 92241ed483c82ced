#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"

#include <functional>

namespace engine::ui {
class Image;
class Text;
} // namespace engine::ui

namespace quillory {

// The full-screen overlay that hides the change from the local lobby to a team map. It comes with
// the lobby scene and lives through exactly one single load, the team map's, so the match finds it
// still opaque; the match or the lobby's quit destroy it, and should neither have, the next single
// load does, so each lobby visit brings a fresh one and none stays over a later scene.
// Only the alpha of the image and the text changes, and whether they are drawn.
//
// Authored fields: bgImage, loadingText.
class MPLoading : public Singleton<MPLoading> {
public:
    using FadeInDeleagate = std::function<void()>;
    using FadeOutDelegate = std::function<void()>;

    engine::Ref<engine::ui::Image> bgImage;
    engine::Ref<engine::ui::Text> loadingText;
    FadeInDeleagate onFadeIn;
    FadeOutDelegate onFadeOut;
    engine::Coroutine fadeIn;
    engine::Coroutine fadeOut;

    static void Describe(engine::FieldList<MPLoading>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // About a second from clear to opaque, then onFadeIn.
    void FadeIn();
    // Ends a running fade-in, holds 0.5 s, clears in about a second, then onFadeOut.
    void FadeOut();
    void FadeInInstantly();
    void FadeOutInstantly();

private:
    int homeScene = 0;
    int loadsSeen = 0;
    int loadSubscription = 0;

    engine::Routine IE_FadeIn();
    engine::Routine IE_FadeOut();
    void SetAlpha(float imageAlpha, float textAlpha);
    void SetDrawn(bool drawn);
    float ImageAlpha() const;
    float TextAlpha() const;
};

} // namespace quillory
