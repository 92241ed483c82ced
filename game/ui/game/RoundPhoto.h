#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Image.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/RawImage.h"

namespace quillory {

// The round's photo: taken by the snap camera under the follow camera while the round runs (the
// best moment by priority), kept as pixels for sharing and shown on the after screen.
class RoundPhoto {
public:
    // The name the round photo is shown under by raw images.
    static constexpr const char* SNAPSHOT_TEXTURE = "RoundSnapshot";

    engine::Ref<engine::Camera> snapCamera;

    // Empty until the photo is kept at the round's end.
    engine::Image snapTexture;
    engine::Ref<engine::GameObject> snapshotFrameGo;
    bool snapped = false;
    int snappedPriority = 0;

    static void Describe(engine::FieldList<RoundPhoto>& f);

    void Start();
    // Takes the photo now unless one of higher priority was taken.
    void Render(int priority);
    // The round is over: a round without a photo takes one now, and its pixels are kept.
    void Keep();
    void ShowIn(engine::ui::RawImage* image) const;
    void Share() const;
};

} // namespace quillory
