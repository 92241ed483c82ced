/*
 * Shrinks the picture towards the centre of the screen so that a display which cuts off its edges
 * still shows all of it. One manager holds a width and a height fraction, which it reads from the
 * settings record and writes back on request. The camera adapter turns the fractions into a
 * viewport, the canvas adapter into a larger reference resolution, and both leave their target
 * alone while the build preference is off. The calibration screen registers its adapters first,
 * then changes the fractions by pad and refreshes them, and finally saves or reloads before the
 * next scene loads.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/OverscanCamera.h"
#include "game/ui/OverscanCanvas.h"
#include "game/ui/OverscanController.h"
#include "game/ui/OverscanManager.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(OverscanManager);
ENGINE_COMPONENT(OverscanCamera);
ENGINE_COMPONENT(OverscanCanvas);
ENGINE_COMPONENT(OverscanController);

namespace {

// Fractions of the full screen, despite the name: 0.4 is the smallest picture and 1 fills the
// screen. The lower bound also keeps the canvas division away from zero.
constexpr float MIN_PERCENT = 0.4f;
constexpr float MAX_PERCENT = 1.0f;
// Aspect ratios where one direction moves both fractions; 1.33 exactly, not 4/3.
constexpr float WIDE_ASPECT = 1.8f;
constexpr float NARROW_ASPECT = 1.33f;
// How far a stick must tilt, in either direction, before it counts.
constexpr float STICK_THRESHOLD = 0.3f;

// A fraction read from the record: NaN or out of range would hide the whole picture.
float Sanitised(float v) {
    // The finite test has to come first, because NaN fails both comparisons in clamp and would
    // pass through unchanged. So 0.2 becomes 0.4, while NaN and infinity become 1.
    return std::isfinite(v) ? std::clamp(v, MIN_PERCENT, MAX_PERCENT) : MAX_PERCENT;
}

} // namespace

void OverscanManager::Describe(engine::FieldList<OverscanManager>& f) {
    f.Field("referenceResolutionX", &OverscanManager::referenceResolutionX)
        .Field("referenceResolutionY", &OverscanManager::referenceResolutionY);
}

void OverscanManager::OnEnable() {
    // The callback captures this, so OnDisable must remove it. The instance test keeps a duplicate
    // manager from loading.
    loadSubscription = GameSettings::OnRecordLoaded.Add([this] {
        if (Instance() == this) {
            Load();
        }
    });
}

void OverscanManager::OnDisable() {
    GameSettings::OnRecordLoaded.Remove(loadSubscription);
}

// Without build preferences the feature counts as off.
bool OverscanManager::isEnabled() const {
    const BuildPreferences* profile = BuildPreferences::Instance();
    return profile && profile->overScan;
}

// Changes the fractions alone; cameras and canvases follow at their next Refresh. Without settings
// the current fractions stay.
void OverscanManager::Load() {
    if (const GameSettings* hub = GameSettings::Instance()) {
        percentWidth = Sanitised(hub->data.overscanPercentWidth);
        percentHeight = Sanitised(hub->data.overscanPercentHeight);
    }
}

// Copies the fractions into the settings record in memory; nothing is written out here.
void OverscanManager::Save() {
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.overscanPercentWidth = percentWidth;
        hub->data.overscanPercentHeight = percentHeight;
    }
}

// Order matters: the first camera registered is the one whose size gives the aspect ratio.
// Duplicates are not filtered, but a second Refresh just sets the same values again.
void OverscanManager::RegisterOverscanCamera(OverscanCamera* camera) {
    registeredCameras.emplace_back(camera);
}

void OverscanManager::RegisterOverscanCanvas(OverscanCanvas* canvas) {
    registeredCanvases.emplace_back(canvas);
}

void OverscanManager::RefreshRegisteredObjects() {
    // Copies: a refresh may register more.
    const auto cameras = registeredCameras;
    for (const auto& c : cameras) {
        if (c) {
            c->Refresh();
        }
    }
    const auto canvases = registeredCanvases;
    for (const auto& c : canvases) {
        if (c) {
            c->Refresh();
        }
    }
}

void OverscanManager::ClearRegister() {
    registeredCameras.clear();
    registeredCanvases.clear();
}

// Returns 0 when there is no first camera, which the caller must check before dividing.
int OverscanManager::currentCameraWidth() const {
    if (registeredCameras.empty() || !registeredCameras.front() || !registeredCameras.front()->camera) {
        return 0;
    }
    return registeredCameras.front()->camera->pixelWidth();
}

int OverscanManager::currentCameraHeight() const {
    if (registeredCameras.empty() || !registeredCameras.front() || !registeredCameras.front()->camera) {
        return 0;
    }
    return registeredCameras.front()->camera->pixelHeight();
}

void OverscanCamera::Describe(engine::FieldList<OverscanCamera>& f) {
    f.Field("camera", &OverscanCamera::camera);
}

void OverscanCamera::Start() {
    Refresh();
}

// Gives the current main camera an adapter, reusing one that is already there, and applies the
// fractions at once. The adapter is not registered here, so RefreshRegisteredObjects does not
// reach it through this call. Returns null when the feature is off or there is no manager or main
// camera.
OverscanCamera* OverscanCamera::FitMainCamera() {
    const OverscanManager* manager = OverscanManager::Instance();
    engine::Camera* main = engine::Camera::main();
    if (!manager || !manager->isEnabled() || !main) {
        return nullptr;
    }
    OverscanCamera* adapter = main->gameObject->GetComponent<OverscanCamera>();
    if (!adapter) {
        adapter = main->gameObject->AddComponent<OverscanCamera>();
    }
    // Must precede Refresh, which does nothing without a camera.
    adapter->camera = main;
    adapter->Refresh();
    return adapter;
}

void OverscanCamera::Refresh() {
    OverscanManager* manager = OverscanManager::Instance();
    engine::Camera* cam = camera.Get();
    if (!manager || !manager->isEnabled() || !cam) {
        return;
    }
    const float w = manager->percentWidth, h = manager->percentHeight;
    // Half of what is cut goes to each side, which centres the view: 0.8 by 0.9 gives an offset of
    // 0.1 and 0.05.
    cam->rect = {(1.0f - w) * 0.5f, (1.0f - h) * 0.5f, w, h};
}

void OverscanCanvas::Describe(engine::FieldList<OverscanCanvas>& f) {
    f.Field("canvasScaler", &OverscanCanvas::canvasScaler);
}

void OverscanCanvas::Start() {
    Refresh();
}

void OverscanCanvas::Refresh() {
    OverscanManager* manager = OverscanManager::Instance();
    engine::ui::CanvasScaler* scaler = canvasScaler.Get();
    if (!manager || !manager->isEnabled() || !scaler) {
        return;
    }
    // Dividing enlarges the reference as the picture shrinks: a width of 1920 at 0.8 becomes 2400.
    // It starts from the manager's base resolution each time, so repeated calls do not add up.
    scaler->referenceResolution = {static_cast<float>(manager->referenceResolutionX) / manager->percentWidth,
                                   static_cast<float>(manager->referenceResolutionY) /
                                       manager->percentHeight};
}

void OverscanController::Describe(engine::FieldList<OverscanController>& f) {
    f.Field("overscanCamera", &OverscanController::overscanCamera)
        .Field("overscanCanvas", &OverscanController::overscanCanvas)
        .Field("STEP", &OverscanController::STEP);
    f.Method("ExecuteButtonApply", &OverscanController::ExecuteButtonApply)
        .Method("ExecuteButtonClose", &OverscanController::ExecuteButtonClose);
}

void OverscanController::Start() {
    manager = OverscanManager::Instance();
    if (!manager) {
        engine::Log::Warning("OverscanController: no OverscanManager; the calibration changes nothing");
        return;
    }
    if (overscanCamera) {
        // Registered ahead of the popup camera, so that this one supplies the aspect ratio when
        // both exist.
        manager->RegisterOverscanCamera(overscanCamera);
    }
    if (overscanCanvas) {
        manager->RegisterOverscanCanvas(overscanCanvas);
    }
    if (engine::GameObject* popups = engine::GameObject::Find("PopupCanvas")) {
        popupCanvas = popups->GetComponent<OverscanCanvas>();
        if (engine::Transform* cam = popups->transform->Find("CanvasCamera")) {
            popupCamera = cam->gameObject->GetComponent<OverscanCamera>();
        }
        if (popupCamera) {
            manager->RegisterOverscanCamera(popupCamera);
        }
        if (popupCanvas) {
            manager->RegisterOverscanCanvas(popupCanvas);
        }
    }
}

void OverscanController::Update() {
    OverscanManager* m = manager.Get();
    Controller* focus = Controller::Instance();
    PadController* pad = focus ? focus->pad() : nullptr;
    if (!m || !pad || !Controller::IsEnabled()) {
        return;
    }
    using A = ControllerAnalogs;
    using B = ControllerButtons;
    const float ch = static_cast<float>(m->currentCameraHeight());
    // With no camera the ratio is 0, which the tests below treat as a narrow screen.
    const float r = ch > 0.0f ? static_cast<float>(m->currentCameraWidth()) / ch : 0.0f;
    const float lsx = pad->getAnalog(A::LSX), rsx = pad->getAnalog(A::RSX);
    const float lsy = pad->getAnalog(A::LSY), rsy = pad->getAnalog(A::RSY);
    // References into the manager, so each direction below sees what the previous one changed in
    // the same frame.
    float& w = m->percentWidth;
    float& h = m->percentHeight;
    bool changed = false;
    // The small tolerance lets a step land on a limit even when rounding puts the sum just past
    // it.
    auto fits = [](float v) { return v >= MIN_PERCENT - 1e-4f && v <= MAX_PERCENT + 1e-4f; };
    // Moves the fraction a, and b with it when given. It runs each frame while the input is held,
    // so STEP sets the speed.
    auto step = [&](float& a, float da, float* b, float db) {
        if (b) {
            *b += db;
        }
        a += da;
        changed = true;
    };
    // Wider.
    if ((rsx > STICK_THRESHOLD || lsx > STICK_THRESHOLD || pad->isDown(B::DPAD_RIGHT)) && fits(w + STEP)) {
        // At a ratio of 2.0 both fractions grow together, and nothing moves once the height is
        // full. At 1.78 the width grows alone.
        if (r >= WIDE_ASPECT && fits(h + STEP)) {
            step(w, STEP, &h, STEP);
        } else if (r <= WIDE_ASPECT) {
            step(w, STEP, nullptr, 0.0f);
        }
    }
    // Narrower.
    if ((rsx < -STICK_THRESHOLD || lsx < -STICK_THRESHOLD || pad->isDown(B::DPAD_LEFT)) && fits(w - STEP)) {
        // The mirror case: at 1.25 both shrink together or not at all, while above 1.33 the width
        // shrinks alone.
        if (r <= NARROW_ASPECT && fits(h - STEP)) {
            step(w, -STEP, &h, -STEP);
        } else if (r >= NARROW_ASPECT) {
            step(w, -STEP, nullptr, 0.0f);
        }
    }
    // Taller: a stick pulled down (negative), or the d-pad up; the sticks run opposite to the d-pad.
    if ((rsy < -STICK_THRESHOLD || lsy < -STICK_THRESHOLD || pad->isDown(B::DPAD_UP)) && fits(h + STEP)) {
        if (r <= NARROW_ASPECT && fits(w + STEP)) {
            step(h, STEP, &w, STEP);
        } else if (r >= NARROW_ASPECT) {
            step(h, STEP, nullptr, 0.0f);
        }
    }
    // Shorter.
    if ((rsy > STICK_THRESHOLD || lsy > STICK_THRESHOLD || pad->isDown(B::DPAD_DOWN)) && fits(h - STEP)) {
        if (r >= WIDE_ASPECT && fits(w - STEP)) {
            step(h, -STEP, &w, -STEP);
        } else if (r <= WIDE_ASPECT) {
            step(h, -STEP, nullptr, 0.0f);
        }
    }
    if (changed) {
        // Sums of steps drift; keep the fractions on their range.
        w = std::clamp(w, MIN_PERCENT, MAX_PERCENT);
        h = std::clamp(h, MIN_PERCENT, MAX_PERCENT);
        m->RefreshRegisteredObjects();
    }
    if (pad->isPressed(B::BUTA)) {
        ExecuteButtonApply();
    }
    if (pad->isPressed(B::BUTB)) {
        ExecuteButtonClose();
    }
}

void OverscanController::ExecuteButtonApply() {
    Finish(true);
}

void OverscanController::ExecuteButtonClose() {
    Finish(false);
}

// Common end for the buttons and the pad. Either choice marks the calibration as shown; keep
// decides whether the fractions are stored or thrown away.
void OverscanController::Finish(bool keep) {
    // A and B in one frame (or a button and the pad) continue the start-up once.
    if (finished) {
        return;
    }
    finished = true;
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.overscanShowed = true;
    }
    // Falls back to the current instance when Start found no manager or the reference is empty.
    if (OverscanManager* m = manager.Get() ? manager.Get() : OverscanManager::Instance()) {
        if (keep) {
            m->Save();
        } else {
            // Load brings back the stored fractions, and the refresh then undoes the preview on
            // the registered cameras and canvases.
            m->Load();
            m->RefreshRegisteredObjects();
        }
    }
    // Comes last, so the record is up to date before the next scene is requested.
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadNextScene();
    }
}

void OverscanController::OnDestroy() {
    if (OverscanManager* m = manager.Get()) {
        // Empties the whole register, including entries added by others, so that the manager does
        // not keep this screen's adapters.
        m->ClearRegister();
    }
}

} // namespace quillory
