#pragma once

#include "engine/audio/AudioPlayLog.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/menu/LobbyPowerUpItem.h"
#include "game/menu/LocalLobbyController.h"
#include "game/menu/UiCarSelector.h"
#include "game/modes/LocalPlayer.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/UiLoader.h"
#include "tests/game/ui/PopupFixture.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace lobby_tests {

using engine::GamepadButton;
using quillory::LocalLobbyController;
using quillory::LocalPlayer;
using quillory::PowerUpType;

// The shipped start-up scene, the shipped lobby scene and the game's input on a headless engine:
// the lobby as the menu's team-play button opens it, played by pads the script plugs in and by the
// lobby's own buttons. The team maps and the team HUD are empty stand-ins.
class LobbyFixture : public popup_tests::PopupFixture {
protected:
    static constexpr const char* kRoot = "MPLocalLobbyCanvas";

    LobbyFixture() {
        input.emplace(Engine(), ShippedInputOptions());
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/MPLocalLobby.json");
        std::stringstream lobbyScene;
        lobbyScene << in.rdbuf();
        WriteScene("MPLocalLobby", lobbyScene.str());
        for (const char* map : {"MP_01", "MP_02", "MP_03", "MP_04", "MP_05"}) {
            WriteScene(map, std::string(R"({"objects": [{"name": ")") + map + R"("}]})");
        }
        WriteScene("MPLocalGameGUI", R"({"objects": [{"name": "TeamHud"}]})");
        engine::AudioPlayLog::Clear();
    }
    ~LobbyFixture() override { input.reset(); }

    // Starts the game into the menu, then opens the lobby as the menu's buttons do.
    void EnterLobby(bool continueGame = false) {
        if (!hub) {
            Start();
        }
        quillory::UiLoader::Instance()->LoadMpLocalLobby(continueGame);
        ASSERT_TRUE(StepUntil([] { return LocalLobbyController::IsCreated(); }, 60));
        lobby = LocalLobbyController::Instance();
        StepFrames(2);
    }

    // Batteries with the next refill far off; starts the game first when it has not started.
    void SetBatteries(int battery, int maxBattery) {
        if (!hub) {
            Start();
        }
        hub->data.maxBattery = maxBattery;
        hub->data.battery = battery;
        hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    }

    // Plugs pads into the slots in order and lets each join with South.
    void PlugAndJoin(int count, int firstSlot = 0) {
        for (int slot = firstSlot; slot < firstSlot + count; ++slot) {
            engine::InputScript plug;
            plug.PadConnect(0, slot);
            input->Play(plug);
            StepFrames(2);
            Press(slot, GamepadButton::South);
        }
    }
    void Press(int slot, GamepadButton button) {
        engine::InputScript press;
        press.PadButtonDown(0, slot, button).PadButtonUp(1, slot, button);
        input->Play(press);
        StepFrames(3);
    }
    void Unplug(int slot) {
        engine::InputScript pull;
        pull.PadRemove(0, slot);
        input->Play(pull);
        StepFrames(3);
    }
    // A pad's player, found by the pad it plays.
    LocalPlayer* PadPlayer(int slot) {
        const engine::InputDevice pad = engine::InputDevice::Pad(input->State().GetPad(slot).deviceId);
        engine::PlayerInput* player = engine::PlayerInput::FindUsing(pad);
        return player ? player->gameObject->GetComponent<LocalPlayer>() : nullptr;
    }

    // The gamepad lobby with the pads in slots 0..count-1 joined (first joined before the choice
    // when pendingFirst).
    void GamepadLobby(int count) {
        EnterLobby();
        Tap(std::string(kRoot) + "/ChooseControls/Gamepad");
        StepFrames(2);
        PlugAndJoin(count);
    }
    // Team by pad: left the colour team, right the grey team.
    void ChooseTeam(int slot, bool color) {
        Press(slot, color ? GamepadButton::DpadLeft : GamepadButton::DpadRight);
    }

    quillory::UiCarSelector* Card(int index) { return lobby->carSelectors[static_cast<size_t>(index)].Get(); }
    bool CardShown(int index) { return Card(index)->gameObject->activeSelf(); }
    std::string CardName(int index) { return Card(index)->textNickname->text; }
    quillory::LobbyPowerUpItem* Tile(int team, int index) {
        auto& tiles = team == 0 ? lobby->colorTeamPowerUps : lobby->grayTeamPowerUps;
        return tiles[static_cast<size_t>(index)].Get();
    }
    static bool Framed(quillory::LobbyPowerUpItem* tile) { return tile->selection->gameObject->activeSelf(); }
    static bool Checked(quillory::LobbyPowerUpItem* tile) { return tile->checkIcon->activeSelf(); }
    bool TeamTilesShown(int team) {
        return lobby->powerUpContainers[static_cast<size_t>(team)]->activeSelf();
    }
    static std::string Map(LocalPlayer* player) { return player->PlayerInput()->currentActionMap(); }

    static int Played(quillory::MusicManager::SoundType type) {
        const std::string clip(quillory::MusicManager::SoundTypeName(type));
        const auto& entries = engine::AudioPlayLog::Entries();
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(),
                          [&](const engine::AudioPlay& play) { return play.clip == clip; }));
    }
    static int LivePlayers() {
        int n = 0;
        for (LocalPlayer* p : engine::Object::FindObjectsOfType<LocalPlayer>()) {
            n += p->PlayerInput() && !p->PlayerInput()->isLeaving() ? 1 : 0;
        }
        return n;
    }

    std::optional<engine::InputSystem> input;
    LocalLobbyController* lobby = nullptr;
};

} // namespace lobby_tests
