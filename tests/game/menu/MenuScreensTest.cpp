// The main menu and the options as the player uses them: buttons that lead to their screens and
// outside pages, a developer control only the Editor profile obeys, switches that write the record
// whether the player or the screen's own arrival changes them, the battery saver's frame rate, the
// notifications it cancels, the feedback mail and the language panel's focus.
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/platform/LinkRecorder.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/text/Localization.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiScreenMainMenu.h"
#include "game/menu/UiScreenOptions.h"
#include "game/online/WebAccount.h"
#include "game/settings/BuildPreferences.h"
#include "game/utility/LinkSettings.h"
#include "tests/game/menu/MenuFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace menu_tests {
namespace {

using quillory::Screens;
using quillory::UiScreenOptions;

// MainMenu and Options are not in the fixture's list of probed slots, so they run here with their
// shipped content, while the stores and Lobby they lead to are probes.
class MenuScreensTest : public MenuFixture {
protected:
    // Reaches Options by a tap on the main menu's button and not by reopening the menu on it, so
    // the screen arrives through an ordinary switch with MainMenu left behind it.
    void EnterOptions(nlohmann::json loader = {}) {
        EnterMenu(Screens::MainMenu, std::move(loader));
        Tap("MenuCanvas/MainMenu/Options");
        ASSERT_TRUE(Settled(Screens::Options));
    }
    // Looks the switch up by path, and inactive slots are not found that way, so Options has to be
    // the shown screen when this is called.
    engine::ui::Toggle* Switch(const std::string& name) {
        return Find("MenuCanvas/Options/Switches/" + name)->GetComponent<engine::ui::Toggle>();
    }
    engine::GameObject* Selected() { return engine::ui::EventSystem::current()->currentSelectedGameObject(); }
    // Sets one field of the BuildPreferences component in the television loader's scene. It looks
    // at the components of top-level objects only, and a field that the scene does not have yet is
    // added. The change works only if the scene is handed over before the loader starts.
    static nlohmann::json LoaderWith(const char* field, bool value) {
        nlohmann::json scene = ShippedLoaderOnTelevision();
        for (auto& object : scene["objects"]) {
            for (auto& component : object["components"]) {
                if (component["type"] == "BuildPreferences") {
                    component[field] = value;
                }
            }
        }
        return scene;
    }
    // Collects the addresses that the buttons open, in order, so that a test can compare the
    // latest one or count them.
    engine::LinkRecorder links;
};

TEST_F(MenuScreensTest, TheMainMenuButtonsLeadToTheirScreensWithTheMainMenuToComeBackTo) {
    EnterMenu();
    for (const auto& [button, screen] : std::vector<std::pair<std::string, Screens>>{
             {"Play", Screens::Lobby}, {"Store", Screens::StoreCars}, {"Options", Screens::Options}}) {
        SCOPED_TRACE(button);
        Tap("MenuCanvas/MainMenu/" + button);
        ASSERT_TRUE(Settled(screen));
        // The top of the stack is what a back press goes to, so this is checked before the Escape
        // below uses it.
        EXPECT_EQ(Menu()->GetLastScreenFromStack(), Screens::MainMenu);
        // Lobby arrives with input off and would not take the back press; for the other two
        // screens the call changes nothing.
        Menu()->SetAllowInputs(true);
        Escape();
        // The next round taps a button of the main menu again, so the walk must be back there with
        // its clips played.
        ASSERT_TRUE(Settled(Screens::MainMenu));
    }
}

TEST_F(MenuScreensTest, TheOutsidePagesComeFromTheLinkSettings) {
    EnterMenu();
    // The expected addresses are read from the settings and not written out here, so changing an
    // address in links.json does not break the test.
    const quillory::LinkSettings settings = quillory::LinkSettings::Load().value();
    for (const auto& [button, address] :
         std::vector<std::pair<std::string, std::string>>{{"Community", settings.communityChatAddress},
                                                          {"Photos", settings.photoPageAddress},
                                                          {"Posts", settings.microblogPageAddress},
                                                          {"Newsletter", settings.newsletterAddress}}) {
        Tap("MenuCanvas/MainMenu/Links/" + button);
        // Guards the next line, since back() on an empty list is undefined.
        ASSERT_FALSE(links.Links().empty()) << button;
        EXPECT_EQ(links.Links().back(), address);
    }
    // Comparing just the latest address would miss a button that opens its page twice; four taps
    // must make exactly four links.
    EXPECT_EQ(links.Links().size(), 4u);
}

TEST(LinkSettingsMenu, EveryMenuAddressIsNeeded) {
    const std::string full =
        R"({"publisherHost": "p", "storeHost": "s", "storePackageId": "i", "tweetAddress": "t",
      "communityChatAddress": "c", "photoPageAddress": "f", "microblogPageAddress": "m",
      "newsletterAddress": "n", "pcStorePageAddress": "g", "supportMailAddress": "a@b"})";
    // The complete text has to parse first, or the failures below could come from something other
    // than the missing key.
    ASSERT_TRUE(quillory::LinkSettings::Parse(full, "links.json"));
    // Walks the six addresses that the menu uses. The two hosts, the package id and the tweet
    // address are in the text as well, but leaving them out is not tried here.
    for (const char* key : {"communityChatAddress", "photoPageAddress", "microblogPageAddress",
                            "newsletterAddress", "pcStorePageAddress", "supportMailAddress"}) {
        // Parsed anew in each round, so exactly one key is missing at a time.
        nlohmann::json broken = nlohmann::json::parse(full);
        broken.erase(key);
        const auto parsed = quillory::LinkSettings::Parse(broken.dump(), "links.json");
        ASSERT_FALSE(parsed) << key;
        // The error has to name the missing key, so that whoever edits the settings file can tell
        // which entry to add.
        EXPECT_NE(parsed.error().find(key), std::string::npos) << parsed.error();
    }
}

// The parameter picks the profile: true runs under Editor, false under AndroidMobile.
class WebPanelTest : public MenuScreensTest, public testing::WithParamInterface<bool> {
protected:
    WebPanelTest() {
        // Set in the constructor so that it is in place before the test body starts the loader.
        quillory::BuildPreferences::SetProfileOverride(GetParam() ? "Editor" : "AndroidMobile");
    }
    // The override is static and would otherwise carry over from this test into the ones that run
    // after it.
    ~WebPanelTest() override { quillory::BuildPreferences::SetProfileOverride(""); }
};

TEST_P(WebPanelTest, TheWebPanelButtonWorksOnlyUnderTheEditorProfile) {
    EnterMenu();
    auto* web = engine::Object::FindObjectOfType<quillory::WebAccount::WebAccount>();
    ASSERT_NE(web, nullptr);
    auto* main = Find("MenuCanvas/MainMenu")->GetComponent<quillory::UiScreenMainMenu>();
    const bool before = web->showGui;
    // Calls the button's handler directly, so the result rests on the profile check in the handler
    // and not on whether the button can be tapped.
    main->ExecuteButtonWebaccountDebug();
    // Under Editor the panel's flag flips; under the other profile it must keep the value it had,
    // whichever that was.
    EXPECT_EQ(web->showGui, GetParam() ? !before : before);
    main->ExecuteButtonWebaccountDebug();
    // Holds for both profiles: two flips cancel out, and a handler that does nothing leaves the
    // first value.
    EXPECT_EQ(web->showGui, before);
}

INSTANTIATE_TEST_SUITE_P(Profiles, WebPanelTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Player is the test name for the AndroidMobile run.
                             return info.param ? "Editor" : "Player";
                         });

TEST_F(MenuScreensTest, SwitchesWriteTheRecordAlsoWhenArrivalChangesThem) {
    EnterMenu();
    // The record is filled before Options opens, with sound unlike the other three, so a switch
    // that ignored its own field would show.
    hub->data.options.sound = false;
    hub->data.options.music = true;
    hub->data.options.zoomSize = true;
    hub->data.options.battery = true;
    // Starts from 60, so that the 30 read after the arrival must have been set by the battery
    // saver's handler, without a tap on the switch.
    engine::Application::targetFrameRate = 60;
    Tap("MenuCanvas/MainMenu/Options");
    ASSERT_TRUE(Settled(Screens::Options));
    EXPECT_FALSE(Switch("Sound")->isOn);
    EXPECT_TRUE(Switch("Music")->isOn);
    EXPECT_TRUE(Switch("Zoom")->isOn);
    // The saver's switch went on as the screen arrived, and its handler ran.
    EXPECT_TRUE(Switch("BatterySaving")->isOn);
    EXPECT_EQ(engine::Application::targetFrameRate, 30);
    EXPECT_EQ(Shown("MenuCanvas/Options/Switches/BatterySaving/Caption"), "FPS 30");

    // Pairs a switch with a function that reads its field in the record. A function is needed
    // because the field must be read after the tap, not when the list is built.
    struct Case {
        const char* name;
        std::function<bool()> recorded;
    };
    for (const Case& c : {Case{"Sound", [&] { return hub->data.options.sound; }},
                          Case{"Music", [&] { return hub->data.options.music; }},
                          Case{"Zoom", [&] { return hub->data.options.zoomSize; }},
                          Case{"BatterySaving", [&] { return hub->data.options.battery; }}}) {
        SCOPED_TRACE(c.name);
        // Taken from the switch itself, because the four do not start alike: Sound goes from off
        // to on, the other three from on to off.
        const bool before = Switch(c.name)->isOn;
        Tap(std::string("MenuCanvas/Options/Switches/") + c.name);
        EXPECT_EQ(Switch(c.name)->isOn, !before);
        EXPECT_EQ(c.recorded(), !before);
    }
    // BatterySaving started on and was tapped once in the loop, so the saver is now off, and the
    // frame rate, physics step and caption must follow.
    EXPECT_EQ(engine::Application::targetFrameRate, 60);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.016f);
    EXPECT_EQ(Shown("MenuCanvas/Options/Switches/BatterySaving/Caption"), "FPS 60");
}

TEST_F(MenuScreensTest, SwitchingNotificationsOffCancelsTheScheduledOnes) {
    EnterOptions();
    // The test needs notifications on at the start, or the first tap would switch them on instead
    // of off.
    ASSERT_TRUE(Switch("Notifications")->isOn);
    engine::LocalNotification note;
    note.channel = "qy_channel";
    note.title = "Quillory";
    note.text = "Batteries are full";
    // Two hours ahead, so the note is still waiting when it is counted and cannot have fired in
    // between.
    note.fireTime = engine::DateTime::UtcNow().AddHours(2);
    ASSERT_TRUE(engine::LocalNotifications::Schedule(note));
    Tap("MenuCanvas/Options/Switches/Notifications");
    EXPECT_FALSE(hub->data.notificationsEnabled);
    // An empty list shows that switching off also withdraws what was scheduled earlier, besides
    // changing the record.
    EXPECT_TRUE(engine::LocalNotifications::Scheduled().empty());
    // Scheduled again while the switch is off, directly through the platform layer, so that there
    // is a note which switching on could wrongly cancel.
    ASSERT_TRUE(engine::LocalNotifications::Schedule(note));
    Tap("MenuCanvas/Options/Switches/Notifications");
    EXPECT_TRUE(hub->data.notificationsEnabled);
    EXPECT_EQ(engine::LocalNotifications::Scheduled().size(), 1u)
        << "switching on schedules nothing and cancels nothing";
}

TEST(FeedbackMail, SpacesBecomePercentTwentyNeverPlus) {
    // The first case has an apostrophe and spaces, which become %27 and %20. The second has a
    // plus, which becomes %2b, and an empty model and system: the spaces on both sides of the
    // missing model then stand together as %20%20.
    const std::vector<std::pair<UiScreenOptions::FeedbackDevice, std::string>> cases = {
        {{"Kim's Phone", "QY 1", "Linux 6.1"},
         "mailto:help@q.example?subject=Quillory%20Feedback&body=Device%3a%20Kim%27s%20Phone%2c%20model%3a%"
         "20QY%201%20OS%20"
         "Linux%206.1"},
        {{"a+b", "", ""},
         "mailto:help@q.example?subject=Quillory%20Feedback&body=Device%3a%20a%2bb%2c%20model%3a%20%20OS%20"},
    };
    for (const auto& [device, link] : cases) {
        const std::string built = UiScreenOptions::MailLink("help@q.example", device);
        EXPECT_EQ(built, link);
        // In a mailto link a plus is an ordinary character and does not stand for a space, so a
        // space written as a plus would show up as such in the mail. A plus in the device name is
        // escaped, so the check holds for the second case too.
        EXPECT_EQ(built.find('+'), std::string::npos);
        // A link that is built well but turned down by the opener would leave the button without
        // effect, so both have to agree.
        EXPECT_TRUE(engine::LinkOpener::IsAllowedLink(built)) << built;
    }
}

class MailButtonTest : public MenuScreensTest, public testing::WithParamInterface<bool> {};

TEST_P(MailButtonTest, ShowsOnlyWhereTheProfileWantsItAndWritesToSupport) {
    const bool mail = GetParam();
    // The field goes into the loader's scene before it starts, so the screen already arrives with
    // the setting in force.
    EnterOptions(LoaderWith("showOptionMail", mail));
    EXPECT_EQ(ActiveAt("MenuCanvas/Options/Buttons/Mail"), mail);
    EXPECT_FALSE(ActiveAt("MenuCanvas/Options/Buttons/Overscan")) << "no calibration on this profile";
    // The button can be tapped only where it is shown; without it the test ends with the
    // visibility checks.
    if (mail) {
        Tap("MenuCanvas/Options/Buttons/Mail");
        ASSERT_EQ(links.Links().size(), 1u);
        // Compares the link just up to the device name, because what follows describes the machine
        // that runs the test. The escaped end of this text reads "Device: ".
        const std::string start = "mailto:" + quillory::LinkSettings::Load().value().supportMailAddress +
                                  "?subject=Quillory%20Feedback&body=Device%3a%20";
        EXPECT_EQ(links.Links()[0].rfind(start, 0), 0u) << links.Links()[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, MailButtonTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The suite's two tests are told apart by whether the profile shows
                             // the mail button.
                             return info.param ? "Mail" : "NoMail";
                         });

TEST_F(MenuScreensTest, TheLanguagePanelFocusesTheCurrentLanguageOrTheFirst) {
    // Needs the television loader, because touch mode keeps no selection and there would be no
    // focus to compare.
    EnterOptions(ShippedLoaderOnTelevision());
    EXPECT_EQ(Selected(), Find("MenuCanvas/Options/Back")) << "the screen's default focus";
    auto* options = Find("MenuCanvas/Options")->GetComponent<UiScreenOptions>();
    // Each language differs from the one before, so the focus has to move in each round and cannot
    // pass by standing still.
    for (const auto& [language, focus] : std::vector<std::pair<std::string, std::string>>{
             {"German", "German"}, {"Korean", "Korean"}, {"English", "English"}}) {
        engine::Localization::SetCurrentLanguage(language);
        options->ShowLanguages();
        EXPECT_EQ(Selected(), Find("MenuCanvas/Options/Panels/Languages/" + focus)) << language;
    }
    // Takes the last entry, Korean's, out of the screen's list. Its button is still in the scene,
    // so this shows that the focus is chosen from the list, with the first entry, English, as the
    // fallback.
    options->setLanguage.pop_back();
    engine::Localization::SetCurrentLanguage("Korean");
    options->ShowLanguages();
    EXPECT_EQ(Selected(), Find("MenuCanvas/Options/Panels/Languages/English"))
        << "a language without its button";

    options->ShowCredits();
    EXPECT_EQ(Selected(), Find("MenuCanvas/Options/Back"));
    // Pointer hits on this group are off while the credits are shown and come back with
    // ShowLanguages, so taps cannot reach the language buttons behind the credits.
    EXPECT_FALSE(options->canvasFlags->blocksRaycasts);
    options->ShowLanguages();
    EXPECT_TRUE(options->canvasFlags->blocksRaycasts);
}

TEST_F(MenuScreensTest, ALanguageButtonSwitchesTheTexts) {
    EnterOptions();
    // The panel takes the tap straight after the arrival, with no call to ShowLanguages first.
    Tap("MenuCanvas/Options/Panels/Languages/German");
    EXPECT_EQ(engine::Localization::CurrentLanguage(), "German");
    // The language changes with the tap, but the title is read one frame later, so the texts have
    // time to take it over.
    StepFrames(1);
    EXPECT_EQ(Shown("MenuCanvas/Options/Title"), "OPTIONEN");
    // Tries the way back as well, and leaves the static language setting on English and not on
    // German.
    Tap("MenuCanvas/Options/Panels/Languages/English");
    EXPECT_EQ(engine::Localization::CurrentLanguage(), "English");
}

} // namespace
} // namespace menu_tests

namespace menu_tests {
namespace {

TEST_F(MenuScreensTest, TheOnlineLobbyLeadsBackToTheMenuByItsBarEscapeAndItsButton) {
    std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/MPLobby.json");
    // The extra brackets around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string lobby((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Puts the shipped lobby among the test's own scenes before LoadMpLobby asks for it.
    WriteScene("MPLobby", lobby);
    EnterMenu();
    hub->data.maxBattery = 8;
    // The three ways out are kept as functions, because each can run only after the lobby has been
    // loaded anew in its round.
    for (const std::function<void()>& leave :
         std::vector<std::function<void()>>{[&] { Tap("MPLobbyCanvas/TopBar/Back"); }, [&] { Escape(); },
                                            [&] { Tap("MPLobbyCanvas/Menu"); }}) {
        quillory::UiLoader::Instance()->LoadMpLobby();
        // Loading takes some frames, and the lobby's canvas appearing shows that its scene is
        // there.
        ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("MPLobbyCanvas") != nullptr; }, 30));
        StepFrames(2);
        EXPECT_EQ(quillory::UiLoader::Instance()->sceneLoaded, quillory::SceneType::MpLobby);
        // The cast drops any fraction before the text is built, so a battery of 3.7 is expected as
        // "3 / 8"; the 8 is the maximum set above.
        EXPECT_EQ(Shown("MPLobbyCanvas/TopBar/Battery/Label"),
                  std::to_string(static_cast<int>(hub->data.battery)) + " / 8");
        leave();
        // While the scenes change there may be no menu at all; Settled treats that as not yet
        // arrived and goes on stepping.
        ASSERT_TRUE(Settled(Screens::MainMenu));
        // The loader's own record must return to Menu too, since the next round loads the lobby
        // from there.
        EXPECT_EQ(quillory::UiLoader::Instance()->sceneLoaded, quillory::SceneType::Menu);
    }
}

} // namespace
} // namespace menu_tests
