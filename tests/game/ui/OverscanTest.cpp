// Television calibration as a player does it: a pad held one way grows or shrinks the safe area a
// step a frame within its range, the camera and the canvases follow, and A keeps or B discards the
// change before the start-up goes on, once.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/settings/GameSettings.h"
#include "game/ui/OverscanCamera.h"
#include "game/ui/OverscanCanvas.h"
#include "game/ui/OverscanController.h"
#include "game/ui/OverscanManager.h"
#include "tests/game/ui/UiFrameFixture.h"

#include <cmath>
#include <memory>

namespace quillory {
namespace {

using engine::GamepadButton;

// Counts how often a scene holding it arrives.
class ArrivalCounter : public engine::Component {
public:
    static inline int arrivals = 0;
    void Awake() override { ++arrivals; }
};
ENGINE_COMPONENT(ArrivalCounter);

class OverscanTest : public ui_frame_testing::UiFrameFixture {
protected:
    // The calibration scene over the managers of the run, on a television profile (or not).
    void LoadCalibration(bool television) {
        Load(Scene(true, R"({"name": "Loader", "components": [{"type": "UiLoader"}]},
  {"name": "OverscanManager", "components": [{"type": "OverscanManager"}]},
  {"name": "GameSettings", "tag": "GameSettings", "components": [{"type": "GameSettings"}]},
  {"name": "OverscanCamera", "components": [{"type": "Camera"}, {"type": "OverscanCamera", "camera": "OverscanCamera"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
    {"type": "CanvasScaler", "referenceResolution": [1440, 960]},
    {"type": "OverscanCanvas", "canvasScaler": "Canvas"}]},
  {"name": "OverscanController", "components": [{"type": "OverscanController",
    "overscanCamera": "OverscanCamera", "overscanCanvas": "Canvas"}]})",
                   television, television));
        manager = OverscanManager::Instance();
        hub = GameSettings::Instance();
        calibration = engine::Object::FindObjectOfType<OverscanController>();
        camera = Named("OverscanCamera")->GetComponent<engine::Camera>();
        scaler = Named("Canvas")->GetComponent<engine::ui::CanvasScaler>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(hub, nullptr);
        ASSERT_NE(calibration, nullptr);
        StepFrames(1);
        ConnectPad();
    }
    // Holds a d-pad direction for the frames, then lets go.
    void Hold(GamepadButton button, int frames) {
        engine::InputScript s;
        s.PadButtonDown(0, 0, button).PadButtonUp(frames, 0, button);
        Play(s, frames + 1);
    }
    void HoldStick(engine::GamepadAxis axis, float value, int frames) {
        engine::InputScript s;
        s.PadAxis(0, 0, axis, value).PadAxis(frames, 0, axis, 0.0f);
        Play(s, frames + 1);
    }

    OverscanManager* manager = nullptr;
    GameSettings* hub = nullptr;
    OverscanController* calibration = nullptr;
    engine::Camera* camera = nullptr;
    engine::ui::CanvasScaler* scaler = nullptr;
};

// The screen's shape is read from the calibration camera's own viewport, so it changes as the
// area does: a 16:9 area made narrow enough counts as narrow, one made short enough as very wide.
TEST_F(OverscanTest, EachDirectionStepsAFrameByTheShapeOfTheAreaAndStopsAtItsRange) {
    LoadCalibration(true);
    // The headless screen is 1280 x 720 (r = 1.78).
    EXPECT_EQ(manager->currentCameraWidth(), 1280);
    struct Step {
        const char* what;
        GamepadButton button;
        int frames;
        float width, height;
    } steps[] = {
        {"wider at the widest does nothing", GamepadButton::DpadRight, 3, 1.0f, 1.0f},
        {"narrower on 16:9 moves the width only", GamepadButton::DpadLeft, 4, 0.8f, 1.0f},
        {"taller at the tallest does nothing", GamepadButton::DpadUp, 2, 0.8f, 1.0f},
        {"shorter moves the height only", GamepadButton::DpadDown, 2, 0.8f, 0.9f},
        // Past r 1.8 shorter shrinks both, until the height's range ends it.
        {"held shorter stops inside the range", GamepadButton::DpadDown, 30, 0.45f, 0.4f},
    };
    for (const Step& step : steps) {
        Hold(step.button, step.frames);
        EXPECT_NEAR(manager->percentWidth, step.width, 1e-4f) << step.what;
        EXPECT_NEAR(manager->percentHeight, step.height, 1e-4f) << step.what;
    }
    // A stick pulled down makes the area taller, as the d-pad's up does.
    HoldStick(engine::GamepadAxis::LeftStickY, -0.8f, 1);
    EXPECT_NEAR(manager->percentHeight, 0.45f, 1e-4f);
    EXPECT_NEAR(manager->percentWidth, 0.45f, 1e-4f);
}

TEST_F(OverscanTest, TheCameraAndTheCanvasFollowTheSafeArea) {
    LoadCalibration(true);
    Hold(GamepadButton::DpadLeft, 4);
    Hold(GamepadButton::DpadDown, 4);
    EXPECT_NEAR(camera->rect.x, 0.1f, 1e-4f);
    EXPECT_NEAR(camera->rect.y, 0.1f, 1e-4f);
    EXPECT_NEAR(camera->rect.width, 0.8f, 1e-4f);
    EXPECT_NEAR(camera->rect.height, 0.8f, 1e-4f);
    EXPECT_NEAR(scaler->referenceResolution.x, 1800.0f, 0.1f);
    EXPECT_NEAR(scaler->referenceResolution.y, 1200.0f, 0.1f);
}

TEST_F(OverscanTest, VeryWideAndNarrowScreensMoveBothFractionsTogether) {
    struct Case {
        int width, height;
        GamepadButton button;
        float wantWidth, wantHeight;
    } cases[] = {
        {2000, 1000, GamepadButton::DpadDown, 0.9f, 0.9f},  // r 2.0: shorter shrinks both
        {2000, 1000, GamepadButton::DpadLeft, 0.95f, 1.0f}, // narrower shrinks the width only
        {1000, 1000, GamepadButton::DpadLeft, 0.9f, 0.9f},  // r 1.0: narrower shrinks both
        {1000, 1000, GamepadButton::DpadDown, 1.0f, 0.9f},  // shorter, the height only
    };
    for (const Case& c : cases) {
        LoadCalibration(true);
        // The first registered camera's pixels give the screen's shape.
        camera->targetTexture = std::make_shared<engine::RenderTexture>(c.width, c.height, 0);
        Hold(c.button, c.button == GamepadButton::DpadLeft && c.width == 2000 ? 1 : 2);
        EXPECT_NEAR(manager->percentWidth, c.wantWidth, 1e-4f) << c.width << " x " << c.height;
        EXPECT_NEAR(manager->percentHeight, c.wantHeight, 1e-4f) << c.width << " x " << c.height;
    }
}

TEST_F(OverscanTest, ApplyKeepsTheChangeAndAAndBTogetherContinueTheStartUpOnce) {
    LoadCalibration(true);
    hub->data.overscanPercentWidth = 0.9f;
    hub->data.overscanPercentHeight = 0.95f;
    manager->Load();
    Hold(GamepadButton::DpadLeft, 2);
    EXPECT_NEAR(manager->percentWidth, 0.8f, 1e-4f);

    // The menu the start-up goes on to counts its arrivals.
    WriteScene("Menu", R"({"objects": [{"name": "Menu", "components": [{"type": "ArrivalCounter"}]}]})");
    ArrivalCounter::arrivals = 0;
    engine::InputScript both;
    both.PadButtonDown(0, 0, GamepadButton::South).PadButtonDown(0, 0, GamepadButton::East);
    Play(both, 1);
    EXPECT_TRUE(calibration->Finished());
    EXPECT_TRUE(hub->data.overscanShowed);
    EXPECT_NEAR(hub->data.overscanPercentWidth, 0.8f, 1e-4f) << "A came first and kept the change";
    EXPECT_NEAR(manager->percentWidth, 0.8f, 1e-4f);
    // The menu replaces the calibration scene.
    StepFrames(3);
    EXPECT_EQ(ArrivalCounter::arrivals, 1) << "the menu is loaded once";
}

TEST_F(OverscanTest, TheHubsRecordLoadHandsTheStoredAreaToAnEnabledManager) {
    LoadCalibration(true);
    hub->data.overscanPercentWidth = 0.7f;
    hub->SaveAll();
    hub->LoadAll();
    EXPECT_NEAR(manager->percentWidth, 0.7f, 1e-4f);

    manager->enabled = false;
    hub->data.overscanPercentWidth = 0.5f;
    hub->SaveAll();
    hub->LoadAll();
    EXPECT_NEAR(manager->percentWidth, 0.7f, 1e-4f) << "a disabled manager no longer listens";
}

TEST_F(OverscanTest, CloseRestoresTheSavedArea) {
    LoadCalibration(true);
    hub->data.overscanPercentWidth = 0.9f;
    manager->Load();
    Hold(GamepadButton::DpadLeft, 2);
    EXPECT_NEAR(camera->rect.width, 0.8f, 1e-4f);
    calibration->ExecuteButtonClose();
    EXPECT_NEAR(manager->percentWidth, 0.9f, 1e-4f);
    EXPECT_NEAR(hub->data.overscanPercentWidth, 0.9f, 1e-4f);
    EXPECT_NEAR(camera->rect.width, 0.9f, 1e-4f);
    EXPECT_TRUE(hub->data.overscanShowed);
    // The button after it does nothing more.
    calibration->ExecuteButtonApply();
    EXPECT_NEAR(hub->data.overscanPercentWidth, 0.9f, 1e-4f);
}

TEST_F(OverscanTest, APhoneBuildChangesNothing) {
    LoadCalibration(false);
    EXPECT_FALSE(manager->isEnabled());
    Hold(GamepadButton::DpadLeft, 4);
    EXPECT_FLOAT_EQ(camera->rect.width, 1.0f);
    EXPECT_FLOAT_EQ(scaler->referenceResolution.x, 1440.0f);
    // A damaged record's fractions never hide the picture.
    hub->data.overscanPercentWidth = std::nanf("");
    hub->data.overscanPercentHeight = 0.1f;
    manager->Load();
    EXPECT_FLOAT_EQ(manager->percentWidth, 1.0f);
    EXPECT_FLOAT_EQ(manager->percentHeight, 0.4f);
}

// The shipped calibration scene over the managers: it loads cleanly, and its camera canvas shrinks
// into the camera's viewport as the player narrows the area.
TEST_F(OverscanTest, TheShippedSceneFitsItsScreenToTheArea) {
    Load(Scene(true, R"({"name": "Loader", "components": [{"type": "UiLoader"}]},
  {"name": "OverscanManager", "components": [{"type": "OverscanManager"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]})",
               true, true));
    // Without the settings hub, whose start would go on to the shipped first level.
    engine::Paths::SetAssetsDir(QUILLORY_ASSETS_DIR);
    engine::LogCapture log;
    auto loaded = engine::SceneManager::LoadScene("Overscan", engine::LoadSceneMode::Additive);
    ASSERT_TRUE(loaded) << loaded.error();
    StepFrames(2);
    for (const auto& line : log.Lines()) {
        EXPECT_NE(line.level, engine::Log::Level::Error) << line.text;
    }
    ConnectPad();
    auto* apply = Named("OverscanCanvas/Apply")->GetComponent<engine::ui::RectTransform>();
    const engine::Rect before = apply->LaidOutFrame().World();
    Hold(GamepadButton::DpadLeft, 4);
    Hold(GamepadButton::DpadDown, 4);
    StepFrames(1);
    auto* cam = Named("OverscanCamera")->GetComponent<engine::Camera>();
    EXPECT_NEAR(cam->rect.width, 0.8f, 1e-4f);
    // The screen is 800 x 600: the area is 640 x 480 from (80, 60), and the button shrank with it.
    const engine::Rect after = apply->LaidOutFrame().World();
    EXPECT_NEAR(after.width, before.width * 0.8f, 1.0f);
    EXPECT_GT(after.x, 80.0f);
    EXPECT_GT(after.y, 60.0f);
    EXPECT_EQ(Named("OverscanCanvas/Panel/Title")->GetComponent<engine::ui::Text>()->DisplayedText(),
              "FIT THE PICTURE");
}

} // namespace
} // namespace quillory
