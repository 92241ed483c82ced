/*
 * Fades a building between a grey and a coloured look and paints or erases the matching patch of
 * the ground mask. A collider entering the trigger calls Colorize or Decolorize by its tag; both
 * go through Switch, which updates the state and the mask grid at once and leaves the visible
 * change to the Fade coroutine. At rest the renderers share one material per look. During a fade
 * they use their own materials, whose "_Lerp" can move without affecting other buildings. Prepare
 * must have run before any of this, so both Start and Switch call it.
 */
#include "game/paint/ColorizeObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshFilter.h"
#include "game/audio/MusicManager.h"
#include "game/paint/MaskCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace quillory {

ENGINE_COMPONENT(ColorizeObject);

namespace {

// The culling bounds grow by this many times the height of their top.
constexpr float kBoundsGrowth = 2.8f;

// One shared material per resource, loaded on first use in each engine; nullptr (reported once)
// when the resource does not load, and the renderers then keep their own copies.
std::shared_ptr<engine::Material> SharedLook(std::string_view name, std::shared_ptr<engine::Material>& slot,
                                             uint64_t& generation) {
    // The generation is noted before loading, so a failure counts as settled too: later calls in
    // the same engine return null without loading or logging again. A new engine drops the old
    // material first.
    if (generation != engine::Engine::Generation()) {
        generation = engine::Engine::Generation();
        slot.reset();
        auto loaded = engine::Material::Load(name);
        if (loaded) {
            slot = loaded.value();
        } else {
            engine::Log::Error("ColorizeObject: {}; buildings keep their own material there", loaded.error());
        }
    }
    return slot;
}

} // namespace

// Each look keeps its own static slot and generation. Callers get the same object, so a change to
// it would show on every renderer using it.
std::shared_ptr<engine::Material> ColorizeObject::ColoredBatchMaterial() {
    static std::shared_ptr<engine::Material> material;
    static uint64_t generation = 0;
    return SharedLook("BuildingsColoredBatch", material, generation);
}

std::shared_ptr<engine::Material> ColorizeObject::GrayBatchMaterial() {
    static std::shared_ptr<engine::Material> material;
    static uint64_t generation = 0;
    return SharedLook("BuildingsGrayBatch", material, generation);
}

// Stored data finds members by these strings, not by their C++ names: "objectType" fills type.
// Renaming a string cuts off data that uses it.
void ColorizeObject::Describe(engine::FieldList<ColorizeObject>& f) {
    f.EnumNames<Type>({{"None", Type::None}, {"House", Type::House}});
    f.Field("objectType", &ColorizeObject::type)
        .Field("colorizeDuration", &ColorizeObject::colorizeDuration)
        .Field("spriteTransform", &ColorizeObject::spriteTransform);
    f.Method("Colorize", &ColorizeObject::Colorize);
    f.Method("Decolorize", &ColorizeObject::Decolorize);
}

void ColorizeObject::Awake() {
    cachedTransform = transform;
    // Switch measures its silent period from this moment, so buildings coloured just after they
    // appear make no sound.
    spawnTime = engine::Time::time;
}

void ColorizeObject::Start() {
    Prepare();
}

void ColorizeObject::Prepare() {
    // A second run would do harm: it would take the shared grey for the building's own material,
    // record a stamp scale that Switch has set to zero, and grow the bounds again.
    if (prepared) {
        return;
    }
    prepared = true;
    if (engine::Transform* stamp = spriteTransform) {
        sprite = stamp->gameObject->GetComponent<engine::SpriteRenderer>();
        if (!sprite) {
            engine::Log::Error("ColorizeObject on '{}': spriteTransform '{}' has no SpriteRenderer; the "
                               "object changes its look only",
                               gameObject->name, stamp->gameObject->name);
            // Clearing the pointer turns off every later stamp step, since Switch and Fade test it
            // each time.
            spriteTransform = nullptr;
        } else {
            // Taken before Switch first shrinks the stamp to zero; it is the full size that Fade
            // grows back to and that the mask grid is given.
            originalScale = stamp->localScale();
            stamp->gameObject->SetActive(false);
            stamp->gameObject->layer = MaskCamera::BrushLayer();
        }
    }

    myRenderers.clear();
    myColorizeMaterials.clear();
    if (engine::Transform* graphics = transform->Find("Graphics")) {
        for (engine::MeshRenderer* r : graphics->gameObject->GetComponents<engine::MeshRenderer>()) {
            myRenderers.emplace_back(r);
            // Read before the grey look is set below, so these are the building's own materials.
            // Entry i belongs to renderer i, and Fade relies on both lists keeping the same order.
            myColorizeMaterials.push_back(r->material());
        }
    }
    length = static_cast<int>(myRenderers.size());

    // The coloured look is fetched here as well, its result unused, so that loading it does not
    // fall at the end of the first fade.
    const std::shared_ptr<engine::Material> grey = GrayBatchMaterial();
    (void)ColoredBatchMaterial();
    for (const auto& r : myRenderers) {
        if (grey) {
            r->SetSharedMaterial(grey);
        }
        // Drawn from further away than the mesh reaches.
        if (engine::MeshFilter* filter = r->filter()) {
            if (const std::shared_ptr<engine::Mesh> mesh = filter->mesh()) {
                engine::Bounds b = mesh->bounds;
                // With the centre at height 5 and a half-height of 5, the top is 10 and each
                // extent grows by 28. A top below the origin would give a negative growth and
                // shrink the box, hence the floor of 0.
                const float growth = std::max(0.0f, kBoundsGrowth * (b.center.y + b.extents.y));
                b.extents = b.extents + engine::Vector3(growth, growth, growth);
                mesh->bounds = b;
            }
        }
    }
}

void ColorizeObject::Colorize() {
    // The flag changes when a fade starts, so a second trigger of the same kind cannot restart it,
    // while one of the other kind can still turn it round.
    if (isColorized) {
        return;
    }
    Switch(true);
}

void ColorizeObject::Decolorize() {
    if (!isColorized) {
        return;
    }
    Switch(false);
}

void ColorizeObject::Switch(bool colour) {
    Prepare();
    // An unfinished fade must end first; two at once would both write "_Lerp" and the stamp's
    // scale, and the older could put its look on last.
    StopAllCoroutines();
    if (colour && type == Type::House && engine::Time::time > spawnTime + kSilentSeconds) {
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlayOneShotSound(MusicManager::SoundType::Colorize);
        }
    }
    isColorized = colour;
    if (engine::Transform* stamp = spriteTransform) {
        if (engine::SpriteRenderer* s = sprite) {
            // White paints colour into the mask, opaque black takes it out.
            s->color = colour ? engine::Color(1.0f, 1.0f, 1.0f, 1.0f) : engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
        }
        // Set to zero before it is switched on, so the stamp does not appear at its resting size
        // before Fade has scaled it.
        stamp->SetLocalScale(engine::Vector3(0.0f, 0.0f, 0.0f));
        stamp->gameObject->SetActive(true);
        if (MaskCamera* mask = MaskCamera::Instance()) {
            // The grid takes the whole area now, without waiting for the fade, and from
            // originalScale, because the stamp's current scale is zero.
            mask->UpdateGrid(stamp->position(),
                             engine::Vector2(originalScale.x * kStampFactor, originalScale.y * kStampFactor),
                             colour);
        }
    }
    StartCoroutine("Fade", Fade(colour));
}

engine::Routine ColorizeObject::Fade(bool colour) {
    // Leaves the shared look for the building's own material, since writing "_Lerp" to a shared
    // one would fade every building using it.
    for (size_t i = 0; i < myRenderers.size(); ++i) {
        if (engine::MeshRenderer* r = myRenderers[i]) {
            r->SetMaterial(myColorizeMaterials[i]);
        }
    }
    float t = 0.0f;
    // A duration of 2 seconds at 0.5 seconds a frame gives t = 0.25, 0.5, 0.75, 1. Colouring then
    // writes "_Lerp" 0.75, 0.5, 0.25, 0 and greying the reverse direction, so 0 is full colour and
    // 1 is grey.
    while (t < 1.0f) {
        // A fade of no length (or a broken one) is over in one step.
        t += colorizeDuration > 0.0f && std::isfinite(colorizeDuration)
                 ? engine::Time::deltaTime / colorizeDuration
                 : 1.0f;
        const float lerp = colour ? 1.0f - t : t;
        for (const auto& m : myColorizeMaterials) {
            m->SetFloat("_Lerp", lerp);
        }
        if (engine::Transform* stamp = spriteTransform) {
            // A long frame can carry t past 1; clamping keeps the stamp from outgrowing its
            // original size.
            stamp->SetLocalScale(originalScale * engine::Mathf::Clamp01(t));
        }
        // Waiting comes after the writes, so the last step, with the stamp at full size, still
        // lasts until the end of its frame before the stamp is switched off below.
        co_await engine::WaitForEndOfFrame{};
    }
    if (engine::Transform* stamp = spriteTransform) {
        stamp->gameObject->SetActive(false);
    }
    const std::shared_ptr<engine::Material> look = colour ? ColoredBatchMaterial() : GrayBatchMaterial();
    // If the shared look did not load, the renderers keep their own material at its final "_Lerp",
    // which shows the same state.
    if (look) {
        for (const auto& r : myRenderers) {
            // A renderer may have been destroyed during the fade, so each one is tested again.
            if (r) {
                r->SetSharedMaterial(look);
            }
        }
    }
}

// Any other tag is ignored. Repeated entries cost nothing, as Colorize and Decolorize return when
// the state already fits.
void ColorizeObject::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject) {
        return;
    }
    const std::string& tag = other->gameObject->tag;
    if (tag == "ObjectCollider") {
        Colorize();
    } else if (tag == "EnemyObjectCollider" || tag == "EnemyTeamObjectCollider") {
        Decolorize();
    }
}

} // namespace quillory
