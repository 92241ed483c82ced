#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>

namespace engine {
class InputAction;
class PlayerActions;
class PlayerInput;
} // namespace engine

namespace quillory {

class Car;

// One player of a local team match, on the object that also carries the player's PlayerInput: it
// turns the performed actions of the player's current map (delivered as "On" + action name) into
// lobby, steering, pause and results-screen requests, and keeps what the lobby chose for the
// player. The object lives across the loads of lobby, team map and menu.
//
// The lobby, the team HUD and the results screen stand on higher floors: they hear their requests
// through the events below, subscribing while they are enabled, so a request with no such screen
// alive reaches nobody. The team match itself is looked up when a request comes.
class LocalPlayer : public engine::Component {
public:
    enum class LobbyMessage {
        QuitLobby,
        SelectColorTeam,
        SelectGrayTeam,
        SelectCarLeft,
        SelectCarRight,
        ConfirmCar,
        ChangeTeam,
        SelectPULeft,
        SelectPURight,
        ConfirmPU,
        CancelPU,
        DeviceLost,
        DeviceRegained,
    };
    enum class AfterscreenMessage { Flex, ExitAfterscreen };

    engine::Ref<engine::PlayerInput> playerInput;
    // -1 none, 0 the colour team, 1 the grey team.
    int teamID = -1;
    int currentControllingPUListIndex = 0;
    int selectedIndex = -1;
    int selectedCarIndex = 0;
    engine::Color playerColor = engine::Color::white;
    engine::Ref<Car> carScript;

    static inline engine::Event<LocalPlayer&, LobbyMessage> OnLobbyMessage;
    static inline engine::Event<LocalPlayer&> OnPauseMessage;
    static inline engine::Event<LocalPlayer&, AfterscreenMessage> OnAfterscreenMessage;
    // Raised as a player object wakes: the lobby gives it the colour of its pool.
    static inline engine::Event<LocalPlayer&> OnPlayerWoke;

    static void Describe(engine::FieldList<LocalPlayer>& f);

    // The PlayerInput's index: 0 to 3 among the team's players, -1 without an input.
    int PlayerIndex() const;
    int ControllingPUIndex() const { return currentControllingPUListIndex; }
    int TeamID() const { return teamID; }
    int SelectedIndex() const { return selectedIndex; }
    int SelectedCarIndex() const { return selectedCarIndex; }
    engine::Color PlayerColor() const { return playerColor; }
    engine::PlayerInput* PlayerInput() const { return playerInput.Get(); }
    Car* CarScript() const { return carScript.Get(); }
    void SetControllingPUIndex(int index) { currentControllingPUListIndex = index; }
    void SetPuSelectionIndex(int index) { selectedIndex = index; }
    void SetTeamID(int team) { teamID = team; }
    void SetSelectedCarIndex(int index) { selectedCarIndex = index; }
    void SetCarScript(Car* car);

    // The keyboard share of a keyboard player at that index: "KeyboardP1" for index 0.
    static std::string KeyboardShare(int index);
    // Keyboard mode: pairs the player with the share of its index; false outside 0..3.
    bool UseKeyboardShare();

    void OnQuitLobby();
    void OnSelectColorTeam();
    void OnSelectGrayTeam();
    void OnSelectCarLeft();
    void OnSelectCarRight();
    void OnConfirmCar();
    void OnChangeTeam();
    void OnSelectPULeft();
    void OnSelectPURight();
    void OnSelectPUUp() {}
    void OnSelectPUDown() {}
    void OnConfirmPU();
    void OnCancelPU();
    void OnSteerLeft();
    void OnSteerRight();
    void OnPause();
    void OnFlex();
    void OnExitAfterscreen();
    void OnDeviceLost();
    void OnDeviceRegained();
    void OnControlsChanged() {}

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The actions the steer reset listens to: those PlayerInput made in its Awake, which replaced
    // the ones it was built with.
    engine::PlayerActions* hookedActions = nullptr;
    engine::InputAction* hookedLeft = nullptr;
    engine::InputAction* hookedRight = nullptr;
    int leftHook = 0;
    int rightHook = 0;

    void ToLobby(LobbyMessage message);
    void HookSteerReset();
    void UnhookSteerReset();
    void SteerReleased();
};

} // namespace quillory
