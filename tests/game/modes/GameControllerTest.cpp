/*
 * Plays single rounds in a small test level and checks what GameController does from the wait at
 * the spawn to the cleanup after the end. A test enters the level through the fixture, which
 * supplies the controller, the car and the hub, then plays input or calls the controller and steps
 * frames to let it act. UseRecorder puts a recording GUI in place, so it has to come before the
 * events whose counts are checked. State flags and recorder last beyond one level, so tests that
 * loop over rounds reset them between cases. The later tests take away a spawn, a camera or a
 * usable car and expect a log line and a round that still works.
 */
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameControllerManager.h"
#include "game/settings/BuildPreferences.h"
#include "tests/game/modes/LevelFixture.h"

#include <cmath>
#include <functional>

namespace round_tests {
namespace {

using quillory::GameStateManager;

class GameControllerTest : public LevelFixture {};

TEST_F(GameControllerTest, CarWaitsAtTheSpawnUntilTheFirstTapThenDrivesAndCountsMetres) {
    EnterLevel();
    ASSERT_NE(car, nullptr);
    // Compared as a prefix, so the object's name may carry something after the template's name.
    EXPECT_EQ(car->gameObject->name.rfind("Carb_Petite_01", 0), 0u);
    const engine::Vector3 at = car->transform->position();
    EXPECT_NEAR(at.x, kSpawnX, 1e-4);
    EXPECT_NEAR(at.z, kSpawnZ, 1e-4);
    EXPECT_NEAR(car->transform->eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(quillory::GameControllerManager::Current(), controller);

    // Half a second without input: the round must not begin by itself, and the car may settle by
    // no more than a centimetre.
    StepFrames(30);
    EXPECT_FALSE(GameStateManager::gameStarted);
    EXPECT_FALSE(car->isActive);
    EXPECT_NEAR(car->transform->position().x, kSpawnX, 0.01);

    StartRound();
    EXPECT_TRUE(car->isActive);
    EXPECT_EQ(car->targetAccelerate, 1);
    StepFrames(120);
    // Facing +x, the car drove along +x; two seconds near its limit make well over ten metres.
    const float travelled = car->transform->position().x - kSpawnX;
    EXPECT_GT(travelled, 10);
    EXPECT_NEAR(car->transform->position().z, kSpawnZ, 0.05);
    const int metres = controller->MetersTravelled;
    EXPECT_GT(metres, 10);
    // Metres count the capped speed of each frame; the force pushes the body a little past the
    // cap within each physics step, so the distance driven runs slightly ahead.
    EXPECT_LE(metres, travelled);
    // Together with the line above this allows a narrow band: for 30 metres driven the count must
    // lie between 24 and 30.
    EXPECT_GE(metres, 0.8f * travelled);
}

TEST_F(GameControllerTest, AnyTapKeyClickOrPadButtonInGamepadModeBeginsTheRound) {
    // Each case enters the level anew, plays one kind of input and looks only at whether the round
    // began. The two pad button cases use the same input and differ in gamePad alone, so the mode
    // is what decides between them.
    struct Case {
        const char* name;
        bool gamePad;
        engine::InputScript script;
        bool starts;
    };
    std::vector<Case> cases;
    cases.push_back({"a touch", false, engine::InputScript().TouchDown(0, 1, {640, 700}), true});
    cases.push_back({"a key", false, engine::InputScript().KeyDown(0, engine::KeyCode::Return), true});
    cases.push_back({"the left mouse button", false, engine::InputScript().MouseDown(0, 0, {10, 10}), true});
    cases.push_back({"the right mouse button", false, engine::InputScript().MouseDown(0, 1, {10, 10}), true});
    cases.push_back({"a pad button in gamepad mode", true,
                     engine::InputScript().PadConnect(0, 0).PadButtonDown(1, 0, engine::GamepadButton::South),
                     true});
    cases.push_back({"a pad button otherwise", false,
                     engine::InputScript().PadConnect(0, 0).PadButtonDown(1, 0, engine::GamepadButton::South),
                     false});
    cases.push_back({"a stick alone", true,
                     engine::InputScript().PadConnect(0, 0).PadAxis(1, 0, engine::GamepadAxis::LeftStickX, 1),
                     false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the simulation off a click arrives as a click only; otherwise the mouse cases could
        // pass by way of the touch path.
        input.State().simulateMouseAsTouch = false;
        EnterLevel();
        auto* profile = engine::GameObject::Create("Profile")->AddComponent<quillory::BuildPreferences>();
        // Automatic switching is off so that the gamePad value of the case stays in force when the
        // pad sends input.
        profile->autoswitchGamePad = false;
        profile->gamePad = c.gamePad;
        profile->googleTV = false;
        input.Play(c.script);
        StepFrames(4);
        EXPECT_EQ(GameStateManager::gameStarted, c.starts);
        GameStateManager::ResetStatesToDefault();
        // Releases everything that any of the cases may have pressed, whichever one ran. A key or
        // button still held would not count as newly pressed in a later case.
        input.Play(engine::InputScript()
                       .TouchUp(0, 1, {640, 700})
                       .KeyUp(0, engine::KeyCode::Return)
                       .MouseUp(0, 0, {10, 10})
                       .MouseUp(0, 1, {10, 10})
                       .PadRemove(0, 0));
        StepFrames(2);
        // Removed at once, so that the next case does not find two preference objects.
        engine::Object::DestroyImmediate(profile->gameObject);
    }
}

TEST_F(GameControllerTest, InputBeforeTheHudArrivesStartsNothing) {
    // The level is loaded by hand here and not through EnterLevel, so that the frames before
    // UseRecorder pass without a HUD.
    WriteLevel();
    StartHub();
    ASSERT_TRUE(LoadScene("Level_Test"));
    controller = quillory::GameController::Instance();
    ASSERT_NE(controller, nullptr);
    script.KeyDown(0, engine::KeyCode::Space);
    Tap(2);
    Play();
    StepFrames(10);
    EXPECT_FALSE(controller->ZoomBackIn());
    EXPECT_FALSE(GameStateManager::gameStarted);

    // From here the HUD is present and a fresh tap is needed: the key and the tap played earlier
    // have not been kept for later.
    UseRecorder();
    Tap();
    Play();
    StepFrames(3);
    EXPECT_TRUE(GameStateManager::gameStarted);
    EXPECT_EQ(gui.tapToRideHidden, 1);
    EXPECT_EQ(gui.started, 1);
}

TEST_F(GameControllerTest, PausedBeforeTheStartTheRoundStartsOnlyAfterResuming) {
    EnterLevel();
    controller->PauseGame();
    Tap();
    Play();
    StepFrames(10);
    // The tap itself is accepted during the pause; only the start is held back. That is why one
    // frame after resuming is enough, with no second tap.
    EXPECT_TRUE(controller->ZoomBackIn());
    EXPECT_FALSE(GameStateManager::gameStarted);
    controller->ResumeGame();
    StepFrames(1);
    EXPECT_TRUE(GameStateManager::gameStarted);
    EXPECT_TRUE(car->isActive);
}

// end is the sequence of calls that finishes the round, and fromPause is the value the after-round
// screen must then receive.
struct EndCase {
    const char* name;
    bool fromPause;
    std::function<void(quillory::GameController&)> end;
};

TEST_F(GameControllerTest, EveryWayOutEndsTheRoundOnceAndBooksItsDistanceOnce) {
    const std::vector<EndCase> cases = {
        {"full paint", false, [](quillory::GameController& c) { c.CheckGameOver(100); }},
        {"finish now", false, [](quillory::GameController& c) { c.SetGameOver(false); }},
        {"quit from pause", true,
         [](quillory::GameController& c) {
             c.PauseGame();
             c.ResumeGame();
             c.SetGameOver(true);
         }},
    };
    for (const EndCase& end : cases) {
        SCOPED_TRACE(end.name);
        EnterLevel();
        UseRecorder();
        StartRound();
        StepFrames(60);
        // Both numbers are read with no frame between them and the end, so the sum is exact: a
        // total of 500 and a round of 12 metres must give 512. The total grows from case to case,
        // which is why it is read anew each time.
        const int before = hub->data.totalMetersTraveled;
        const int metres = controller->MetersTravelled;
        ASSERT_GT(metres, 0);

        end.end(*controller);
        EXPECT_TRUE(GameStateManager::gamePaused);
        EXPECT_FALSE(GameStateManager::gameStarted);
        EXPECT_FALSE(car->isActive);
        // Asserted, since the next line reads the first entry.
        ASSERT_EQ(gui.afterscreens.size(), 1u);
        EXPECT_EQ(gui.afterscreens[0], end.fromPause);
        EXPECT_EQ(static_cast<int>(hub->data.totalMetersTraveled), before + metres);

        // Whatever arrives late changes nothing: a second end, paint, an advert's resume, a tap.
        controller->SetGameOver(false);
        controller->CheckGameOver(100);
        controller->ResumeGame();
        controller->PauseGame();
        Tap();
        Play();
        StepFrames(10);
        EXPECT_TRUE(GameStateManager::gamePaused);
        EXPECT_FALSE(GameStateManager::gameStarted);
        EXPECT_FALSE(car->isActive);
        EXPECT_EQ(gui.afterscreens.size(), 1u);
        // Still the one start from StartRound: the late tap did not begin another round.
        EXPECT_EQ(gui.started, 1);
        EXPECT_EQ(static_cast<int>(controller->MetersTravelled), metres);
        EXPECT_EQ(static_cast<int>(hub->data.totalMetersTraveled), before + metres);
        EXPECT_NEAR(car->Body()->velocity.magnitude(), 0, 1e-3);

        // The recorder is replaced because its lists would otherwise go on growing and the next
        // case would count two after-round screens. The flags are reset because this round leaves
        // the game paused.
        gui = RecordingGui();
        GameStateManager::ResetStatesToDefault();
    }
}

TEST_F(GameControllerTest, PaintEndsOnlyAFullCityOfARunningRound) {
    EnterLevel();
    UseRecorder();
    controller->CheckGameOver(100);
    EXPECT_TRUE(gui.afterscreens.empty()) << "paint before the start";
    StartRound();
    // Just short of full must not end the round, so the percentage may not be rounded up before it
    // is compared.
    controller->CheckGameOver(99.99f);
    EXPECT_TRUE(gui.afterscreens.empty());
    controller->CheckGameOver(100);
    EXPECT_EQ(gui.afterscreens.size(), 1u);
}

TEST_F(GameControllerTest, RunningDryOnTheFirstMapSlowsTheCarAndEndsTheRoundAfterThreeSeconds) {
    EnterLevel();
    UseRecorder();
    StartRound();
    StepFrames(30);
    // On the first map the flag is already set once the round runs, as if the offer had been made;
    // that is why no last save is offered below.
    ASSERT_TRUE(controller->alreadyShowedLastSave);
    int frames = 0;
    // Reports the empty tank again every frame until the end comes. The limit of 600 frames, ten
    // seconds, turns a round that never ends into a failed check and not an endless loop.
    while (gui.afterscreens.empty() && frames < 600) {
        controller->OutOfFuel(car);
        StepFrames(1);
        ++frames;
    }
    EXPECT_EQ(gui.lastSaveOffers, 0);
    EXPECT_TRUE(gui.outOfGas);
    EXPECT_TRUE(car->slowingDown);
    ASSERT_EQ(gui.afterscreens.size(), 1u);
    EXPECT_FALSE(gui.afterscreens[0]);
    EXPECT_EQ(gui.fuelWarningStops, 1);
    // At least the three seconds at 60 frames a second, and the car nearly stopped.
    EXPECT_GE(frames, 180);
    EXPECT_LT(car->currentAccelerate, 0.1f);
}

TEST_F(GameControllerTest, LaterMapsOfferTheLastSaveOnceUnlessTheFinishNowPromptShows) {
    for (bool finishNow : {false, true}) {
        SCOPED_TRACE(finishNow ? "finish-now prompt showing" : "plain");
        WriteLevel();
        // The hub is created in the first pass only and is kept for the second. The level index
        // has to be chosen before EnterLevel.
        if (!hub) {
            StartHub();
        }
        hub->levelPreferences->SetSelectedLevelIndex(1);
        EnterLevel();
        UseRecorder();
        gui.finishNowActive = finishNow;
        StartRound();
        // Called twice to show that the offer is not repeated: in the plain case the count stays
        // at 1. With the finish-now prompt showing, no offer is made and the flag stays unset.
        controller->OutOfFuel(car);
        controller->OutOfFuel(car);
        EXPECT_EQ(gui.lastSaveOffers, finishNow ? 0 : 1);
        EXPECT_EQ(controller->alreadyShowedLastSave, !finishNow);
        EXPECT_TRUE(gui.outOfGas) << "the slow stop began";
        gui = RecordingGui();
        GameStateManager::ResetStatesToDefault();
    }
}

TEST_F(GameControllerTest, PickUpsCountWithTheCoinBonusAndBlueprintsTruncated) {
    struct Case {
        int bonusPercent;
        int coin;
        int expected;
    };
    EnterLevel();
    // Coins are cut off, not rounded: 3 coins with 50 percent on top are 4.5 and count as 4. The
    // differences are compared because the controller's sum runs on through the cases, to 34 in
    // the end.
    for (const Case& c : std::vector<Case>{{0, 10, 10}, {100, 10, 20}, {50, 3, 4}}) {
        hub->data.bonusCoinsPercentage = c.bonusPercent;
        const int before = controller->CoinsCollected();
        controller->CollectCoin(c.coin);
        EXPECT_EQ(controller->CoinsCollected() - before, c.expected) << c.bonusPercent << "% of " << c.coin;
    }
    // Cut off as well: 1.9 and 1.0 give 2, where rounding 1.9 would have given 3.
    controller->CollectBlueprint(1.9f);
    controller->CollectBlueprint(1.0f);
    EXPECT_EQ(controller->BlueprintsCollected, 2);
    // Fuel counts the pick-ups and not the amount, so one call with 30 adds 1.
    controller->CollectFuel(30, 99);
    EXPECT_EQ(controller->FuelCollected, 1);
}

TEST_F(GameControllerTest, PauseHoldsTheCarAndItsMetresAndResumeRestoresItsSpeed) {
    EnterLevel();
    StartRound();
    StepFrames(60);
    const float speed = car->Body()->velocity.magnitude();
    // Makes sure the car is really moving, or holding it still would prove nothing.
    ASSERT_GT(speed, 5);
    controller->PauseGame();
    const int metres = controller->MetersTravelled;
    const engine::Vector3 at = car->transform->position();
    StepFrames(60);
    EXPECT_EQ(static_cast<int>(controller->MetersTravelled), metres);
    EXPECT_NEAR((car->transform->position() - at).magnitude(), 0, 0.05);
    controller->ResumeGame();
    // Checked before any frame is stepped, so the speed has been put back by ResumeGame itself and
    // not regained by driving.
    EXPECT_NEAR(car->Body()->velocity.magnitude(), speed, 0.01);
    StepFrames(30);
    EXPECT_GT(static_cast<int>(controller->MetersTravelled), metres);
}

TEST_F(GameControllerTest, WithoutASpawnTheCarStartsAtTheOriginAndSaysSo) {
    // Leaves out the tagged spawn object. The round must still get its car, and the log line has
    // to name both the scene and the missing tag.
    EnterLevel({.withSpawn = false});
    ASSERT_NE(car, nullptr);
    const engine::Vector3 at = car->transform->position();
    EXPECT_NEAR(at.x, 0, 1e-3);
    EXPECT_NEAR(at.z, 0, 1e-3);
    EXPECT_TRUE(Logged("scene \"Level_Test\" has no object tagged \"PlayerSpawn\""));
}

TEST_F(GameControllerTest, ALevelWithoutAMaskCameraSaysSoByNameAndStillRuns) {
    // The fixture's ordinary level has no mask camera, so nothing needs to be left out here.
    EnterLevel();
    EXPECT_TRUE(Logged("scene \"Level_Test\" has no MaskCamera"));
    StartRound();
    StepFrames(30);
    EXPECT_GT(car->Body()->velocity.magnitude(), 1);
}

TEST_F(GameControllerTest, AnUnknownCarTemplateFallsBackToTheStarterCar) {
    // The hub comes first because the choice is stored in it, and the choice comes before
    // EnterLevel because the round makes its car on entering. Here the template chosen by index 1
    // has no file; the next two tests write one that cannot be used.
    StartHub();
    hub->data.tutorial.state = quillory::TutorialState::Done;
    hub->carPreferences->SetSelectedCarIndex(1);
    EnterLevel();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gameObject->name.rfind("Carb_Petite_01", 0), 0u);
    EXPECT_TRUE(Logged("Carb_Ghost_02"));
    StartRound();
    StepFrames(30);
    EXPECT_GT(car->Body()->velocity.magnitude(), 1);
}

TEST_F(GameControllerTest, ABrokenChosenCarFallsBackToTheStarterCar) {
    // The file is valid JSON, but power holds a word where a number belongs, so the failure comes
    // from reading the component and not from a missing file.
    WriteTemplate("Carb_Ghost_02",
                  R"({"objects": [{"name": "Ghost", "components": [{"type": "Car", "power": "fast"}]}]})");
    StartHub();
    hub->data.tutorial.state = quillory::TutorialState::Done;
    hub->carPreferences->SetSelectedCarIndex(1);
    EnterLevel();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gameObject->name.rfind("Carb_Petite_01", 0), 0u);
    EXPECT_TRUE(Logged("Carb_Ghost_02"));
}

TEST_F(GameControllerTest, AChosenTemplateWithoutACarFallsBackToTheStarterCar) {
    // This template loads without trouble but holds no Car, so the lack shows only once its object
    // has been made.
    WriteTemplate("Carb_Ghost_02",
                  R"({"objects": [{"name": "Ghost", "components": [{"type": "Rigidbody"}]}]})");
    StartHub();
    hub->data.tutorial.state = quillory::TutorialState::Done;
    hub->carPreferences->SetSelectedCarIndex(1);
    EnterLevel();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gameObject->name.rfind("Carb_Petite_01", 0), 0u);
    EXPECT_TRUE(Logged("\"Carb_Ghost_02\" has no Car component"));
    // The object made from the unusable template must be gone again, or it would stand in the
    // level beside the starter car.
    EXPECT_EQ(engine::GameObject::Find("Ghost"), nullptr);
}

TEST_F(GameControllerTest, WithoutAnyCarThatLoadsTheRoundStillStartsAndEndsOnce) {
    // The JSON stops in the middle of the list, so the starter car, which is also the fallback,
    // cannot be read and the round is left with a null car.
    WriteTemplate("Carb_Petite_01", R"({"objects": [)");
    EnterLevel();
    EXPECT_EQ(car, nullptr);
    EXPECT_TRUE(Logged("the round has no car"));
    UseRecorder();
    StartRound();
    StepFrames(10);
    // These calls run with no car, and each must cope with that: running dry, the end and the
    // cleanup. Still only one after-round screen may come of them.
    controller->OutOfFuel(nullptr);
    controller->SetGameOver(false);
    controller->EndCleanup();
    EXPECT_EQ(gui.afterscreens.size(), 1u);
    EXPECT_EQ(static_cast<int>(controller->MetersTravelled), 0);
}

TEST_F(GameControllerTest, EndCleanupHidesTheCarAndTheLevel) {
    EnterLevel();
    UseRecorder();
    StartRound();
    controller->SetGameOver(false);
    // Called after the end, as the last step of a round. The car is switched off through its own
    // active flag, and the LEVEL_Test object can no longer be found by name.
    controller->EndCleanup();
    EXPECT_FALSE(car->gameObject->activeSelf());
    EXPECT_EQ(engine::GameObject::Find("LEVEL_Test"), nullptr);
}

} // namespace
} // namespace round_tests
