#include "engine/input/PlayerInputManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "game/fx/MPLoading.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/popups/PopupManager.h"
#include "tests/game/lobby/LobbyFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <gtest/gtest.h>

namespace lobby_tests {
namespace {

using quillory::ControllerMode;
using Sound = quillory::MusicManager::SoundType;

class LocalLobbyTest : public LobbyFixture {
protected:
    void KeyboardLobby(int count) {
        EnterLobby();
        Tap(std::string(kRoot) + "/ChooseControls/Keyboard");
        StepFrames(2);
        Tap(std::string(kRoot) + (count == 2 ? "/ChooseMode/Two" : "/ChooseMode/Four"));
        StepFrames(2);
    }
    // Both pads of a one-against-one lobby have chosen their teams and locked their cars.
    void OneAgainstOne() {
        GamepadLobby(2);
        ChooseTeam(0, true);
        ChooseTeam(1, false);
        Press(0, GamepadButton::South);
        Press(1, GamepadButton::South);
    }
    void ConfirmAll(int slot) {
        Press(slot, GamepadButton::South);
        Press(slot, GamepadButton::South);
    }
};

TEST_F(LocalLobbyTest, KeyboardPlayersSitOnCardsZeroTwoOneThreeWithThePresetConfirmed) {
    struct Case {
        int count;
        std::vector<int> cards;           // per position
        std::vector<int> teams;           // per position
        std::vector<int> tileOneFramedBy; // colour, grey: the position whose colour frames tile 1
    };
    const Case cases[] = {{2, {0, 2}, {0, 1}, {0, 1}}, {4, {0, 2, 1, 3}, {0, 1, 0, 1}, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        KeyboardLobby(c.count);
        ASSERT_EQ(lobby->PlayerCount(), c.count);
        for (int i = 0; i < c.count; ++i) {
            LocalPlayer* player = lobby->PlayerAt(i);
            EXPECT_EQ(player->PlayerIndex(), i) << "indices 0..n-1, reused at once";
            EXPECT_EQ(player->TeamID(), c.teams[static_cast<size_t>(i)]);
            EXPECT_EQ(lobby->CardOf(*player), Card(c.cards[static_cast<size_t>(i)]));
            EXPECT_EQ(CardName(c.cards[static_cast<size_t>(i)]), "P" + std::to_string(i + 1));
            EXPECT_EQ(Map(player), "Blocked");
            EXPECT_EQ(player->SelectedCarIndex(), hub->carPreferences->SelectedCarIndex());
        }
        for (int card = 0; card < 4; ++card) {
            EXPECT_EQ(CardShown(card), card == 0 || card == 2 || c.count == 4) << "card " << card;
        }
        EXPECT_EQ(lobby->confirmedPU,
                  (std::array<PowerUpType, 4>{PowerUpType::CopFreezer, PowerUpType::Micromachine,
                                              PowerUpType::CopFreezer, PowerUpType::Micromachine}));
        EXPECT_EQ(lobby->powerUpsChecked, (std::array<bool, 4>{true, true, true, true}));
        for (int team = 0; team < 2; ++team) {
            EXPECT_TRUE(TeamTilesShown(team));
            EXPECT_TRUE(Checked(Tile(team, 0)) && Checked(Tile(team, 1)));
            EXPECT_FALSE(Checked(Tile(team, 2)));
            EXPECT_EQ(Tile(team, 0)->selection->color, lobby->PlayerAt(team)->PlayerColor());
            EXPECT_EQ(Tile(team, 1)->selection->color,
                      lobby->PlayerAt(c.tileOneFramedBy[static_cast<size_t>(team)])->PlayerColor());
        }
        EXPECT_EQ(lobby->PlayerAt(0)->ControllingPUIndex(), 0);
        EXPECT_EQ(lobby->PlayerAt(1)->ControllingPUIndex(), 2);
        EXPECT_TRUE(ActiveAt(std::string(kRoot) + "/Play"));
        Tap(std::string(kRoot) + "/TopBar/Back");
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
        StepFrames(2);
    }
}

// Pad players kept from an earlier visit are reported as joins when the lobby starts, before any
// choice: they wait, and come in only if gamepad control is chosen.
TEST_F(LocalLobbyTest, PadsJoiningBeforeTheChoiceWaitAndComeInOnlyWithGamepadControl) {
    for (const char* choice : {"Gamepad", "Keyboard"}) {
        SCOPED_TRACE(choice);
        EnterLobby();
        // With pads plugged in the gamepad button has the focus: the first pad's South joins and
        // chooses gamepad control with one press.
        PlugAndJoin(1, std::string(choice) == "Gamepad" ? 0 : 2);
        EXPECT_EQ(lobby->controllerMode, ControllerMode::Gamepad);
        EXPECT_EQ(lobby->PlayerCount(), 1);
        PlugAndJoin(1, std::string(choice) == "Gamepad" ? 1 : 3);
        EXPECT_EQ(lobby->PlayerCount(), 2);
        lobby->OnQuitLobby();
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
        StepFrames(3);
        EXPECT_EQ(LivePlayers(), 2) << "pad players survive the way to the menu";

        // As after a match played with pads, whose mode the carrier keeps.
        quillory::LocalMultiplayerSettings::Instance()->controllerMode = ControllerMode::Gamepad;
        EnterLobby();
        EXPECT_EQ(lobby->PlayerCount(), 0);
        EXPECT_EQ(lobby->pendingPlayers.size(), 2u);
        EXPECT_FALSE(ActiveAt(std::string(kRoot) + "/Selectors/Selector1"));
        if (std::string(choice) == "Gamepad") {
            lobby->OnChooseGamepadControls();
            StepFrames(2);
            EXPECT_EQ(lobby->PlayerCount(), 2);
            EXPECT_TRUE(lobby->pendingPlayers.empty());
            EXPECT_TRUE(ActiveAt(std::string(kRoot) + "/Selectors/Selector1"));
            EXPECT_TRUE(ActiveAt(std::string(kRoot) + "/Selectors/Selector2"));
            EXPECT_FALSE(ActiveAt(std::string(kRoot) + "/Selectors/Selector3"));
            EXPECT_EQ(Map(lobby->PlayerAt(0)), "TeamSelector");
            EXPECT_EQ(Shown(std::string(kRoot) + "/Players/Count"), "2");
        } else {
            lobby->OnChooseKeyboardControls();
            StepFrames(2);
            lobby->OnChooseTwoPlayerMode();
            StepFrames(2);
            EXPECT_EQ(LivePlayers(), 2) << "the pads' players went with the keyboard set-up";
            EXPECT_TRUE(lobby->pendingPlayers.empty());
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(lobby->PlayerAt(i)->PlayerInput()->pairedDevice().kind,
                          engine::InputDevice::Kind::Keyboard);
                EXPECT_EQ(lobby->PlayerAt(i)->PlayerIndex(), i);
            }
        }
        lobby->OnQuitLobby();
        quillory::LocalMultiplayerSettings::Instance()->controllerMode = ControllerMode::Keyboard;
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
        for (LocalPlayer* p : engine::Object::FindObjectsOfType<LocalPlayer>()) {
            engine::Object::Destroy(p->gameObject);
        }
        StepFrames(2);
    }
}

TEST_F(LocalLobbyTest, TeamsCloseAsTheRulesSayAndAFifthPadGetsNoPlace) {
    // Two pads: the first team chosen is closed to the second player.
    GamepadLobby(2);
    ChooseTeam(0, true);
    EXPECT_TRUE(lobby->blockedColorTeamJoin);
    ChooseTeam(1, true);
    EXPECT_EQ(PadPlayer(1)->TeamID(), -1) << "two players always play one against one";
    ChooseTeam(1, false);
    EXPECT_EQ(PadPlayer(1)->TeamID(), 1);
    EXPECT_EQ(lobby->teamSelectorCanvasGroup->alpha, 0.0f) << "everybody has a card";

    // Four pads: a team closes at two cards.
    PlugAndJoin(2, 2);
    EXPECT_FALSE(lobby->blockedColorTeamJoin);
    EXPECT_EQ(lobby->teamSelectorCanvasGroup->alpha, 1.0f);
    ChooseTeam(2, true);
    EXPECT_TRUE(lobby->blockedColorTeamJoin);
    ChooseTeam(3, true);
    EXPECT_EQ(PadPlayer(3)->TeamID(), -1);
    ChooseTeam(3, false);
    EXPECT_EQ(PadPlayer(3)->TeamID(), 1);
    EXPECT_TRUE(lobby->blockedGrayTeamJoin);
    EXPECT_EQ(lobby->teamSelectorCanvasGroup->alpha, 0.0f);
    for (int card = 0; card < 4; ++card) {
        EXPECT_TRUE(CardShown(card));
    }
    EXPECT_EQ(CardName(1), "P3");
    EXPECT_EQ(CardName(3), "P4");

    PlugAndJoin(1, 4);
    EXPECT_EQ(lobby->PlayerCount(), 4);
    EXPECT_EQ(LivePlayers(), 4) << "the join manager stops at four";
}

TEST_F(LocalLobbyTest, APlayerAloneFillsBothSlotsWrappingAndSkippingTheOtherSlotsTile) {
    OneAgainstOne();
    LocalPlayer* p1 = PadPlayer(0);
    ASSERT_EQ(Map(p1), "PUSelector");
    EXPECT_TRUE(TeamTilesShown(0));
    EXPECT_EQ(p1->ControllingPUIndex(), 0);
    EXPECT_EQ(lobby->powerUpsSelection[0], 0);
    EXPECT_TRUE(Framed(Tile(0, 0)));
    // Four tiles. Slot 0 on 0, confirmed; slot 1 starts on the lowest free tile and steps past 0.
    struct Step {
        GamepadButton button;
        int slot;  // the player's slot after the step
        int index; // that slot's tile
    };
    const Step steps[] = {{GamepadButton::DpadLeft, 0, 3},  {GamepadButton::DpadRight, 0, 0},
                          {GamepadButton::South, 1, 1},     {GamepadButton::DpadLeft, 1, 3},
                          {GamepadButton::DpadRight, 1, 1}, {GamepadButton::DpadRight, 1, 2},
                          {GamepadButton::DpadRight, 1, 3}, {GamepadButton::DpadRight, 1, 1}};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        Press(0, s.button);
        EXPECT_EQ(p1->ControllingPUIndex(), s.slot);
        EXPECT_EQ(lobby->powerUpsSelection[static_cast<size_t>(s.slot)], s.index);
        EXPECT_EQ(p1->SelectedIndex(), s.index);
        EXPECT_NE(lobby->powerUpsSelection[1], lobby->powerUpsSelection[0]) << "never the other slot's tile";
    }
    EXPECT_TRUE(Checked(Tile(0, 0)));
    EXPECT_TRUE(Framed(Tile(0, 0))) << "the confirmed tile keeps its frame";
    EXPECT_FALSE(Framed(Tile(0, 3))) << "a tile moved away from loses its frame";

    // Cancel on the unconfirmed second slot goes back to the first, unconfirmed and framed.
    Press(0, GamepadButton::East);
    EXPECT_EQ(p1->ControllingPUIndex(), 0);
    EXPECT_EQ(lobby->powerUpsSelection[1], -1);
    EXPECT_FALSE(lobby->powerUpsChecked[0]);
    EXPECT_FALSE(Checked(Tile(0, 0)));
    EXPECT_TRUE(Framed(Tile(0, 0)));
    EXPECT_FALSE(Framed(Tile(0, 1)));
    // Nothing of the team confirmed: cancel goes back to the car.
    Press(0, GamepadButton::East);
    EXPECT_EQ(Map(p1), "CarSelector");
    EXPECT_FALSE(Card(0)->lockedSelection());
    EXPECT_FALSE(TeamTilesShown(0));
    EXPECT_EQ(lobby->powerUpsSelection[0], -1);
}

TEST_F(LocalLobbyTest, FourPadsChooseAsPairsOnlyOnceBothCardsAreLockedAndCancelAsTheRulesSay) {
    GamepadLobby(4);
    ChooseTeam(0, true);
    ChooseTeam(1, false);
    ChooseTeam(2, true);
    ChooseTeam(3, false);
    LocalPlayer* p1 = PadPlayer(0);
    LocalPlayer* p3 = PadPlayer(2);
    Press(0, GamepadButton::South);
    EXPECT_TRUE(Card(0)->lockedSelection());
    EXPECT_EQ(Map(p1), "CarSelector") << "waits for the teammate";
    EXPECT_FALSE(TeamTilesShown(0));
    Press(2, GamepadButton::South);
    EXPECT_EQ(Map(p1), "PUSelector");
    EXPECT_EQ(Map(p3), "PUSelector");
    EXPECT_EQ(lobby->powerUpsSelection[0], 0);
    EXPECT_EQ(lobby->powerUpsSelection[1], 1);
    EXPECT_EQ(Tile(0, 0)->selection->color, p1->PlayerColor());
    EXPECT_EQ(Tile(0, 1)->selection->color, p3->PlayerColor());

    Press(0, GamepadButton::South);
    EXPECT_TRUE(lobby->powerUpsChecked[0]);
    Press(0, GamepadButton::DpadRight);
    EXPECT_EQ(lobby->powerUpsSelection[0], 0) << "a paired player cannot move off a confirmed slot";
    // Cancel on the confirmed slot un-confirms it and keeps the frame.
    Press(0, GamepadButton::East);
    EXPECT_FALSE(lobby->powerUpsChecked[0]);
    EXPECT_TRUE(Framed(Tile(0, 0)));
    EXPECT_EQ(Map(p1), "PUSelector");
    // Cancel on an unconfirmed slot of a full team: back to the car, the team's choice cleared.
    Press(0, GamepadButton::East);
    EXPECT_EQ(Map(p1), "CarSelector");
    EXPECT_FALSE(TeamTilesShown(0));
    EXPECT_EQ(lobby->powerUpsSelection[0], -1);
    EXPECT_EQ(lobby->powerUpsSelection[1], -1);
    EXPECT_EQ(Map(p3), "PUSelector") << "the teammate keeps its map";
}

TEST_F(LocalLobbyTest, ThreePadsNeverGetReadyUntilAFourthJoinsTheLoneTeam) {
    SetBatteries(5, 8);
    GamepadLobby(3);
    ChooseTeam(0, true);
    ChooseTeam(1, false);
    ChooseTeam(2, true);
    for (int slot = 0; slot < 3; ++slot) {
        Press(slot, GamepadButton::South);
    }
    ConfirmAll(0);
    Press(2, GamepadButton::South);
    EXPECT_TRUE(lobby->powerUpsChecked[0] && lobby->powerUpsChecked[1]);
    EXPECT_FALSE(TeamTilesShown(1)) << "the lone grey player's second card stays unlocked";
    EXPECT_EQ(Map(PadPlayer(1)), "CarSelector");
    for (int slot = 0; slot < 3; ++slot) {
        Press(slot, GamepadButton::South);
    }
    EXPECT_FALSE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 5);

    PlugAndJoin(1, 3);
    ChooseTeam(3, false);
    Press(3, GamepadButton::South);
    EXPECT_TRUE(TeamTilesShown(1));
    Press(1, GamepadButton::South);
    Press(3, GamepadButton::South);
    EXPECT_TRUE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 4);
}

TEST_F(LocalLobbyTest, TheCountdownShowsFiveToZeroInTenthsWithFiveBeepsAndLoadsATeamMap) {
    SetBatteries(3, 8);
    KeyboardLobby(2);
    Tap(std::string(kRoot) + "/Play");
    std::vector<std::string> shown;
    const std::string timer = std::string(kRoot) + "/Timer/Label";
    ASSERT_TRUE(StepUntil(
        [&] {
            if (!LocalLobbyController::IsCreated()) {
                return true;
            }
            const std::string now = Shown(timer);
            if (ActiveAt(timer) && (shown.empty() || shown.back() != now)) {
                shown.push_back(now);
            }
            return false;
        },
        900));
    ASSERT_EQ(shown.size(), 51u);
    EXPECT_EQ(shown.front(), "START IN 5.0");
    EXPECT_EQ(shown[1], "START IN 4.9");
    EXPECT_EQ(shown.back(), "START IN 0.0");
    EXPECT_EQ(Played(Sound::MpLockCounting), 5);
    StepFrames(10);
    const std::string map = engine::SceneManager::GetActiveScene().name();
    EXPECT_TRUE(map.size() == 5 && map.rfind("MP_0", 0) == 0 && map[4] >= '1' && map[4] <= '5') << map;
    ASSERT_NE(quillory::MPLoading::Instance(), nullptr) << "the overlay lives into the match";
    EXPECT_EQ(engine::Object::FindObjectsOfType<LocalPlayer>().size(), 2u);
    quillory::LocalMultiplayerSettings* carrier = quillory::LocalMultiplayerSettings::Instance();
    EXPECT_EQ(carrier->localPlayers.size(), 2u);
    EXPECT_EQ(carrier->controllerMode, ControllerMode::Keyboard);
    EXPECT_EQ(carrier->selectedPowerups[3], PowerUpType::Micromachine);
}

TEST_F(LocalLobbyTest, TheStartPaysOneBatteryOnceAndWithoutOneOpensTheRefillPopup) {
    struct Case {
        const char* name;
        int battery;
        bool unlimited;
        int paid;
    };
    const Case cases[] = {{"batteries", 3, false, 1}, {"none", 0, false, 0}, {"unlimited", 2, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::AudioPlayLog::Clear();
        EnterLobby();
        SetBatteries(c.battery, 8);
        hub->SetUnlimitedBatteries(c.unlimited);
        lobby->OnChooseKeyboardControls();
        StepFrames(2);
        lobby->OnChooseFourPlayerMode();
        StepFrames(2);
        lobby->OnPlayClicked();
        lobby->OnPlayClicked();
        StepFrames(1);
        lobby->OnPlayClicked();
        EXPECT_EQ(hub->data.battery, c.battery - c.paid);
        EXPECT_EQ(lobby->inputsBlocked, c.paid > 0);
        EXPECT_EQ(Played(Sound::NoBatts), c.paid > 0 ? 0 : 3) << "each refused click";
        if (c.paid == 0) {
            quillory::PopupTemplate* popup = WaitForPopup("EnergyRefillPopup");
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(ActiveAt(std::string(kRoot) + "/Play")) << "the button stays";
            popup->Hide();
            WaitUntilNoPopup();
            lobby->OnQuitLobby();
        } else {
            lobby->OnQuitLobby();
            EXPECT_TRUE(LocalLobbyController::IsCreated()) << "no quitting once the start is under way";
            ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 900));
        }
        hub->SetUnlimitedBatteries(false);
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 120));
        StepFrames(5);
    }
}

// Back (Escape) over the refill popup closes the popup and keeps the players in the lobby; a
// second back leaves.
TEST_F(LocalLobbyTest, BackOverTheRefillPopupClosesItAndStaysInTheLobby) {
    SetBatteries(0, 8);
    KeyboardLobby(2);
    lobby->OnPlayClicked();
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    auto escape = [&] {
        engine::InputScript back;
        back.KeyDown(0, engine::KeyCode::Escape).KeyUp(1, engine::KeyCode::Escape);
        input->Play(back);
        StepFrames(3);
    };
    escape();
    EXPECT_TRUE(WaitUntilNoPopup());
    EXPECT_TRUE(LocalLobbyController::IsCreated());
    EXPECT_EQ(lobby->PlayerCount(), 2);
    escape();
    EXPECT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
}

TEST_F(LocalLobbyTest, WithoutABatteryAPadLobbyTriesAgainAfterACancelAndAConfirm) {
    SetBatteries(0, 8);
    OneAgainstOne();
    ConfirmAll(0);
    ConfirmAll(1);
    EXPECT_FALSE(lobby->allReady);
    EXPECT_EQ(Played(Sound::NoBatts), 1);
    quillory::PopupTemplate* popup = WaitForPopup("EnergyRefillPopup");
    ASSERT_NE(popup, nullptr);
    popup->Hide();
    ASSERT_TRUE(WaitUntilNoPopup());
    hub->data.battery = 1;
    Press(1, GamepadButton::East);
    Press(1, GamepadButton::South);
    EXPECT_TRUE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 0);
    EXPECT_EQ(Map(PadPlayer(0)), "Blocked");
    EXPECT_EQ(Map(PadPlayer(1)), "Blocked");
    Press(1, GamepadButton::East);
    EXPECT_TRUE(lobby->allReady) << "nothing reverses a start";
}

// A leave takes only the leaver's card and place; the teammate starts its choice again, and
// labels, selectors and cards follow the players left.
TEST_F(LocalLobbyTest, ALeaveMidChoiceFreesOnlyTheLeaversPlaceAndNeverStartsTwoAgainstOne) {
    SetBatteries(5, 8);
    GamepadLobby(4);
    ChooseTeam(0, true);
    ChooseTeam(1, false);
    ChooseTeam(2, true);
    ChooseTeam(3, false);
    for (int slot = 0; slot < 4; ++slot) {
        Press(slot, GamepadButton::South);
    }
    Press(1, GamepadButton::South); // grey slot 2 confirmed by P2
    LocalPlayer* p4 = PadPlayer(3);
    const engine::Color p4Color = p4->PlayerColor();
    engine::Object::Destroy(lobby->PlayerAt(1)->gameObject);
    StepFrames(3);
    ASSERT_EQ(lobby->PlayerCount(), 3);
    EXPECT_TRUE(CardShown(0) && CardShown(1));
    EXPECT_FALSE(CardShown(2)) << "the leaver's card";
    EXPECT_TRUE(CardShown(3)) << "the teammate's card stays";
    EXPECT_EQ(lobby->CardOf(*p4), Card(3));
    EXPECT_EQ(CardName(3), "P3") << "named after its new position";
    EXPECT_EQ(lobby->teamSelectorText[2]->color, p4Color);
    EXPECT_FALSE(lobby->powerUpsChecked[2]) << "the leaver's confirmation is gone";
    EXPECT_FALSE(TeamTilesShown(1));
    EXPECT_EQ(Map(p4), "CarSelector");
    // Colour team confirms everything; the grey team has one player and can never be ready.
    ConfirmAll(0);
    Press(2, GamepadButton::South);
    Press(3, GamepadButton::South);
    Press(3, GamepadButton::South);
    EXPECT_FALSE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 5);
}

// Choosing both slots alone is for one against one only: a third pad ends it (no three-player
// start from what two chose), and a leave back to two opens it for whoever waits with a locked car.
TEST_F(LocalLobbyTest, AJoinEndsALonePlayersChoiceAndALeaveBackToTwoOpensIt) {
    SetBatteries(5, 8);
    OneAgainstOne();
    ConfirmAll(1);
    Press(0, GamepadButton::South);
    ASSERT_TRUE(lobby->powerUpsChecked[2] && lobby->powerUpsChecked[3] && lobby->powerUpsChecked[0]);
    PlugAndJoin(1, 2);
    ASSERT_EQ(lobby->PlayerCount(), 3);
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Map(PadPlayer(slot)), "CarSelector") << "waits for a teammate";
        EXPECT_TRUE(lobby->CardOf(*PadPlayer(slot))->lockedSelection());
        EXPECT_FALSE(TeamTilesShown(slot));
    }
    EXPECT_EQ(lobby->powerUpsChecked, (std::array<bool, 4>{})) << "nothing chosen alone still counts";
    Press(0, GamepadButton::South);
    Press(0, GamepadButton::South);
    EXPECT_FALSE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 5);

    // The third player joins the colour team and locks: the pair chooses; the grey player waits.
    ChooseTeam(2, true);
    Press(2, GamepadButton::South);
    EXPECT_EQ(Map(PadPlayer(2)), "PUSelector");
    EXPECT_EQ(Map(PadPlayer(1)), "CarSelector");
    // It leaves again: both are alone with locked cars, and both choose alone at once.
    engine::Object::Destroy(lobby->PlayerAt(2)->gameObject);
    StepFrames(3);
    ASSERT_EQ(lobby->PlayerCount(), 2);
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Map(PadPlayer(slot)), "PUSelector");
        EXPECT_TRUE(TeamTilesShown(slot));
        ConfirmAll(slot);
    }
    EXPECT_TRUE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 4);
}

// Back from the results in gamepad mode the pads join again and choose their teams again, so
// their team selectors must show (only keyboard players, whose teams are fixed, go without).
TEST_F(LocalLobbyTest, AReturnInGamepadModeShowsTheRejoinedPadsTheirTeamSelectors) {
    Start();
    quillory::LocalMultiplayerSettings::Instance()->SetControllerMode(ControllerMode::Gamepad);
    EnterLobby(true);
    EXPECT_EQ(lobby->controllerMode, ControllerMode::Gamepad);
    EXPECT_FALSE(ActiveAt(std::string(kRoot) + "/ChooseControls"));
    PlugAndJoin(2);
    ASSERT_EQ(lobby->PlayerCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(lobby->teamSelectors[static_cast<size_t>(i)]->activeInHierarchy());
    }
    EXPECT_EQ(lobby->teamSelectorCanvasGroup->alpha, 1.0f);
    ChooseTeam(0, true);
    EXPECT_TRUE(CardShown(0));
}

TEST_F(LocalLobbyTest, AReturnInKeyboardModeMakesTheLastMatchsCountAgainWithoutPads) {
    for (int count : {2, 4}) {
        SCOPED_TRACE(count);
        SetBatteries(5, 8);
        EnterLobby();
        Tap(std::string(kRoot) + "/ChooseControls/Keyboard");
        StepFrames(2);
        Tap(std::string(kRoot) + (count == 2 ? "/ChooseMode/Two" : "/ChooseMode/Four"));
        StepFrames(2);
        lobby->OnPlayClicked();
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 900));
        StepFrames(5);
        // A pad plugged in and joined meanwhile: a stray player object outside any lobby.
        engine::Object::Instantiate("LocalPlayer");
        quillory::MPLoading* overlay = quillory::MPLoading::Instance();
        if (overlay) {
            engine::Object::Destroy(overlay->gameObject);
        }
        quillory::UiLoader::Instance()->LoadMenu(quillory::Screens::MainMenu);
        StepFrames(5);
        EnterLobby(true);
        StepFrames(3);
        EXPECT_EQ(lobby->PlayerCount(), count);
        EXPECT_EQ(LivePlayers(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(lobby->PlayerAt(i)->PlayerIndex(), i);
        }
        EXPECT_FALSE(lobby->playerInputManager->joiningEnabled);
        EXPECT_TRUE(lobby->pendingPlayers.empty());
        EXPECT_TRUE(lobby->powerUpsChecked[0] && lobby->powerUpsChecked[3]) << "the preset";
        EXPECT_FALSE(ActiveAt(std::string(kRoot) + "/ChooseControls"));
        EXPECT_TRUE(ActiveAt(std::string(kRoot) + "/Play"));
        EXPECT_FALSE(quillory::LocalMultiplayerSettings::Instance()->ReturningFromAfterscreen);
        lobby->OnQuitLobby();
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
        StepFrames(3);
    }
}

// The wins count one group of players: a return from the results keeps them, any entry from
// the menu starts from nothing (also when the players left the results by the top bar's home,
// which is no quit of the lobby).
TEST_F(LocalLobbyTest, AReturnKeepsTheWinsAndAnEntryFromTheMenuStartsThemAtNothing) {
    struct Case {
        const char* name;
        bool returning;
        int colorWins, grayWins;
    };
    for (const Case& c : {Case{"return", true, 3, 2}, Case{"from the menu", false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        if (!hub) {
            Start();
        }
        quillory::LocalMultiplayerSettings* carrier = quillory::LocalMultiplayerSettings::Instance();
        carrier->colorTeamWins = 3;
        carrier->grayTeamWins = 2;
        EnterLobby(c.returning);
        EXPECT_EQ(carrier->colorTeamWins, c.colorWins);
        EXPECT_EQ(carrier->grayTeamWins, c.grayWins);
        // Out by the quit, which counts the group's wins from nothing too.
        lobby->OnQuitLobby();
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
        StepFrames(5);
    }
}

TEST_F(LocalLobbyTest, QuittingBeforeTheStartResetsTheWinsAndADeviceLossLightsTheDisconnectMark) {
    GamepadLobby(2);
    quillory::LocalMultiplayerSettings* carrier = quillory::LocalMultiplayerSettings::Instance();
    carrier->colorTeamWins = 3;
    carrier->grayTeamWins = 2;
    auto mark = [&](int position) -> bool {
        return lobby->teamSelectors[static_cast<size_t>(position)]
            ->transform->Find("BG/Disconnect")
            ->gameObject->GetComponent<engine::ui::Image>()
            ->enabled;
    };
    EXPECT_FALSE(mark(1));
    Unplug(1);
    EXPECT_TRUE(mark(1));
    EXPECT_FALSE(mark(0));
    Press(0, GamepadButton::East); // the quit of a player choosing a team
    ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
    EXPECT_EQ(carrier->colorTeamWins, 0);
    EXPECT_EQ(carrier->grayTeamWins, 0);
    EXPECT_EQ(quillory::MPLoading::Instance(), nullptr);
}

} // namespace
} // namespace lobby_tests

namespace lobby_tests {
namespace {

// The battery widget and the top bar's counters show the record's counts; a lobby opened without
// the start-up scenes (a testbed start) has no record and shows none of them instead of empty or
// zero ones.
TEST_F(LocalLobbyTest, TheBatteryAndWalletShowTheRecordsCountsOrAreHiddenWithoutARecord) {
    ASSERT_TRUE(LoadScene("MPLocalLobby"));
    StepFrames(3);
    ASSERT_TRUE(LocalLobbyController::IsCreated());
    lobby = LocalLobbyController::Instance();
    ASSERT_NE(lobby->batteryObject.Get(), nullptr);
    EXPECT_FALSE(lobby->batteryObject->activeSelf());
    EXPECT_FALSE(lobby->uiMainBar->coinsText->gameObject->activeInHierarchy()) << "no wallet either";
    EXPECT_FALSE(lobby->uiMainBar->blueprintsText->gameObject->activeInHierarchy());
    EXPECT_TRUE(lobby->uiMainBar->buttonBack->activeInHierarchy());
    EXPECT_TRUE(lobby->chooseControls->activeSelf()) << "the rest of the lobby is there";

    SetBatteries(3, 8);
    EnterLobby();
    EXPECT_TRUE(lobby->batteryObject->activeInHierarchy());
    EXPECT_TRUE(lobby->uiMainBar->coinsText->gameObject->activeInHierarchy());
    EXPECT_EQ(Shown(std::string(kRoot) + "/Battery/Limited/Value"), "3 / 8");
}

// A waiting lobby's frames allocate nothing, the lobby's own step (clock, player count, labels)
// nor the engine's under it (pads, input dispatch, interface), with the lobby on and off.
TEST_F(LocalLobbyTest, AWaitingLobbyFrameAllocatesNothingOfItsOwn) {
    SetBatteries(3, 8);
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddSeconds(59.5);
    GamepadLobby(4);
    ChooseTeam(0, true);
    ChooseTeam(1, false);
    ChooseTeam(2, true);
    for (int slot = 0; slot < 3; ++slot) {
        Press(slot, GamepadButton::South);
    }
    StepFrames(30);
    EXPECT_EQ(Shown(std::string(kRoot) + "/Battery/Limited/Clock"), "00:59");
    auto cost = [&] {
        const uint64_t before = testing_support::HeapAllocations();
        StepFrames(120);
        return testing_support::HeapAllocations() - before;
    };
    const uint64_t with = cost();
    lobby->enabled = false;
    StepFrames(2);
    const uint64_t without = cost();
    lobby->enabled = true;
    StepFrames(2);
    EXPECT_EQ(with, 0u) << "pads idle, refill clock shown, tiles framed";
    EXPECT_EQ(without, 0u) << "the lobby switched off";
    for (int i = 0; i < 120; ++i) {
        clock.Advance(engine::TimeSpan::FromSeconds(1.0 / 60.0));
        StepFrames(1);
    }
    EXPECT_EQ(Shown(std::string(kRoot) + "/Battery/Limited/Clock"), "00:57");
    SetBatteries(8, 8);
    StepFrames(2);
    EXPECT_EQ(Shown(std::string(kRoot) + "/Battery/Limited/Clock"), "") << "full: no clock";
}

} // namespace
} // namespace lobby_tests

namespace lobby_tests {
namespace {

// What the menu's loader does with the team players on its way into the lobby and back.
TEST_F(LocalLobbyTest, TheLoaderKeepsPadPlayersForAFreshLobbyAndBlocksEveryPlayerInTheMenu) {
    Start();
    struct Case {
        const char* name;
        ControllerMode mode;
        bool continueGame;
        bool playersKept;
    };
    const Case cases[] = {{"fresh, pads", ControllerMode::Gamepad, false, true},
                          {"fresh, keyboard", ControllerMode::Keyboard, false, false},
                          {"return, pads", ControllerMode::Gamepad, true, false},
                          {"return, keyboard", ControllerMode::Keyboard, true, true}};
    auto singleInput = [] {
        const engine::PlayerInput* single = quillory::Controller::Instance()->singlePlayerinput.Get();
        return single && single->enabled;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quillory::LocalMultiplayerSettings* carrier = quillory::LocalMultiplayerSettings::Instance();
        carrier->controllerMode = c.mode;
        std::vector<LocalPlayer*> made;
        for (int i = 0; i < 2; ++i) {
            made.push_back(engine::Object::Instantiate("LocalPlayer")->GetComponent<LocalPlayer>());
            made.back()->PlayerInput()->SwitchCurrentActionMap("Blocked");
            made.back()->PlayerInput()->enabled = false;
        }
        carrier->localPlayers = {made[0], made[1]};
        quillory::UiLoader::Instance()->LoadMpLocalLobby(c.continueGame);
        EXPECT_FALSE(singleInput());
        EXPECT_EQ(carrier->ReturningFromAfterscreen, c.continueGame);
        for (LocalPlayer* p : made) {
            EXPECT_EQ(!p->PlayerInput()->isLeaving(), c.playersKept);
            if (c.playersKept && c.mode == ControllerMode::Gamepad) {
                EXPECT_TRUE(p->PlayerInput()->enabled);
                EXPECT_EQ(Map(p), "TeamSelector");
            }
        }
        ASSERT_TRUE(StepUntil([] { return LocalLobbyController::IsCreated(); }, 60));
        StepFrames(3);
        for (LocalPlayer* p : engine::Object::FindObjectsOfType<LocalPlayer>()) {
            engine::Object::Destroy(p->gameObject);
        }
        LocalLobbyController::Instance()->OnQuitLobby();
        ASSERT_TRUE(StepUntil([] { return !LocalLobbyController::IsCreated(); }, 60));
        StepFrames(3);
    }

    // The menu blocks every player, keeping its input on only for the results screen.
    for (quillory::Screens screen : {quillory::Screens::MainMenu, quillory::Screens::MpAfter}) {
        SCOPED_TRACE(quillory::ScreenName(screen));
        LocalPlayer* player = engine::Object::Instantiate("LocalPlayer")->GetComponent<LocalPlayer>();
        player->PlayerInput()->SwitchCurrentActionMap("Steering");
        quillory::Controller::Instance()->SetPlayerInputActive(false);
        quillory::UiLoader::Instance()->loadUiScreen = screen;
        quillory::UiLoader::Instance()->MenuLoaded();
        EXPECT_EQ(Map(player), "Blocked");
        EXPECT_EQ(player->PlayerInput()->enabled, screen == quillory::Screens::MpAfter);
        EXPECT_EQ(singleInput(), screen != quillory::Screens::MpAfter);
        engine::Object::Destroy(player->gameObject);
        StepFrames(2);
    }
}

} // namespace
} // namespace lobby_tests

namespace lobby_tests {
namespace {

// A shared-keyboard lobby is steered by the menu's pad as well: its focus walks from the play
// button to the tiles and on to a card's arrow (not to the card, which does nothing when pressed),
// and South there steps that card's player's car.
TEST_F(LocalLobbyTest, TheMenusPadReachesTheCardsArrowsInAKeyboardLobby) {
    Start();
    quillory::BuildPreferences::Instance()->gamePad = true;
    for (auto& car : hub->carPreferences->carSettings) {
        car.state = quillory::CarState::bought;
    }
    engine::InputScript plug;
    plug.PadConnect(0, 0);
    input->Play(plug);
    StepFrames(5);
    KeyboardLobby(4);
    auto selected = [] {
        const engine::ui::EventSystem* events = engine::ui::EventSystem::current();
        return events ? events->currentSelectedGameObject() : nullptr;
    };
    ASSERT_EQ(selected(), lobby->playButton.Get());
    quillory::UiCarSelector* card = nullptr;
    for (int press = 0; press < 4 && !card; ++press) {
        Press(0, GamepadButton::DpadUp);
        StepFrames(40);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NE(selected(), Card(i)->gameObject) << "a card is no stop of its own";
            if (selected() == Card(i)->buttonRight->gameObject) {
                card = Card(i);
            }
        }
    }
    ASSERT_NE(card, nullptr) << "no card's arrow reached from the play button";
    LocalPlayer* owner = card->localPlayer->GetComponent<LocalPlayer>();
    const int before = card->CurrentCarIndex();
    Press(0, GamepadButton::South);
    EXPECT_NE(card->CurrentCarIndex(), before);
    EXPECT_EQ(owner->SelectedCarIndex(), card->CurrentCarIndex());
}

} // namespace
} // namespace lobby_tests

namespace lobby_tests {
namespace {

// The refill popup holds the pads' focus: South and East work its buttons and reach no player's
// choice beneath, so buying a battery there neither confirms nor cancels anything by the way.
TEST_F(LocalLobbyTest, WhileTheRefillPopupIsUpPadsWorkThePopupAndNotTheirChoices) {
    Start();
    quillory::BuildPreferences::Instance()->gamePad = true;
    SetBatteries(0, 8);
    hub->data.coins = 2000;
    OneAgainstOne();
    ConfirmAll(0);
    ConfirmAll(1);
    ASSERT_NE(WaitForPopup("EnergyRefillPopup"), nullptr);
    const std::array<bool, 4> confirmed = lobby->powerUpsChecked;
    Press(0, GamepadButton::East);
    Press(1, GamepadButton::DpadLeft);
    EXPECT_EQ(lobby->powerUpsChecked, confirmed) << "no cancel under the popup";
    ASSERT_TRUE(StepUntil(
        [&] {
            Press(0, GamepadButton::South);
            return popups->GetActualPopup() == nullptr;
        },
        5));
    EXPECT_EQ(hub->data.battery, 1) << "the focused Buy bought one";
    EXPECT_FALSE(lobby->allReady) << "the press went to the popup only";
    EXPECT_EQ(lobby->powerUpsChecked, confirmed);
    // Back in the lobby the players try again.
    Press(1, GamepadButton::East);
    Press(1, GamepadButton::South);
    EXPECT_TRUE(lobby->allReady);
    EXPECT_EQ(hub->data.battery, 0);
}

} // namespace
} // namespace lobby_tests
