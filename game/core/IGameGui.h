#pragma once

#include <string>

namespace engine {
class Transform;
}

namespace quillory {

// What gameplay needs from the heads-up display of a round.
class IGameGui {
public:
    virtual ~IGameGui() = default;
    virtual void SetFuel(float fraction, int playerId) = 0;
    virtual void SetHealth(float health, int playerId) = 0;
    // Takes the round photo now unless one of higher priority was taken.
    virtual void RenderSnapshot(int priority) = 0;
    virtual void UpdateBattery() = 0;
    virtual bool OutOfGasActive() = 0;
    virtual void SetOutOfGasState(bool state) = 0;
    virtual bool LastSaveIsShowing() = 0;
    virtual void UpdatePaint(float percent) = 0;
    virtual const std::string& GetStringValue(int value) = 0;
    // The HUD's top bar counters (coins and blueprints) after a payment in a round.
    virtual void UpdateWallet() = 0;
    // Re-applies the input mode of the build profile (touch or gamepad).
    virtual void UpdateInputs() {}

    // The single-player HUD's side of a round, called by its controller; other HUDs keep these.
    virtual void HideTapToRide() {}
    virtual void StartGame() {}
    // The round is over: the after-round screens take over.
    virtual void ActivateAfterscreen(bool fromPause) { (void)fromPause; }
    virtual bool IsFinishNowActive() { return false; }
    // Shows the last-save offer; false when this HUD has none.
    virtual bool ShowLastSave() { return false; }
    // Declines a shown last-save offer as its give-up button does (the offer goes and the round
    // ends); false when this HUD has no offer showing.
    virtual bool DeclineLastSave() { return false; }
    virtual void StopFuelWarningCheck() {}
    // The HUD's camera of 3D widgets, which rides under the follow camera once the round begins.
    virtual engine::Transform* Ui3DCameraTransform() { return nullptr; }
};

// Where gameplay finds the HUD of the running round; the HUD registers itself.
class GuiManager {
public:
    static IGameGui* Gui() { return gui; }
    static void SetGui(IGameGui* value) { gui = value; }

private:
    static inline IGameGui* gui = nullptr;
};

} // namespace quillory
