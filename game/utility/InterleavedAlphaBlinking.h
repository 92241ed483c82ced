#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class SpriteRenderer;
}

namespace quillory {

// Sprites that blink in turn (a police car's light bar): each fades out over the last second of a
// 2 / blinkSpeed cycle; StartUpdate sets them half a cycle apart and shows them, StopUpdate hides
// them.
class InterleavedAlphaBlinking : public engine::Component {
public:
    struct SpriteData {
        engine::Ref<engine::SpriteRenderer> renderer;
        float actualBlink = 0;
        static void Describe(engine::FieldList<SpriteData>& f);
    };

    std::vector<SpriteData> spriteData;
    float blinkSpeed = 1;
    bool direction = true;

    static void Describe(engine::FieldList<InterleavedAlphaBlinking>& f);
    void Start() override;
    void Update() override;

    void StartUpdate();
    void StopUpdate();
};

} // namespace quillory
