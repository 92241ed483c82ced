#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Routine.h"
#include "game/round/IGameGui.h"

#include <string>
#include <vector>

namespace quillory {

// A bare round HUD until the real one arrives: it shows nothing, passes paint on to the round
// controller, and when the round ends does what the after screen would: clears the level, pays the
// round into the record, saves it and returns to the pre-round screen of the menu.
class GameGUI : public engine::Component, public IGameGui {
public:
    // Seconds on the real clock between the round's end and leaving for the menu.
    float leaveDelay = 0.5f;

    static void Describe(engine::FieldList<GameGUI>& f);

    void Awake() override;
    void OnDestroy() override;

    void SetFuel(float fraction, int playerId) override;
    void SetHealth(float health, int playerId) override;
    void RenderSnapshot(int) override {}
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return outOfGas; }
    void SetOutOfGasState(bool state) override { outOfGas = state; }
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float percent) override;
    const std::string& GetStringValue(int value) override;
    void UpdateWallet() override {}
    void ActivateAfterscreen(bool fromPause) override;

    // What the round last told it.
    float fuel = 1;
    float health = 1;
    float paint = 0;
    bool afterscreenActive = false;

private:
    engine::Routine IE_LeaveRound();

    bool outOfGas = false;
    std::vector<std::string> numberTexts;
};

} // namespace quillory
