// The build profile: the presets of the device kinds, how the game is told which kind it runs
// as, and the every-frame switch between touch and gamepad input.
#include "game/settings/BuildPreferences.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/IGameGui.h"
#include "game/menu/UiManagerMenu.h"
#include "game/ui/UiLoader.h"
#include "tests/support/EngineFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quillory {
namespace {

// Sets or clears an environment variable for a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            // Copies the text, because the pointer from getenv may no longer be valid once the
            // environment changes.
            previous = old;
        }
        // A null value removes the variable, which is not the same as setting it to an empty text.
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty optional means the variable did not exist before, so it is removed again rather
    // than left behind as an empty text.
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A copy would put the old value back a second time, possibly over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Keeps only the pointer, so the name must outlive the object. The uses here pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

// A HUD that counts how often it re-applied the input mode.
class InputCountingGui : public IGameGui {
public:
    int inputUpdates = 0;
    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override {}
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float) override {}
    // Returns a reference, so the text has to be a member that lives as long as the HUD does.
    const std::string& GetStringValue(int) override { return text; }
    void UpdateWallet() override {}
    void UpdateInputs() override { ++inputUpdates; }

private:
    std::string text;
};

// Builds a start-up scene with just a profile object, and clears the process-wide choices that one
// test could leave to the next.
class BuildPreferencesTest : public testing_support::EngineFixture {
protected:
    BuildPreferencesTest() { engine::Log::SetQuiet(true); }
    ~BuildPreferencesTest() override {
        // The override is static and outlives the profile object. An empty name removes it, so the
        // next test starts without one.
        BuildPreferences::SetProfileOverride("");
        // The HUD registered by a test is a local of the test body and is gone by now, so its
        // pointer must not stay registered.
        GuiManager::SetGui(nullptr);
        engine::Log::SetQuiet(false);
    }

    // The profile object as authored: a desktop's switches unless told otherwise.
    BuildPreferences* Create(const std::string& fields = "") {
        // Extra fields follow the default ones and may repeat a name, in which case the later
        // value counts. This is how a test turns "Autodetect" into "AndroidMobile" without
        // rewriting the whole object.
        const std::string component =
            R"({"type": "BuildPreferences", "platformSettingsType": "Autodetect", "gamePad": true, "overScan": false,
                "showInterstitial": true, "showRateUpPopUp": false, "showSharePhoto": true, "showOptionMail": true,
                "everyplay": false, "fps60": true)" +
            (fields.empty() ? std::string() : ", " + fields) + "}";
        EXPECT_TRUE(LoadSceneJson("Startup", R"({"objects": [{"name": "Profile", "components": [)" +
                                                 component + "]}]}"));
        // A further call loads the scene again, so a test has to use the newly returned pointer
        // and not the one from before.
        return BuildPreferences::Instance();
    }

    static PlatformSettings Desktop() {
        // The values go by position, in the order listed above the preset table below. Three of
        // them, the automatic switch, the raycaster and googleTV, are not in the JSON and show the
        // component's own defaults: true, true and false.
        return PlatformSettings{true, true, true, false, false, true, true, false, true, true, false};
    }

    // Hides a profile set in the shell that runs the tests, which would otherwise choose the kind
    // for every test here. The old value returns when the fixture is destroyed.
    ScopedEnv noProfile{"QUILLORY_PROFILE", nullptr};
};

// A kind under the name the override accepts, with the complete set of switches it must lead to.
struct PresetCase {
    const char* name;
    PlatformSettingsType type;
    PlatformSettings switches;
};

TEST_F(BuildPreferencesTest, EachKindRunsWithItsPreset) {
    // pad, auto, ray, over, gTV, inter, fps60, rate, photo, mail, every
    const std::vector<PresetCase> cases = {
        {"IOS",
         PlatformSettingsType::IOS,
         {true, true, true, false, false, true, false, true, true, true, false}},
        {"AndroidMobile",
         PlatformSettingsType::AndroidMobile,
         {true, true, true, false, false, true, false, true, true, true, true}},
        {"AndroidConsole",
         PlatformSettingsType::AndroidConsole,
         {true, true, true, true, false, false, true, false, false, false, false}},
        {"AndroidNvidiaShield",
         PlatformSettingsType::AndroidNvidiaShield,
         {true, true, true, false, false, false, true, true, true, true, true}},
        {"Editor",
         PlatformSettingsType::Editor,
         {true, true, true, false, false, true, false, true, true, true, true}},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        BuildPreferences::SetProfileOverride(c.name);
        // Both extra fields contradict every preset in the table, so a switch that the preset
        // failed to overwrite would show up in the comparison.
        BuildPreferences* profile = Create(R"("googleTV": true, "autoswitchGamePad": false)");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->platformSettingsType, c.type);
        EXPECT_EQ(profile->CurrentSwitches(), c.switches);
        // Checks the static table on its own as well, so a failure shows whether the table or its
        // application to the profile is at fault.
        EXPECT_EQ(PlatformSettings::Preset(c.type), c.switches);
        // The copy kept for the authoring tool starts cleared.
        EXPECT_EQ(profile->mPlatformSettings, PlatformSettings{});
    }
}

TEST_F(BuildPreferencesTest, WithoutAnOverrideADesktopKeepsItsSwitches) {
    BuildPreferences* profile = Create();
    EXPECT_EQ(profile->platformSettingsType, PlatformSettingsType::Autodetect);
    EXPECT_EQ(profile->CurrentSwitches(), Desktop());

    // An authored kind is not detected over.
    profile = Create(R"("platformSettingsType": "AndroidMobile", "everyplay": false, "overScan": true)");
    EXPECT_EQ(profile->platformSettingsType, PlatformSettingsType::AndroidMobile);
    // Overscan on and everyplay off are both the opposite of the AndroidMobile preset. Keeping
    // them shows that an authored kind leaves the authored switches alone and does not apply its
    // preset.
    EXPECT_TRUE(profile->overScan);
    EXPECT_FALSE(profile->everyplay);
}

// Where the name comes from, the kind that must result and whether a warning is due. An empty text
// means that the source gives no name.
struct OverrideCase {
    const char* name;
    const char* commandLine;
    const char* environment;
    PlatformSettingsType expected;
    bool warned;
};

// The command line is asked first, then the environment, then the authored kind. An unknown name
// is logged and skipped, and the next source still counts. Case matters: "androidconsole" names no
// profile.
TEST_F(BuildPreferencesTest, TheCommandLineOrTheEnvironmentPicksTheKind) {
    const std::vector<OverrideCase> cases = {
        {"the environment alone", "", "AndroidConsole", PlatformSettingsType::AndroidConsole, false},
        {"the command line over the environment", "IOS", "AndroidConsole", PlatformSettingsType::IOS, false},
        {"an unknown command-line name leaves the environment", "Toaster", "AndroidNvidiaShield",
         PlatformSettingsType::AndroidNvidiaShield, true},
        {"an unknown name is ignored", "", "androidconsole", PlatformSettingsType::Autodetect, true},
        {"over an authored kind", "AndroidConsole", "", PlatformSettingsType::AndroidConsole, false},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env("QUILLORY_PROFILE", *c.environment ? c.environment : nullptr);
        BuildPreferences::SetProfileOverride(c.commandLine);
        // The capture has to start before the profile is created, since the warning is logged
        // while the kind is being picked.
        engine::LogCapture log;
        // Only the last case needs an authored kind and it is recognised by its name, so renaming
        // that case means changing this comparison too.
        BuildPreferences* profile =
            Create(std::string(c.name) == "over an authored kind" ? R"("platformSettingsType": "IOS")" : "");
        EXPECT_EQ(profile->platformSettingsType, c.expected);
        EXPECT_EQ(log.Contains("names no profile"), c.warned);
        // Autodetect as the result means that no name was accepted, so the authored desktop
        // switches must remain instead of a preset.
        if (c.expected == PlatformSettingsType::Autodetect) {
            EXPECT_EQ(profile->CurrentSwitches(), Desktop());
        } else {
            EXPECT_EQ(profile->CurrentSwitches(), PlatformSettings::Preset(c.expected));
        }
    }
}

TEST_F(BuildPreferencesTest, AnAndroidTelevisionGetsTheTelevisionSwitches) {
    BuildPreferences::SetProfileOverride("AndroidConsole");
    BuildPreferences* profile = Create();
    // Create authors overscan off and ads, photo sharing and mail on, so these four values can
    // only come from the preset. The rating prompt is off in both.
    EXPECT_TRUE(profile->overScan);
    EXPECT_FALSE(profile->showInterstitial);
    EXPECT_FALSE(profile->showRateUpPopUp);
    EXPECT_FALSE(profile->showSharePhoto);
    EXPECT_FALSE(profile->showOptionMail);
}

TEST_F(BuildPreferencesTest, TouchAndGamepadSwitchAsThePlayerChanges) {
    BuildPreferences* profile = Create();
    // The menu hub wants the start-up managers around.
    engine::GameObject::Create("GameSettings")->tag = "GameSettings";
    // The loader's sceneLoaded decides who hears of a mode change: the menu hub in Menu, the HUD
    // in Game and nobody elsewhere.
    UiLoader* loader = engine::GameObject::Create("Loader")->AddComponent<UiLoader>();
    // The hub's canvas group is its pointer raycaster: on only in touch mode, once the hub is told.
    engine::GameObject* menuObject = engine::GameObject::Create("Menu");
    engine::ui::CanvasGroup* menuRaycaster = menuObject->AddComponent<engine::ui::CanvasGroup>();
    menuObject->AddComponent<UiManagerMenu>();
    InputCountingGui hud;
    GuiManager::SetGui(&hud);
    bool pad = false;
    bool touch = false;
    // The hooks capture the two flags by reference, so each step below changes what the profile
    // sees just by assigning them.
    profile->anyPadInput = [&] { return pad; };
    profile->anyTouchInput = [&] { return touch; };

    // One frame of input and the state expected after it. The hudUpdates value is a running total
    // over all steps, not the number for this step.
    struct Step {
        const char* name;
        SceneType scene;
        bool pad;
        bool touch;
        bool touchMode;
        bool menuRaycasts;
        int hudUpdates;
    };
    // The steps build on each other, so their order matters. The menu's raycaster keeps its last
    // value while another scene is loaded: the pad press in the round turns touch mode off but
    // leaves the raycaster on from the earlier tap. In the last step the mode changes as well, yet
    // the HUD total stays at 2.
    const std::vector<Step> steps = {
        {"nothing pressed", SceneType::Menu, false, false, true, true, 0},
        {"a pad button in touch mode: gamepad mode", SceneType::Menu, true, false, false, false, 0},
        {"more pad input in gamepad mode changes nothing", SceneType::Menu, true, false, false, false, 0},
        {"a tap: touch mode again", SceneType::Menu, false, true, true, true, 0},
        {"taps in touch mode change nothing", SceneType::Menu, false, true, true, true, 0},
        {"a pad in a round tells the HUD", SceneType::Game, true, false, false, true, 1},
        {"a tap in a round", SceneType::Game, false, true, true, true, 2},
        {"elsewhere nobody is told", SceneType::MpLobby, true, false, false, true, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Scene and flags are set before the frame runs, because the profile reads them during its
        // update.
        loader->sceneLoaded = step.scene;
        pad = step.pad;
        touch = step.touch;
        StepFrames(1);
        EXPECT_EQ(profile->graphicRaycaster, step.touchMode);
        EXPECT_EQ(menuRaycaster->blocksRaycasts, step.menuRaycasts);
        EXPECT_EQ(hud.inputUpdates, step.hudUpdates);
    }

    // With the switch off the mode never changes.
    profile->autoswitchGamePad = false;
    // The last step left gamepad mode on, so this tap in the menu would bring touch mode back if
    // the switch were still on.
    loader->sceneLoaded = SceneType::Menu;
    touch = true;
    pad = false;
    StepFrames(3);
    // This is the check that matters here: the menu's raycaster was already on, and a change to
    // touch mode would leave it on too.
    EXPECT_FALSE(profile->graphicRaycaster);
    EXPECT_TRUE(menuRaycaster->blocksRaycasts) << "the menu was not told of a change";
}

// The two input hooks stay unset, as when no input source is connected. The update has to manage
// without them and keep touch mode, in which the profile starts.
TEST_F(BuildPreferencesTest, WithoutInputHooksNothingSwitches) {
    BuildPreferences* profile = Create();
    StepFrames(3);
    EXPECT_TRUE(profile->graphicRaycaster);
}

TEST_F(BuildPreferencesTest, TheAuthoringToolAppliesPresetsAndTakesCustomSwitches) {
    BuildPreferences* profile = Create();
    // Choosing a preset writes it both to the live switches and to the tool's own copy.
    profile->SetPlatformSettings(PlatformSettingsType::AndroidConsole);
    EXPECT_EQ(profile->CurrentSwitches(), PlatformSettings::Preset(PlatformSettingsType::AndroidConsole));
    EXPECT_EQ(profile->mPlatformSettings, PlatformSettings::Preset(PlatformSettingsType::AndroidConsole));
    EXPECT_EQ(profile->mPlatformSettingsType, PlatformSettingsType::AndroidConsole);

    // Custom works the other way round. The live switches stay as they are and are copied to the
    // tool's side, so this everyplay, which the preset had turned off, must be on in both.
    profile->everyplay = true;
    profile->SetPlatformSettings(PlatformSettingsType::Custom);
    EXPECT_TRUE(profile->everyplay);
    EXPECT_TRUE(profile->mPlatformSettings.everyplay);
    EXPECT_EQ(profile->mPlatformSettingsType, PlatformSettingsType::Custom);
}

} // namespace
} // namespace quillory
