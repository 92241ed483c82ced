#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"

#include <memory>

namespace quillory {

// The round's photo: taken by the snap camera under the follow camera while the round runs (the
// best moment by priority) and shown on the after screen from the camera's render texture; read
// back as pixels only when the player shares it.
class RoundPhoto {
public:
    // The name the round photo is shown under by raw images.
    static constexpr const char* SNAPSHOT_TEXTURE = "RoundSnapshot";

    engine::Ref<engine::Camera> snapCamera;

    engine::Ref<engine::GameObject> snapshotFrameGo;
    // The snap camera's authored render texture: the largest the photo is drawn at.
    std::shared_ptr<engine::RenderTexture> authoredTarget;
    bool snapped = false;
    int snappedPriority = 0;

    static void Describe(engine::FieldList<RoundPhoto>& f);

    void Start();
    // Takes the photo now unless one of higher priority was taken.
    void Render(int priority);
    // The after screen shows the photo at about half the screen's height; it is drawn that large
    // (kMinPhotoSide at least, for sharing; the authored size at most), under SNAPSHOT_TEXTURE.
    void FitTarget(engine::Camera& camera, int screenHeight);
    static constexpr int kMinPhotoSide = 512;
    // The round is over: a round without a photo takes one now.
    void Keep();
    void ShowIn(engine::ui::RawImage* image) const;
    // Hands the photo's pixels to the share sheet (a blank picture of its size when none reads back).
    void Share() const;
};

} // namespace quillory
