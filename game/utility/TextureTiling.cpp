/*
 * Start swaps a material's texture scale for tiling and OnDestroy writes the former one back, both
 * through the tiled pointer, so the same material is changed and restored. PermanentTexture is
 * separate and only marks its object to survive scene loads.
 */
#include "game/utility/TextureTiling.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace quillory {

ENGINE_COMPONENT(TextureTiling);
ENGINE_COMPONENT(PermanentTexture);

namespace {

constexpr const char* kMainTexScale = "_MainTex_ST";

} // namespace

void TextureTiling::Describe(engine::FieldList<TextureTiling>& f) {
    f.Field("tiling", &TextureTiling::tiling).Field("setSharedMaterial", &TextureTiling::setSharedMaterial);
}

engine::Vector2 TextureTiling::TextureScale(const engine::Material& material) {
    if (!material.HasProperty(kMainTexScale)) {
        return {1, 1};
    }
    const engine::Vector4 st = material.GetVector(kMainTexScale);
    return {st.x, st.y};
}

void TextureTiling::SetTextureScale(engine::Material& material, engine::Vector2 scale) {
    engine::Vector4 st(1, 1, 0, 0);
    if (material.HasProperty(kMainTexScale)) {
        // The vector also holds the offset in z and w, so it is read first and only x and y are
        // replaced.
        st = material.GetVector(kMainTexScale);
    }
    st.x = scale.x;
    st.y = scale.y;
    material.SetVector(kMainTexScale, st);
}

void TextureTiling::Start() {
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer) {
        return;
    }
    // With the shared material, other renderers that use it show the new tiling too.
    tiled = setSharedMaterial ? renderer->sharedMaterial() : renderer->material();
    if (!tiled) {
        return;
    }
    originalTiling = TextureScale(*tiled);
    SetTextureScale(*tiled, tiling);
}

void TextureTiling::OnDestroy() {
    // Stays null when Start found no renderer or no material, and then there is nothing to
    // restore.
    if (tiled) {
        SetTextureScale(*tiled, originalTiling);
    }
}

void PermanentTexture::Start() {
    engine::Object::DontDestroyOnLoad(gameObject);
}

} // namespace quillory
