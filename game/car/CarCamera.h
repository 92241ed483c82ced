#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace quillory {

// The round's view, on the main camera's object: an orthographic camera that looks down at a
// slant from a fixed offset (-80 on x, +80 on z) and follows carTarget. Before a round it slowly
// zooms out to the whole level; once zoomBackIn is set it eases to the driving size and reports
// zoomInComplete, on which the round controller starts the round. In the round it rests at
// originalCamSize (13 with the player's zoom option, else 20), closes in a little after a hit,
// shakes on impacts and eases to a close-up (zoomMax) while zoom is not 1.
//
// Sizes are orthographic half-heights in world units. The scene turns the camera to look at the
// car from the offset and authors height so that the view is centred on it.
class CarCamera : public engine::Component {
public:
    static constexpr float ORIGINAL_SIZE = 20;
    static constexpr float ZOOMED_SIZE = 13;

    engine::Ref<engine::Transform> carTarget;
    float height = 1.5f;
    float positionDamping = 3;
    float heightDamping = 2;
    // Team matches widen the view by this much per unit of the players' spread.
    float dynamicZoomMultiplier = 30;
    engine::Ref<engine::Transform> myTransform;
    // A collision's kick; while it decays the view is closer by 0.4 x its length.
    engine::Vector3 hitOffset;
    engine::Vector3 shakeOffset;
    // 1 frames the round; anything else is the last-save close-up.
    float zoom = 1;
    float zoomOffset = ORIGINAL_SIZE;
    float zoomMax = 10;
    engine::Ref<engine::Camera> mainCamera;
    float originalCamSize = ORIGINAL_SIZE;
    bool zoomBackIn = false;
    bool zoomInComplete = false;
    engine::Vector3 prevPos;
    float prevOrthoSize = 0;
    float shakePower = 1;
    float shakeDuration = 0.5f;
    bool shakeRunning = false;

    static void Describe(engine::FieldList<CarCamera>& f);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    engine::Camera* MainCamera() const { return mainCamera.Get(); }

    // Puts the camera at once where the follow would take it, keeping its height.
    void InitCameraPosition();
    // Added only while the present kick is shorter than 1.
    virtual void SetHitOffset(engine::Vector3 offset);
    // Ignored while a shake runs.
    virtual void StartCameraShake(float speedPower);
    void SetOptionsZoom(bool state);
    void SetZoom(float value);
    void SetDynamicZoom(float offset);
    engine::Coroutine ZoomOutOnMultiplayerEnd();
    // The round photo's framing (size 20, no shake) and back.
    void SetAbsolutePos();
    void ResetAbsolutePos();

    // The size the level-wide view is scaled by for a screen of that aspect (width / height).
    static float AspectCorrection(float aspect);
    // Where the camera stands for the target at height h; the shake's x goes to world x, its y to z.
    engine::Vector3 FollowPosition(float h, bool withShake) const;

private:
    engine::Routine IE_ZoomOut();
    engine::Routine IE_Shake(float speedPower);
    float EasedHeight(float dt) const;
    float CurrentSize() const;
    void SetSize(float size);
    // The saved zoom option, or off without the settings hub.
    static bool ZoomOptionOn();
    static bool IsMultiplayerRound();
};

// Keeps another camera at the reference camera's zoom, drawn at depthOrder.
class CameraCopySize : public engine::Component {
public:
    engine::Ref<engine::Camera> referenceCamera;
    engine::Ref<engine::Camera> myCamera;
    float depthOrder = 2;

    static void Describe(engine::FieldList<CameraCopySize>& f);
    void Start() override;
    void Update() override;
};

// Two one-off jolts of the object's local position: StartShake1 jiggles it randomly, StartShake2
// pushes it back along the player car's backward direction; both fade out and restore the start.
class CameraShake : public engine::Component {
public:
    float s1Power = 0.25f;
    float s1Duration = 0.25f;
    engine::Vector2 s2Power{0.5f, 0.5f};
    float s2Duration = 0.5f;

    static void Describe(engine::FieldList<CameraShake>& f);

    void StartShake1(float speedPower);
    void StartShake2();

private:
    engine::Routine IE_Shake1();
    engine::Routine IE_Shake2();
    bool running = false;
    engine::Vector3 startPosition;
};

} // namespace quillory
