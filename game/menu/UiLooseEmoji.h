#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"

#include <string>

namespace engine::ui {
class Image;
class RectTransform;
} // namespace engine::ui

namespace quillory {

// A losing car's emoji on the results screen: played with one of the emoji pictures, it pops up
// from its resting place, rises and fades away, then hides until played again.
//
// Authored fields: image (the emoji picture; its object is this one or a child), rise (pixels
// risen over the play), duration (seconds).
class UiLooseEmoji : public engine::Component {
public:
    engine::Ref<engine::ui::Image> image;
    float rise = 140.0f;
    float duration = 1.2f;

    static void Describe(engine::FieldList<UiLooseEmoji>& f);

    void Awake() override;
    void OnDisable() override;
    void Update() override;

    bool isPlaying() const { return playing; }
    // Shows the picture and starts the pop; a play while one runs starts it over.
    void Play(const std::string& sprite);
    // Hidden at rest, where it was authored.
    void Stop();

private:
    engine::Ref<engine::ui::RectTransform> rect;
    engine::Vector2 rest;
    float elapsed = 0.0f;
    bool playing = false;
    bool rested = false;
};

} // namespace quillory
