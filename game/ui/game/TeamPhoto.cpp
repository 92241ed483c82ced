/*
 * Takes a square picture through a snap camera and leaves it in a texture on a named holder
 * object. Start must run first, because it finds or creates the holder and resolves the render
 * texture that Render draws into. Render then poses the camera, draws once and copies the pixels
 * into the holder's texture.
 */
#include "game/ui/game/TeamPhoto.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rect.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "game/paint/MaskCamera.h"
#include "game/utility/TextureTiling.h"

namespace quillory {

void TeamPhoto::Describe(engine::FieldList<TeamPhoto>& f) {
    f.Field("snapCamera", &TeamPhoto::snapCamera).Field("snapRenderTexture", &TeamPhoto::snapRenderTexture);
}

void TeamPhoto::Start() {
    PermanentTexture* kept = nullptr;
    if (engine::GameObject* old = engine::GameObject::Find(HOLDER_NAME)) {
        kept = old->GetComponent<PermanentTexture>();
    }
    // Reusing a holder that is already there keeps a second object of the same name from being
    // created; only its texture is replaced.
    if (!kept) {
        kept = engine::GameObject::Create(HOLDER_NAME)->AddComponent<PermanentTexture>();
    }
    kept->texture = std::make_shared<engine::Texture2D>(SIZE, SIZE);
    holder = kept;
    // An empty name is allowed: target stays null and Render uses whatever render texture the
    // camera already has.
    if (!snapRenderTexture.empty()) {
        target = std::dynamic_pointer_cast<engine::RenderTexture>(engine::Texture::Find(snapRenderTexture));
        if (!target) {
            engine::Log::Error("Team HUD: snapRenderTexture \"{}\" is not a render texture",
                               snapRenderTexture);
        }
    }
}

void TeamPhoto::Render() {
    engine::Camera* camera = snapCamera.Get();
    PermanentTexture* kept = holder.Get();
    if (!camera || !kept || !kept->texture) {
        engine::Log::Warning("Team HUD: no photo taken ({} missing)",
                             camera ? "the photo holder" : "snapCamera");
        return;
    }
    if (target) {
        camera->targetTexture = target;
    }
    if (!camera->targetTexture) {
        engine::Log::Warning("Team HUD: snapCamera has no render texture; no photo taken");
        return;
    }
    // Without a mask camera the snap camera keeps its own pose and size, and the photo is still
    // taken.
    if (MaskCamera* mask = MaskCamera::Instance()) {
        if (engine::Camera* maskCamera = mask->maskCamera.Get()) {
            // The whole painted map, framed as the coverage is measured.
            camera->orthographicSize = maskCamera->orthographicSize;
            camera->transform->SetPosition(maskCamera->transform->position());
            camera->transform->SetRotation(maskCamera->transform->rotation());
        }
    }
    camera->Render();
    // ReadPixels is given no source, so the camera's target is made the active render texture for
    // the read. The previous one is put back afterwards so that later users of the shared active
    // texture are not redirected.
    engine::RenderTexture* previous = engine::RenderTexture::active;
    engine::RenderTexture::active = camera->targetTexture.get();
    kept->texture->ReadPixels(engine::Rect(0, 0, SIZE, SIZE), 0, 0);
    kept->texture->Apply();
    engine::RenderTexture::active = previous;
}

} // namespace quillory
