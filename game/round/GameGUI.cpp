/*
 * Records what the round reports and leads the player from a finished round back to the menu.
 * Awake registers the object with GuiManager and OnDestroy withdraws it, so other code reaches it
 * between those two calls. Each paint update is also passed to GameController for its game-over
 * check. ActivateAfterscreen starts the one coroutine that cleans up, pays, saves and loads the
 * menu, in that order.
 */
#include "game/round/GameGUI.h"

#include "engine/core/ComponentRegistry.h"
#include "game/menu/Screens.h"
#include "game/round/GameController.h"
#include "game/round/GameStateManager.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/game/UiScreenLastSave.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(GameGUI);

void GameGUI::Describe(engine::FieldList<GameGUI>& f) {
    f.Field("leaveDelay", &GameGUI::leaveDelay).Field("lastSaveScreen", &GameGUI::lastSaveScreen);
}

void GameGUI::Awake() {
    // The texts are built once so that GetStringValue can return references into this table.
    numberTexts.reserve(101);
    for (int i = 0; i <= 100; ++i) {
        numberTexts.push_back(std::to_string(i));
    }
    GuiManager::SetGui(this);
    if (!lastSaveScreen.empty()) {
        if (engine::GameObject* offer = engine::Object::Instantiate(lastSaveScreen, transform)) {
            offer->name = lastSaveScreen;
            uiScreenLastSave = offer->GetComponent<UiScreenLastSave>();
        }
    }
}

void GameGUI::Start() {
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->GameLoaded();
    }
}

bool GameGUI::LastSaveIsShowing() {
    UiScreenLastSave* offer = uiScreenLastSave.Get();
    return offer && offer->isShowing;
}

bool GameGUI::ShowLastSave() {
    UiScreenLastSave* offer = uiScreenLastSave.Get();
    if (!offer) {
        return false;
    }
    offer->Show();
    return true;
}

void GameGUI::OnDestroy() {
    // The check keeps a GUI that registered later in place when an older one is destroyed.
    if (GuiManager::Gui() == this) {
        GuiManager::SetGui(nullptr);
    }
}

void GameGUI::SetFuel(float fraction, int playerId) {
    (void)playerId;
    fuel = fraction;
}

void GameGUI::SetHealth(float value, int playerId) {
    (void)playerId;
    health = value;
}

void GameGUI::UpdatePaint(float percent) {
    paint = percent;
    if (GameController* controller = GameController::Instance()) {
        controller->CheckGameOver(percent);
    }
}

const std::string& GameGUI::GetStringValue(int value) {
    // Clamping turns -5 into "0" and 140 into "100". Awake must have filled the table first.
    return numberTexts[static_cast<size_t>(std::clamp(value, 0, 100))];
}

void GameGUI::ActivateAfterscreen(bool fromPause) {
    (void)fromPause;
    // The flag stays set, so a repeated call cannot pay the round twice.
    if (afterscreenActive) {
        return;
    }
    afterscreenActive = true;
    StartCoroutine("IE_LeaveRound", IE_LeaveRound());
}

engine::Routine GameGUI::IE_LeaveRound() {
    co_await engine::WaitForSecondsRealtime(leaveDelay);
    // Looked up after the wait, so no pointer is held while the coroutine is suspended.
    GameController* controller = GameController::Instance();
    if (controller) {
        controller->EndCleanup();
    }
    if (GameSettings* hub = GameSettings::Instance()) {
        if (hub->data.tutorial.state == TutorialState::GoToGame) {
            hub->data.tutorial.state = TutorialState::GoToMainMenu;
        }
        if (controller) {
            hub->AddCoins(controller->CoinsCollected());
            hub->AddBlueprint(controller->BlueprintsCollected);
        }
        // Saving comes after the tutorial step and the payout so that one write holds both.
        hub->SaveAll();
    }
    GameStateManager::ResetStatesToDefault();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMenu(Screens::Lobby);
    }
}

} // namespace quillory
