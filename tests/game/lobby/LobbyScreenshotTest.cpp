/*
 * Drives the local multiplayer lobby through its phases in several window shapes and checks the
 * layout of what is drawn. SetUp supplies the shipped scene, OpenLobby loads it through the menu
 * and stores the controller in the shared lobby pointer, and the tests then call that controller's
 * handlers directly instead of tapping buttons. After each change they step some frames, take a
 * shot and measure objects by their path under the canvas. Each test must open the lobby first,
 * and later checks in a test build on the choices made earlier in it.
 */
#include "engine/input/PlayerInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/LobbyPowerUpItem.h"
#include "game/menu/LocalLobbyController.h"
#include "game/menu/UiCarSelector.h"
#include "game/modes/LocalPlayer.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"
#include "tests/game/menu/MenuShotFixture.h"

#include <gtest/gtest.h>

namespace {

using quillory::LocalLobbyController;
using quillory::LocalPlayer;

constexpr const char* kRoot = "MPLocalLobbyCanvas";

// The shipped lobby in a window of each shape, in each of its phases: what the players would find
// unreadable, cut, overlapping or missing.
class LobbyScreenshotTest : public testing_support::MenuShotFixture {
protected:
    // Hands the text of the shipped scene to the fixture, so the layout measured is the one in the
    // assets folder and not a copy kept for tests.
    void SetUp() override {
        MenuShotFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here before any scene is written.
        if (IsSkipped()) {
            return;
        }
        std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/MPLocalLobby.json");
        std::stringstream lobbyScene;
        lobbyScene << in.rdbuf();
        WriteScene("MPLocalLobby", lobbyScene.str());
    }
    // A failed assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
    // otherwise they would go on with a null lobby.
    void OpenLobby() {
        ASSERT_NO_FATAL_FAILURE(StartMenu());
        quillory::UiLoader::Instance()->LoadMpLocalLobby(false);
        ASSERT_TRUE(StepUntil([] { return LocalLobbyController::IsCreated(); }, 120));
        lobby = LocalLobbyController::Instance();
        StepFrames(20);
    }
    // A pad player as the join manager would report it.
    LocalPlayer* Join() {
        engine::GameObject* object = engine::Object::Instantiate("LocalPlayer");
        EXPECT_NE(object, nullptr);
        lobby->OnPlayerJoined(*object->GetComponent<engine::PlayerInput>());
        return object->GetComponent<LocalPlayer>();
    }
    std::string At(const std::string& path) { return std::string(kRoot) + "/" + path; }
    // Paths are relative to the canvas. A missing object ends the check at once, as there is
    // nothing to measure, while an inactive or cut one is reported and the rest are still checked.
    void ExpectInside(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            engine::GameObject* go = engine::GameObject::Find(At(path));
            ASSERT_NE(go, nullptr) << path;
            EXPECT_TRUE(go->activeInHierarchy()) << path;
            EXPECT_TRUE(Inside(OnImage(go))) << path;
        }
    }
    // Compares each pair once, since j starts after i: three paths give the pairs 0-1, 0-2 and
    // 1-2, and no object is compared with itself.
    void ExpectApart(const std::vector<std::string>& paths) {
        for (size_t i = 0; i < paths.size(); ++i) {
            for (size_t j = i + 1; j < paths.size(); ++j) {
                EXPECT_FALSE(Overlap(OnImage(engine::GameObject::Find(At(paths[i]))),
                                     OnImage(engine::GameObject::Find(At(paths[j])))))
                    << paths[i] << " and " << paths[j];
            }
        }
    }
    LocalLobbyController* lobby = nullptr;
};

TEST_P(LobbyScreenshotTest, EveryPhaseFitsTheScreen) {
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    Shot("lobby-controls");
    ExpectInside(
        {"ChooseControls/Title", "ChooseControls/Keyboard", "ChooseControls/Gamepad", "ChooseControls/Hint"});
    ExpectNoTextCut(At("ChooseControls"));

    lobby->OnChooseKeyboardControls();
    StepFrames(5);
    Shot("lobby-count");
    ExpectInside({"ChooseMode/Two", "ChooseMode/Four"});
    ExpectNoTextCut(At("ChooseMode"));

    lobby->OnChooseFourPlayerMode();
    StepFrames(30);
    // This shot is kept because the frame colours below are read from its pixels.
    const engine::Image keyboardShot = Shot("lobby-keyboard4");
    // A tile's frame shows the colour of the player who chose it: P1 and P3 on the colour team's
    // preset tiles, P2 and P4 on the grey team's (a tinted picture that is not white shows others).
    const struct { int team, tile, position; } frames[] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 1}, {1, 1, 3}};
    for (const auto& f : frames) {
        SCOPED_TRACE("team " + std::to_string(f.team) + " tile " + std::to_string(f.tile));
        const auto& tiles = f.team == 0 ? lobby->colorTeamPowerUps : lobby->grayTeamPowerUps;
        // The rectangle is in image pixels, so it can address the shot directly. With xMin 200 and
        // width 100, the sample is taken at x 206, halfway up the frame.
        const engine::Rect r = OnImage(tiles[static_cast<size_t>(f.tile)]->selection->gameObject);
        // The middle of the frame's left stroke.
        const engine::Image::Rgba px = keyboardShot.GetPixel(static_cast<int>(r.xMin() + r.width * 0.06f),
                                                             static_cast<int>(r.yMin() + r.height * 0.5f));
        const engine::Color want = lobby->PlayerAt(f.position)->PlayerColor();
        // Colour channels run from 0 to 1 and pixels from 0 to 255. A channel of 0.5 becomes 127.5
        // and accepts 87.5 to 167.5, which leaves room for blending at the stroke.
        EXPECT_NEAR(px.r, want.r * 255.0f, 40.0f);
        EXPECT_NEAR(px.g, want.g * 255.0f, 40.0f);
        EXPECT_NEAR(px.b, want.b * 255.0f, 40.0f);
    }
    const std::vector<std::string> keyboard = {"Cards/Card1",   "Cards/Card2",  "Cards/Card3", "Cards/Card4",
                                               "ColorPowerUps", "GrayPowerUps", "Play",        "Battery",
                                               "TopBar/Back",   "Title",        "Players"};
    ExpectInside(keyboard);
    // The back button and the player count are left out here; they are checked only for lying
    // inside the screen.
    ExpectApart({"Cards/Card1", "Cards/Card2", "Cards/Card3", "Cards/Card4", "ColorPowerUps", "GrayPowerUps",
                 "Play", "Battery", "Title"});
    ExpectNoTextCut(kRoot);

    lobby->OnPlayClicked();
    StepFrames(60);
    Shot("lobby-countdown");
    ExpectInside({"Timer", "ColorPowerUps", "GrayPowerUps"});
    ExpectApart({"Timer", "ColorPowerUps", "GrayPowerUps"});
}

TEST_P(LobbyScreenshotTest, PadPlayersChoosingTeamsCarsAndPowerUpsFitTheScreen) {
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    // The choice comes before the first join, because pads that join earlier only wait as pending
    // players and get no selector.
    lobby->OnChooseGamepadControls();
    StepFrames(5);
    Join();
    StepFrames(5);
    Shot("lobby-pads-one");
    ExpectInside({"GamepadWarning", "Selectors/Selector1"});
    ExpectApart({"GamepadWarning", "Selectors/Selector1"});
    // A braced list is evaluated from left to right, so these joins come in the order of their
    // slots. Slot 0 belongs to the pad that joined above and is filled from the lobby on the next
    // line.
    LocalPlayer* players[4] = {nullptr, Join(), Join(), Join()};
    players[0] = lobby->PlayerAt(0);
    StepFrames(5);
    Shot("lobby-pads-teams");
    ExpectInside({"Selectors/Selector1", "Selectors/Selector2", "Selectors/Selector3", "Selectors/Selector4",
                  "Selectors/Prompt"});
    ExpectApart({"Selectors/Selector1", "Selectors/Selector2", "Selectors/Selector3", "Selectors/Selector4",
                 "Selectors/Prompt", "Title", "Battery"});
    lobby->OnPlayerSelectColorTeam(*players[0]);
    lobby->OnPlayerSelectGrayTeam(*players[1]);
    StepFrames(5);
    Shot("lobby-pads-cards");
    // Half-way state: the first two players already have cards while the last two still have
    // selectors, so both kinds share the screen.
    ExpectApart({"Selectors/Selector3", "Selectors/Selector4", "Cards/Card1", "Cards/Card3"});
    lobby->OnPlayerSelectColorTeam(*players[2]);
    lobby->OnPlayerSelectGrayTeam(*players[3]);
    // A team of two gets its power-up tiles only once both its cars are locked, so all four
    // confirm before the tiles are measured.
    for (LocalPlayer* p : players) {
        lobby->OnPlayerConfirmCar(*p);
    }
    // One confirmation only, so the shot holds a confirmed choice beside unconfirmed ones and the
    // start is not set off.
    lobby->OnPlayerConfirmPU(*players[0]);
    StepFrames(30);
    Shot("lobby-pads-powerups");
    ExpectInside(
        {"Cards/Card1", "Cards/Card2", "Cards/Card3", "Cards/Card4", "ColorPowerUps", "GrayPowerUps"});
    ExpectApart(
        {"Cards/Card1", "Cards/Card2", "Cards/Card3", "Cards/Card4", "ColorPowerUps", "GrayPowerUps"});
    ExpectNoTextCut(kRoot);
}

// Play without a battery: the refill popup stands over the lobby, whole and readable.
TEST_P(LobbyScreenshotTest, TheNoBatteryPopupFitsOverTheLobby) {
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    // The record is emptied after the lobby has opened, so UpdateBattery is called by hand before
    // play is tried.
    hub->data.battery = 0;
    hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
    lobby->UpdateBattery();
    lobby->OnChooseKeyboardControls();
    StepFrames(5);
    lobby->OnChooseTwoPlayerMode();
    StepFrames(5);
    lobby->OnPlayClicked();
    quillory::PopupManager* popups = quillory::PopupManager::Instance();
    ASSERT_NE(popups, nullptr);
    // Waits for the popup to reach full scale; measured while still growing, it would be smaller
    // and could pass although its final size does not fit. The current popup may be null in the
    // first frames, hence the check inside.
    ASSERT_TRUE(StepUntil(
        [popups] {
            const quillory::PopupTemplate* popup = popups->GetActualPopup();
            return popup && popup->IsLive() && popup->transform->localScale().x >= 0.999f;
        },
        240));
    StepFrames(10);
    Shot("lobby-nobattery");
    engine::GameObject* popup = popups->GetActualPopup()->gameObject;
    EXPECT_EQ(popup->name, "EnergyRefillPopup");
    for (engine::ui::Button* button : popup->GetComponentsInChildren<engine::ui::Button>()) {
        if (button->gameObject->activeInHierarchy()) {
            EXPECT_TRUE(Inside(OnImage(button->gameObject))) << button->gameObject->name;
        }
    }
    // Hidden and empty texts are skipped, as they show nothing that could be cut.
    for (engine::ui::Text* text : popup->GetComponentsInChildren<engine::ui::Text>()) {
        if (text->gameObject->activeInHierarchy() && !text->DisplayedText().empty()) {
            EXPECT_FALSE(text->LastLayout().truncated)
                << text->gameObject->name << ": " << text->DisplayedText();
        }
    }
}

// Runs every test above once for each window shape, with the shape's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Shapes, LobbyScreenshotTest, testing_support::MenuShapes(),
                         testing_support::ShapeName);

} // namespace
