#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

#include <memory>
#include <vector>

namespace quillory {

// A building or larger prop that a painting car colours and a police car greys again. A switch
// fades the look of the renderers on the child "Graphics" between the shared grey and coloured
// materials (through "_Lerp" on their own copies: 1 grey, 0 coloured), grows a white (paint) or
// black (unpaint) stamp sprite on the ground under the object, which the mask camera draws into the
// paint texture, and paints or unpaints the stamp's rectangle in the coverage grid. A call for the
// state the object is in does nothing, so repeated contacts neither restamp nor replay the sound.
//
// Authored fields: objectType (type; "type" names the component in scenes: None, or House, which
// plays the colour sound), colorizeDuration (seconds of a fade, 0.5), spriteTransform (path to the
// stamp sprite; without one the look changes only).
// Named methods "Colorize" and "Decolorize".
class ColorizeObject : public engine::Component {
public:
    enum class Type { None = 0, House = 1 };

    // The grid stamp is this share of the sprite's scale.
    static constexpr float kStampFactor = 0.64f;
    // A house coloured sooner after its creation (a team match colouring its half) stays silent.
    static constexpr float kSilentSeconds = 3.0f;

    Type type = Type::None;
    float colorizeDuration = 0.5f;
    engine::Ref<engine::Transform> spriteTransform;
    engine::Ref<engine::Transform> cachedTransform;
    std::vector<engine::Ref<engine::MeshRenderer>> myRenderers;
    bool isColorized = false;
    int length = 0;
    // The stamp sprite's full scale, as authored: an interrupted fade never makes it smaller.
    engine::Vector3 originalScale;
    std::vector<std::shared_ptr<engine::Material>> myColorizeMaterials;
    engine::Ref<engine::SpriteRenderer> sprite;
    float spawnTime = 0.0f;
    bool prepared = false;

    // The two shared looks, "BuildingsColoredBatch" and "BuildingsGrayBatch", loaded once per run.
    static std::shared_ptr<engine::Material> ColoredBatchMaterial();
    static std::shared_ptr<engine::Material> GrayBatchMaterial();

    void Colorize();
    void Decolorize();

    static void Describe(engine::FieldList<ColorizeObject>& f);
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    // What Start sets up; also done by a switch that comes first (a team match colouring its half).
    void Prepare();
    void Switch(bool colour);
    engine::Routine Fade(bool colour);
};

} // namespace quillory
