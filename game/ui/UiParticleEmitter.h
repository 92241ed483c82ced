#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/ui/Image.h"
#include "game/audio/MusicManager.h"

#include <functional>
#include <vector>

namespace quillory {

// Sends a batch of small icons (coins, blueprints, batteries) one after another from `from` to
// `to` and reports their arrival. Each frame an icon covers a share of the way left, so icons slow
// as they near the target and arrive, in creation order, within destroyOnDistance (screen pixels).
// The icons are copies of particleTemplate (a scene object, usually inactive) owned by the emitter.
class UiParticleEmitter : public engine::Component {
public:
    using OnFirstParticleDisabled = std::function<void()>;
    using OnParticleDisabled = std::function<void()>;
    using OnFinished = std::function<void()>;

    engine::Ref<engine::Transform> particleTemplate;
    engine::Ref<engine::Transform> from;
    engine::Ref<engine::Transform> to;
    int amount = 0;
    float speed = 0.0f;
    float destroyOnDistance = 5.0f;
    float randomDelayFrom = 0.0f;
    float randomDelayTo = 0.0f;
    float randomRotationFrom = 0.0f;
    float randomRotationTo = 359.0f;
    float scale = 1.0f;
    bool scaleForScreenSize = true;
    MusicManager::SoundType playSoundOnParticleCreated = MusicManager::SoundType::None;
    MusicManager::SoundType playSoundOnParticleDisabled = MusicManager::SoundType::None;
    OnFirstParticleDisabled onFirstParticleDisabled;
    OnParticleDisabled onParticleDisabled;
    OnFinished onFinished;

    engine::Ref<engine::Transform> mTransform;
    bool activated = false;
    int spriteGenerated = 0;
    std::vector<engine::Ref<engine::Transform>> particles;
    std::vector<engine::Ref<engine::ui::Image>> images;
    float actualDelay = 0.0f;

    // Starts a batch, or lets a running one go on.
    void Activate();
    // Ends the batch at once, removing its icons; no event is raised.
    void Reset();
    void Update() override;

    static void Describe(engine::FieldList<UiParticleEmitter>& f);

private:
    void Init();
    void CreateParticle();
    static void PlaySound(MusicManager::SoundType sound);

    bool initialised = false;
    // Where each icon is now, in screen pixels; and whether it still flies (its image may be missing).
    std::vector<engine::Vector2> positions;
    std::vector<bool> flying;
};

} // namespace quillory
