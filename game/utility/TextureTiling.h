#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Vector2.h"

#include <memory>

namespace engine {
class Material;
class Texture2D;
} // namespace engine

namespace quillory {

// Sets the texture scale of "_MainTex" on its renderer's material (the shared one, or its own copy
// when setSharedMaterial is off) while it lives, and puts the former scale back when destroyed.
// The scale is the material's "_MainTex_ST" vector (x, y scale; z, w offset).
class TextureTiling : public engine::Component {
public:
    engine::Vector2 tiling{1, 1};
    bool setSharedMaterial = true;
    engine::Vector2 originalTiling{1, 1};

    static void Describe(engine::FieldList<TextureTiling>& f);
    void Start() override;
    void OnDestroy() override;

    static engine::Vector2 TextureScale(const engine::Material& material);
    static void SetTextureScale(engine::Material& material, engine::Vector2 scale);

private:
    std::shared_ptr<engine::Material> tiled;
};

// Keeps its object, and the picture in texture, across scene loads (a team match's photo).
class PermanentTexture : public engine::Component {
public:
    std::shared_ptr<engine::Texture2D> texture;

    static void Describe(engine::FieldList<PermanentTexture>& f) { (void)f; }
    void Start() override;
};

} // namespace quillory
