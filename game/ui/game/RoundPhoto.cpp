#include "game/ui/game/RoundPhoto.h"

#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "game/ui/game/GameScreenHelpers.h"
#include "game/utility/Functions.h"

#include <algorithm>

namespace quillory {

using GameScreenHelpers::TellFollowCamera;

void RoundPhoto::Describe(engine::FieldList<RoundPhoto>& f) {
    f.Field("snapCamera", &RoundPhoto::snapCamera);
}

namespace {

// What is shared when no photo can be read back: a blank picture of the photo's size.
constexpr int kBlankPhotoSize = 1024;

} // namespace

void RoundPhoto::Start() {
    if (engine::GameObject* frame = engine::GameObject::FindWithTag("SnapshotFrame")) {
        snapshotFrameGo = frame;
        frame->SetActive(false);
    }
}

void RoundPhoto::Render(int priority) {
    if (snapped && priority < snappedPriority) {
        return;
    }
    snappedPriority = priority;
    snapped = true;
    TellFollowCamera("SetAbsolutePos");
    GameScreenHelpers::SetActive(snapshotFrameGo, true);
    engine::Camera* main = engine::Camera::main();
    if (engine::Camera* camera = snapCamera.Get(); camera && main && camera != main) {
        camera->transform->SetParent(main->transform, false);
        camera->transform->SetLocalPosition({0, 0, 0});
        camera->transform->SetLocalRotation(engine::Quaternion::identity);
        camera->orthographicSize = main->orthographicSize - 10.0f;
        FitTarget(*camera, main->pixelHeight());
        camera->Render();
    }
    GameScreenHelpers::SetActive(snapshotFrameGo, false);
    TellFollowCamera("ResetAbsolutePos");
}

void RoundPhoto::FitTarget(engine::Camera& camera, int screenHeight) {
    if (!authoredTarget) {
        authoredTarget = camera.targetTexture;
    }
    if (!authoredTarget) {
        return;
    }
    // A megapixel photo shown 360 pixels high held eight times the pixels it showed.
    const int full = std::max(authoredTarget->width(), authoredTarget->height());
    const int side = std::clamp((screenHeight + 1) / 2, std::min(kMinPhotoSide, full), full);
    const int width = std::max(1, authoredTarget->width() * side / full);
    const int height = std::max(1, authoredTarget->height() * side / full);
    if (camera.targetTexture && camera.targetTexture->width() == width &&
        camera.targetTexture->height() == height) {
        return;
    }
    if (width == authoredTarget->width() && height == authoredTarget->height()) {
        camera.targetTexture = authoredTarget;
        return;
    }
    auto sized = std::make_shared<engine::RenderTexture>(width, height, authoredTarget->depth());
    sized->filterMode = authoredTarget->filterMode;
    sized->wrapMode = authoredTarget->wrapMode;
    engine::Texture::Keep(SNAPSHOT_TEXTURE, sized);
    camera.targetTexture = std::move(sized);
}

void RoundPhoto::Keep() {
    if (!snapped) {
        Render(0);
    }
}

void RoundPhoto::ShowIn(engine::ui::RawImage* image) const {
    if (!image) {
        return;
    }
    if (engine::Camera* camera = snapCamera.Get(); camera && camera->targetTexture) {
        image->texture = camera->targetTexture->name;
    }
}

void RoundPhoto::Share() const {
    // Read only now: the render texture shows the photo until then, and a copy held from the
    // round's end would be a megapixel picture kept for a share that may never come.
    engine::Image pixels;
    if (engine::Camera* camera = snapCamera.Get(); camera && camera->targetTexture) {
        pixels = camera->targetTexture->ReadPixels();
    }
    Functions::SharePhoto(pixels.Empty() ? engine::Image(kBlankPhotoSize, kBlankPhotoSize) : pixels);
}

} // namespace quillory
