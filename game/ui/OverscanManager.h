#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/core/Singleton.h"

#include <vector>

namespace quillory {

class OverscanCamera;
class OverscanCanvas;

// The television safe area: two fractions of the screen (width and height, centred) that every
// registered camera's viewport and every registered canvas fit into, kept in the save record.
// Active only on builds whose profile switches overscan calibration on. Alive for the run.
// Authored fields: referenceResolutionX 1440, referenceResolutionY 960 (the canvases' reference
// size at full size).
class OverscanManager : public Singleton<OverscanManager> {
public:
    int referenceResolutionX = 1440;
    int referenceResolutionY = 960;
    // 0.4..1.
    float percentWidth = 1.0f;
    float percentHeight = 1.0f;
    std::vector<engine::Ref<OverscanCamera>> registeredCameras;
    std::vector<engine::Ref<OverscanCanvas>> registeredCanvases;

    // While enabled the fractions are read again whenever the hub loads the record.
    void OnEnable() override;
    void OnDisable() override;

    // The build profile's overscan switch.
    bool isEnabled() const;
    // The fractions from the save record, and back into it (the record is not written to storage).
    void Load();
    void Save();
    void RegisterOverscanCamera(OverscanCamera* camera);
    void RegisterOverscanCanvas(OverscanCanvas* canvas);
    void RefreshRegisteredObjects();
    void ClearRegister();
    // Pixels of the first registered camera; 0 without one.
    int currentCameraWidth() const;
    int currentCameraHeight() const;
    float currentCanvasWidth() const { return static_cast<float>(referenceResolutionX) / percentWidth; }
    float currentCanvasHeight() const { return static_cast<float>(referenceResolutionY) / percentHeight; }

    static void Describe(engine::FieldList<OverscanManager>& f);

private:
    int loadSubscription = 0;
};

} // namespace quillory
