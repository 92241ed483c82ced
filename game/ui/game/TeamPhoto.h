#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

#include <memory>
#include <string>

namespace engine {
class RenderTexture;
class Texture2D;
} // namespace engine

namespace quillory {

class PermanentTexture;

// The end-of-match photo of a team HUD: the snap camera frames the map as the paint mask camera
// does, draws into its render texture, and the pixels are read back upright into the
// "PermanentTexture" object, which outlives the match for the results screen. Shared by the local
// and the online team HUD.
class TeamPhoto {
public:
    static constexpr int SIZE = 1024;
    static constexpr const char* HOLDER_NAME = "PermanentTexture";

    engine::Ref<engine::Camera> snapCamera;
    // A render texture resource (assets/rendertextures).
    std::string snapRenderTexture;

    static void Describe(engine::FieldList<TeamPhoto>& f);

    // Makes (or takes over, after an earlier match) the holder with a fresh 1024 x 1024 picture.
    void Start();
    void Render();

    PermanentTexture* Holder() const { return holder.Get(); }

private:
    engine::Ref<PermanentTexture> holder;
    std::shared_ptr<engine::RenderTexture> target;
};

} // namespace quillory
