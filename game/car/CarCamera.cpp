/*
 * Moves and sizes the round's orthographic camera, and adds two small helpers: one copies another
 * camera's size, the other jolts an object's local position. In CarCamera, Start places the camera
 * and starts the IE_ZoomOut coroutine, which drives the size until zoomInComplete is set; from
 * then on LateUpdate drives it. Hits and shakes there do not touch the camera directly: they write
 * hitOffset and shakeOffset, which LateUpdate turns into size and position. Other code steers the
 * size through originalCamSize, zoom and zoomOffset.
 */
#include "game/car/CarCamera.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/GameSettings.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(CarCamera);
ENGINE_COMPONENT(CameraCopySize);
ENGINE_COMPONENT(CameraShake);

namespace {

// The slant offset from the followed point, on world x and z.
constexpr float kOffsetX = -80;
constexpr float kOffsetZ = 80;

float Clamp01(float v) {
    return engine::Mathf::Clamp01(v);
}

// A uniform point inside the unit circle, from the shared generator.
engine::Vector2 InsideUnitCircle() {
    // The square root spreads the points evenly by area: a value of 0.25 gives radius 0.5, and
    // that inner circle holds a quarter of the area. A plain radius would crowd them at the
    // centre.
    const float radius = std::sqrt(engine::Random::Value());
    const float angle = engine::Random::Value() * 2 * engine::Mathf::PI;
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

} // namespace

void CarCamera::Describe(engine::FieldList<CarCamera>& f) {
    f.Field("carTarget", &CarCamera::carTarget)
        .Field("height", &CarCamera::height)
        .Field("positionDamping", &CarCamera::positionDamping)
        .Field("heightDamping", &CarCamera::heightDamping)
        .Field("dynamicZoomMultiplier", &CarCamera::dynamicZoomMultiplier)
        .Field("zoomMax", &CarCamera::zoomMax)
        .Field("shakePower", &CarCamera::shakePower)
        .Field("shakeDuration", &CarCamera::shakeDuration);
    f.Method("InitCameraPosition", &CarCamera::InitCameraPosition);
    f.Method("SetOptionsZoom", &CarCamera::SetOptionsZoom);
    f.Method("SetZoom", &CarCamera::SetZoom);
    f.Method("SetAbsolutePos", &CarCamera::SetAbsolutePos);
    f.Method("ResetAbsolutePos", &CarCamera::ResetAbsolutePos);
}

void CarCamera::Awake() {
    myTransform = transform;
}

void CarCamera::Start() {
    zoomBackIn = false;
    InitCameraPosition();
    mainCamera = engine::Camera::main();
    if (!mainCamera) {
        // A camera on this object stands in for a scene without one tagged "MainCamera".
        mainCamera = GetComponent<engine::Camera>();
    }
    // IE_ZoomOut eases from the current size, so this comes before the coroutine starts. With the
    // zoom option on, the view still opens at 20 while originalCamSize is 13.
    SetSize(ORIGINAL_SIZE);
    originalCamSize = zoomOffset = ZoomOptionOn() ? ZOOMED_SIZE : ORIGINAL_SIZE;
    if (engine::Camera* camera = mainCamera.Get()) {
        camera->farClipPlane = 400;
    }
    StartCoroutine("IE_ZoomOut", IE_ZoomOut());
}

bool CarCamera::ZoomOptionOn() {
    GameSettings* hub = GameSettings::Instance();
    return hub && hub->data.options.zoomSize;
}

bool CarCamera::IsMultiplayerRound() {
    IGameController* controller = GameControllerManager::Current();
    return controller && controller->IsMultiplayer();
}

float CarCamera::CurrentSize() const {
    engine::Camera* camera = mainCamera.Get();
    return camera ? camera->orthographicSize : ORIGINAL_SIZE;
}

void CarCamera::SetSize(float size) {
    if (engine::Camera* camera = mainCamera.Get()) {
        camera->orthographicSize = size;
    }
}

float CarCamera::AspectCorrection(float aspect) {
    // Bands absorb screens that are slightly off a ratio: 1500 x 1000 gives 1.5 and 0.92, 1024 x
    // 768 gives 1.333 and 1.035. Others, such as 1920 x 1080 at 1.778, take 0.785.
    if (aspect >= 1.45f && aspect <= 1.55f) {
        return 0.92f;
    }
    if (aspect >= 1.3f && aspect <= 1.4f) {
        return 1.035f;
    }
    return 0.785f;
}

engine::Vector3 CarCamera::FollowPosition(float h, bool withShake) const {
    engine::Transform* target = carTarget.Get();
    // Without a target the camera stays put and h is ignored. A target at x 10, z 5 gives x -70, z
    // 85 before any shake.
    if (!target) {
        return transform->position();
    }
    const engine::Vector3 at = target->position();
    const engine::Vector3 s = withShake ? shakeOffset : engine::Vector3::zero;
    return {at.x + kOffsetX + s.x, h, at.z + kOffsetZ + s.y};
}

void CarCamera::InitCameraPosition() {
    if (!carTarget) {
        return;
    }
    transform->SetPosition(FollowPosition(transform->position().y, true));
}

float CarCamera::EasedHeight(float dt) const {
    const float y = transform->position().y;
    // Closes a share of the gap per call: heightDamping 2 and dt 0.02 make it 4 per cent. The
    // clamp stops a long frame from overshooting.
    return y + engine::Mathf::DeltaAngle(y, height) * Clamp01(heightDamping * dt);
}

engine::Routine CarCamera::IE_ZoomOut() {
    const int width = engine::Screen::width();
    const int screenHeight = engine::Screen::height();
    const float aspect =
        screenHeight > 0 ? static_cast<float>(width) / static_cast<float>(screenHeight) : 16.0f / 9.0f;
    // The loop multiplies by this again, so without a mask camera the goal comes back to
    // originalCamSize; with one it is that camera's size times the correction.
    const float correction = AspectCorrection(aspect);
    // Without the level's size the view keeps the driving size.
    float levelSize = originalCamSize / correction;
    MaskCamera* mask = MaskCamera::Instance();
    if (mask && mask->maskCamera) {
        levelSize = mask->maskCamera->orthographicSize;
    } else {
        engine::Log::Warning("CarCamera on '{}': the scene \"{}\" has no MaskCamera, so the view before the "
                             "round does not widen to the whole level",
                             gameObject->name, gameObject->scene().name());
    }
    float ease = 0.0001f;
    // Fixed for this run, so a later SetDynamicZoom does not move the multiplayer finish, whereas
    // the zoom back in reads originalCamSize afresh on each pass.
    const float easeTo = originalCamSize;
    const bool multiplayer = IsMultiplayerRound();
    for (;;) {
        const float dt = engine::Time::deltaTime * GameSettings::DELTA_TIME_COEFF;
        if (multiplayer && zoomInComplete) {
            co_return;
        }
        float size = CurrentSize();
        if (zoomBackIn) {
            size += (originalCamSize - size) * Clamp01(dt * 5);
            // Easing by a share of the gap slows down near the goal, so the last 0.1 is jumped to
            // give a definite end.
            if (std::fabs(size - originalCamSize) < 0.1f) {
                SetSize(originalCamSize);
                zoomInComplete = true;
                co_return;
            }
            SetSize(size);
        } else {
            // Grows exponentially: about seven seconds until the view reaches the level's size.
            ease += ease * dt * 1.3f;
            size += (levelSize * correction - size) * Clamp01(ease);
            SetSize(size);
            if (multiplayer && std::fabs(size - easeTo) < 0.1f) {
                zoomInComplete = true;
                co_return;
            }
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

void CarCamera::LateUpdate() {
    const float dt = engine::Time::smoothDeltaTime * GameSettings::DELTA_TIME_COEFF;
    IGameGui* gui = GuiManager::Gui();
    if (carTarget && (!GameStateManager::gamePaused || (gui && gui->LastSaveIsShowing()))) {
        const float h = EasedHeight(dt);
        const engine::Vector3 goal = FollowPosition(h, true);
        const engine::Vector3 at = transform->position();
        // At most a quarter of the gap per frame: positionDamping 3 and dt 0.02 give 0.06 * 0.25,
        // or 1.5 per cent. The height is eased twice, in EasedHeight and again here.
        transform->SetPosition(at + (goal - at) * (Clamp01(positionDamping * dt) * 0.25f));
    }
    if (zoomInComplete) {
        if (zoom != 1) {
            SetSize(zoomOffset);
            zoomOffset += (zoomMax - zoomOffset) * Clamp01(dt / 3);
        } else if (std::fabs(zoomOffset - originalCamSize) > 0.05f) {
            // A change to originalCamSize alone, as from SetDynamicZoom, is eased here; within
            // 0.05 the branch below takes over and shows originalCamSize itself.
            SetSize(zoomOffset);
            zoomOffset += (originalCamSize - zoomOffset) * Clamp01(dt * 2);
        } else {
            // A kick of length 1 turns size 20 into 19.6. The kick fades only in this branch, so
            // it is held during a close-up.
            SetSize(originalCamSize - 0.4f * hitOffset.magnitude());
            hitOffset += (engine::Vector3::zero - hitOffset) * Clamp01(dt);
        }
    }
    const float size = CurrentSize();
    if (size != 0) {
        engine::Shader::SetGlobalFloat("_SCALEFACTOR", 1 / size);
    }
}

void CarCamera::SetHitOffset(engine::Vector3 offset) {
    // Tests the kick before adding: at length 0.9 a push of length 2 is still taken and can bring
    // it to 2.9. Further hits are then dropped until it has decayed below 1.
    if (hitOffset.magnitude() < 1) {
        hitOffset += offset;
    }
}

void CarCamera::StartCameraShake(float speedPower) {
    if (shakeRunning) {
        return;
    }
    StartCoroutine("IE_Shake", IE_Shake(speedPower));
}

engine::Routine CarCamera::IE_Shake(float speedPower) {
    shakeRunning = true;
    shakePower = 10;
    shakeDuration = 0.15f;
    float remaining = shakeDuration;
    for (;;) {
        // Fades in a straight line: with speedPower 1 and 0.075 of the 0.15 seconds left, the
        // amplitude is 5. A speedPower above 1 counts as 1.
        const float amplitude = shakePower * (remaining / shakeDuration) * Clamp01(speedPower);
        const engine::Vector2 r = InsideUnitCircle();
        shakeOffset = transform->TransformDirection(engine::Vector3(r.x * amplitude, r.y * amplitude, 0));
        const float step = engine::Time::deltaTime * GameSettings::DELTA_TIME_COEFF;
        remaining -= step;
        if (remaining <= 0) {
            shakeRunning = false;
            // The last random offset would otherwise stay in the follow position as a lasting
            // shift.
            shakeOffset = engine::Vector3::zero;
            co_return;
        }
        co_await engine::WaitForSeconds(step);
    }
}

void CarCamera::SetOptionsZoom(bool state) {
    // Both change together, so at zoom 1 in a running round the size jumps on the next LateUpdate
    // instead of easing.
    originalCamSize = zoomOffset = state ? ZOOMED_SIZE : ORIGINAL_SIZE;
}

void CarCamera::SetZoom(float value) {
    zoom = value;
    // A close-up therefore eases in from the player's own size, and a return to 1 leaves the
    // close-up size at once.
    zoomOffset = ZoomOptionOn() ? ZOOMED_SIZE : ORIGINAL_SIZE;
}

void CarCamera::SetDynamicZoom(float offset) {
    // Measured from 20 and not from the present size: offset 0.1 with multiplier 30 gives 23, and
    // offset 0 gives 20 again. The sign does not matter.
    originalCamSize = ORIGINAL_SIZE + std::fabs(offset) * dynamicZoomMultiplier;
}

engine::Coroutine CarCamera::ZoomOutOnMultiplayerEnd() {
    // Cleared before the restart, because a multiplayer run of IE_ZoomOut ends on its first pass
    // if zoomInComplete is still set. Stopping the old run keeps two loops from setting the size
    // against each other.
    zoomBackIn = false;
    zoomInComplete = false;
    StopCoroutine("IE_ZoomOut");
    return StartCoroutine("IE_ZoomOut", IE_ZoomOut());
}

void CarCamera::SetAbsolutePos() {
    // Saves one position and size, so each call needs its ResetAbsolutePos before the next. In a
    // running round LateUpdate sets the size again, so the framing holds only until then.
    prevPos = transform->position();
    const float h = EasedHeight(engine::Time::deltaTime * GameSettings::DELTA_TIME_COEFF);
    transform->SetPosition(FollowPosition(h, false));
    prevOrthoSize = CurrentSize();
    SetSize(ORIGINAL_SIZE);
}

void CarCamera::ResetAbsolutePos() {
    // Needs an earlier SetAbsolutePos: prevOrthoSize starts at 0.
    transform->SetPosition(prevPos);
    SetSize(prevOrthoSize);
}

void CameraCopySize::Describe(engine::FieldList<CameraCopySize>& f) {
    f.Field("referenceCamera", &CameraCopySize::referenceCamera)
        .Field("myCamera", &CameraCopySize::myCamera)
        .Field("depthOrder", &CameraCopySize::depthOrder);
}

void CameraCopySize::Start() {
    if (!myCamera) {
        myCamera = GetComponent<engine::Camera>();
    }
    if (engine::Camera* camera = myCamera.Get()) {
        camera->depth = depthOrder;
    }
}

void CameraCopySize::Update() {
    engine::Camera* camera = myCamera.Get();
    engine::Camera* reference = referenceCamera.Get();
    if (camera && reference) {
        camera->orthographicSize = reference->orthographicSize;
    }
}

void CameraShake::Describe(engine::FieldList<CameraShake>& f) {
    f.Field("s1Power", &CameraShake::s1Power)
        .Field("s1Duration", &CameraShake::s1Duration)
        .Field("s2Power", &CameraShake::s2Power)
        .Field("s2Duration", &CameraShake::s2Duration);
    f.Method("StartShake2", &CameraShake::StartShake2);
}

void CameraShake::StartShake1(float speedPower) {
    (void)speedPower;
    // One flag guards both shakes: a second one starting midway would save the displaced position
    // as startPosition and leave the object there.
    if (running) {
        return;
    }
    StartCoroutine("IE_Shake", IE_Shake1());
}

void CameraShake::StartShake2() {
    if (running) {
        return;
    }
    StartCoroutine("IE_Shake", IE_Shake2());
}

engine::Routine CameraShake::IE_Shake1() {
    running = true;
    startPosition = transform->localPosition();
    for (float t = 0; t < s1Duration; t += engine::Time::deltaTime) {
        // Halfway through 0.25 seconds, a power of 0.25 is down to 0.125. A duration of 0 skips
        // the loop, so the division is not reached.
        const float amplitude = s1Power * (1 - t / s1Duration);
        const engine::Vector3 jiggle(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
                                     engine::Random::Range(-1.0f, 1.0f));
        transform->SetLocalPosition(startPosition + jiggle * amplitude);
        co_await engine::NextFrame{};
    }
    transform->SetLocalPosition(startPosition);
    running = false;
}

engine::Routine CameraShake::IE_Shake2() {
    running = true;
    startPosition = transform->localPosition();
    engine::Vector3 back = engine::Vector3::back;
    IGameController* controller = GameControllerManager::Current();
    if (Car* car = controller ? controller->CarScript() : nullptr) {
        // Read once, so a turn during the push does not bend it. Dropping y and normalizing keep
        // the push level and its length independent of the car's pitch; without a player car it
        // follows Vector3::back.
        back = -car->transform->forward();
        back.y = 0;
        back = back.normalized();
    }
    for (float t = 0; t < s2Duration; t += engine::Time::deltaTime) {
        const float push = s2Power.x * (1 - t / s2Duration);
        transform->SetLocalPosition(startPosition + back * push);
        co_await engine::NextFrame{};
    }
    transform->SetLocalPosition(startPosition);
    running = false;
}

} // namespace quillory
