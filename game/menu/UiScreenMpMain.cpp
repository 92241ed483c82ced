/*
 * Runs the multiplayer hub: nickname entry, two small league boards with their round times, a news
 * tab and a single-player banner. ScreenActivation fills the screen from the shared login,
 * settings and league objects and registers for connection changes; ScreenDeactivation undoes the
 * registration. In between, Update rewrites the round times, ends the input lock of a tab fade and
 * decides when the banner appears. Nickname changes go out through Operations and come back later
 * in NicknameAnswered, which brings the field, the saved flag and the notification mark into line.
 * Pointers to widgets and singletons are mostly checked before use, so a missing one skips its
 * part of the screen.
 */
#include "game/menu/UiScreenMpMain.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/text/fonts/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiCarSelector.h"
#include "game/menu/UiLeaderboardControllerMini.h"
#include "game/menu/UiLeaderboardPanelMini.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiNews.h"
#include "game/menu/UiTips.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/online/RoomService.h"
#include "game/online/WebAccount.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/RateAppManager.h"
#include "game/ui/UiCanvasGroupFader.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiTextWidgets.h"
#include "game/utility/Functions.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiScreenMpMain);

namespace {

constexpr float NO_INTERNET_SECONDS = 1.5f;

void SetActive(engine::GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void Click() {
    MusicManager::OneShot(MusicManager::SoundType::Click);
}

UiManagerMenu* Menu() {
    return UiManagerMenu::Instance();
}

void SetMenuInput(bool allow) {
    if (UiManagerMenu* menu = Menu()) {
        menu->SetAllowInputs(allow);
    }
}

// Without a login object or a stored nickname this is an empty string, which callers treat as an
// ordinary name.
std::string LoginNickname() {
    const LoginInfo* login = LoginInfo::getInstance();
    return login ? login->GetPlayerNickname().value_or(std::string()) : std::string();
}

// The first two characters (code points), upper-cased where they are ASCII letters.
std::string FirstTwoUpper(const std::string& nick, size_t& count) {
    // Decoding first makes the count one of characters, not bytes. For "jöe" count becomes 3 and
    // the head "J?", since a character outside ASCII turns into a question mark. An empty nick
    // gives count 0 and an empty head.
    const std::u32string chars = engine::DecodeUtf8(nick);
    count = chars.size();
    std::string head;
    for (size_t i = 0; i < std::min<size_t>(2, chars.size()); ++i) {
        const char32_t c = chars[i];
        head += c < 0x80 ? static_cast<char>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c) : '?';
    }
    return head;
}

void ShowToast(UiQuickPopUp* toast, const std::string& text, float seconds) {
    if (toast) {
        toast->Show(text, seconds);
    }
}

// A notice in red on a toast whose text reads colour tags.
void ShowRedNotice(UiQuickPopUp* toast, const char* term, float seconds) {
    if (!toast) {
        return;
    }
    // Without rich text the colour tag would be shown as plain characters. The setting stays on
    // for later messages on the same toast.
    if (engine::ui::Text* text = toast->text.Get()) {
        text->richText = true;
    }
    toast->Show(
        engine::Format::Composite("<color=red>{0}</color>", engine::Localization::GetTranslation(term)),
        seconds);
}

} // namespace

// Fields and handlers are published under these strings, so whatever refers to one by name depends
// on the exact spelling; renaming a member in C++ does not require changing its string.
void UiScreenMpMain::Describe(engine::FieldList<UiScreenMpMain>& f) {
    f.Base<UiScreen>();
    f.Field("leaderboardController", &UiScreenMpMain::leaderboardController)
        .Field("leaderboardsFader", &UiScreenMpMain::leaderboardsFader)
        .Field("newsFader", &UiScreenMpMain::newsFader)
        .Field("uiCarSelector", &UiScreenMpMain::uiCarSelector)
        .Field("uiQuickPopUp", &UiScreenMpMain::uiQuickPopUp)
        .Field("uiQuickPopUpWifiWarning", &UiScreenMpMain::uiQuickPopUpWifiWarning)
        .Field("nameInputField", &UiScreenMpMain::nameInputField)
        .Field("nickNameNotification", &UiScreenMpMain::nickNameNotification)
        .Field("peopleOnline", &UiScreenMpMain::peopleOnline)
        .Field("uiNews", &UiScreenMpMain::uiNews)
        .Field("tips", &UiScreenMpMain::tips)
        .Field("toggleGroup", &UiScreenMpMain::toggleGroup)
        .Field("toggleLeaderboards", &UiScreenMpMain::toggleLeaderboards)
        .Field("toggleNews", &UiScreenMpMain::toggleNews)
        .Field("singleplayerBanner", &UiScreenMpMain::singleplayerBanner)
        .Field("singleplayerBannerText", &UiScreenMpMain::singleplayerBannerText)
        .Field("singleplayerAnimator", &UiScreenMpMain::singleplayerAnimator)
        .Field("playButton", &UiScreenMpMain::playButton);
    f.Method("ExecuteMPButton", &UiScreenMpMain::ExecuteMPButton)
        .Method("OnNameInputEndEdit", &UiScreenMpMain::OnNameInputEndEdit)
        .Method("ExecuteToggleButtonLeaderboards", &UiScreenMpMain::ExecuteToggleButtonLeaderboards)
        .Method("ExecuteToggleButtonNews", &UiScreenMpMain::ExecuteToggleButtonNews)
        .Method("ExecuteButtonLeaderboardCommon", &UiScreenMpMain::ExecuteButtonLeaderboardCommon)
        .Method("ExecuteButtonLeaderboardSpecial", &UiScreenMpMain::ExecuteButtonLeaderboardSpecial)
        .Method("ExecuteButtonSingleplayer", &UiScreenMpMain::ExecuteButtonSingleplayer);
}

// The comparison ignores the case of ASCII letters, because the head is upper-cased first; the
// prefix constant must therefore be upper case to match. Names shorter than two characters never
// count as default.
bool UiScreenMpMain::IsDefaultNickname(const std::string& nick) {
    size_t count = 0;
    const std::string head = FirstTwoUpper(nick, count);
    return count >= 2 && head == DEFAULT_NICKNAME_PREFIX;
}

std::string UiScreenMpMain::FieldText() const {
    const engine::ui::InputField* field = nameInputField.Get();
    return field ? field->text : std::string();
}

// Order matters in several places here: the name field is filled before anything reads FieldText,
// the toasts are hidden before new notices may be shown, and the boards are cleared before they
// load.
void UiScreenMpMain::ScreenActivation() {
    InternetConnectionStatus::RegisterListener(this);

    GameSettings* hub = GameSettings::Instance();
    if (uiCarSelector && hub && hub->carPreferences) {
        uiCarSelector->InitAsSelector(hub->carPreferences->SelectedCarIndex(), -2, std::string(), 0);
    }

    MultiplayerData* league = MultiplayerData::Instance();
    if (peopleOnline) {
        // Without league data the count reads as 0 instead of keeping the text of an earlier
        // visit.
        peopleOnline->text = Functions::GetNumberFormat(league ? league->onlinePlayerCount() : 0);
    }

    if (engine::ui::InputField* field = nameInputField.Get()) {
        field->SetText(LoginNickname());
    }
    SetNicknameNotification(FieldText());
    // A subclass can turn this off through SetsRoomPlayerName; the same check guards the other
    // call, after a successful nickname change.
    if (SetsRoomPlayerName()) {
        RoomService::SetPlayerName(FieldText());
    }

    // Both toasts are hidden before CheckDisconnectionFlags. The other way round, a notice about a
    // lost connection would be hidden as soon as it was shown.
    if (uiQuickPopUp) {
        uiQuickPopUp->Hide();
    }
    if (uiQuickPopUpWifiWarning) {
        uiQuickPopUpWifiWarning->Hide();
    }
    CheckDisconnectionFlags();

    if (league) {
        league->ResetMultiplayerData();
    }

    if (UiLeaderboardControllerMini* boards = leaderboardController.Get()) {
        boards->ClearLeaderboards();
        boards->LoadLeaderboardCommon();
        boards->LoadLeaderboardSpecial();
    }

    // The tab handlers pass false to these faders and lock input until the fades end. Activation
    // passes true and takes no lock.
    if (leaderboardsFader) {
        leaderboardsFader->Show(true);
    }
    if (newsFader) {
        newsFader->Hide(true);
    }
    // This must agree with which fader is shown, because both tab handlers return early on it. A
    // stale true would make the News tab do nothing.
    isNewsVisible = false;
    if (uiNews) {
        uiNews->Activate();
    }
    if (tips) {
        tips->Activate();
    }

    // The tab state is set, not chosen: no handler runs for it.
    if (engine::ui::ToggleGroup* group = toggleGroup.Get()) {
        // The group's own setting is kept aside and restored, since switching every toggle off is
        // only meant to be possible for this moment. It clears the tab left over from the previous
        // visit.
        const bool allowSwitchOff = group->allowSwitchOff;
        group->allowSwitchOff = true;
        group->SetAllTogglesOff(false);
        group->allowSwitchOff = allowSwitchOff;
    }
    if (toggleLeaderboards) {
        toggleLeaderboards->SetIsOnWithoutNotify(true);
    }

    // Runs after the field holds the login nickname, because the default-name test reads the
    // field.
    TryAutoSetNickname();

    SetActive(singleplayerBanner.Get(), false);
    // Cleared on each visit so that Update tests the battery again and refreshes the banner's
    // text.
    isSingleplayerBannerActive = false;

    RateAppManager::Check();

    if (league) {
        league->LoadPlayersWithCrown();
    }
}

void UiScreenMpMain::ScreenDeactivation() {
    // Pairs with the registration in ScreenActivation, so connection changes no longer move the
    // menu once this screen has gone.
    InternetConnectionStatus::UnregisterListener(this);
    if (uiCarSelector) {
        uiCarSelector->Deactivate();
    }
    if (uiNews) {
        uiNews->Deactivate();
    }
    if (tips) {
        tips->Deactivate();
    }
    // A tab change still fading when the screen goes must not leave the menu without input.
    if (!isRaycastAllowed) {
        InputBack();
    }
}

// Update calls this as well when the banner appears, which puts the focus back on the play button.
void UiScreenMpMain::SelectFocusOnScreen() {
    Controller::SetSelectedObject(playButton ? playButton->gameObject : nullptr);
}

// Called from every Update. Until the league settings have loaded it leaves the texts as they are,
// and a league whose settings are absent is skipped without affecting the other.
void UiScreenMpMain::WriteRoundTimes() {
    const MultiplayerData* league = MultiplayerData::Instance();
    const UiLeaderboardControllerMini* boards = leaderboardController.Get();
    if (!league || !boards || !league->multiplayerSettingsLoaded()) {
        return;
    }
    // One reading of the time serves both panels, so the two countdowns are measured from the same
    // moment.
    const engine::DateTime now = WebAccount::WebAccount::ServerUtcNow();
    const auto write = [&](const UiLeaderboardPanelMini* panel,
                           const std::optional<Operations::Settings>& settings) {
        engine::ui::Text* text = panel ? panel->timeText.Get() : nullptr;
        if (!text || !settings) {
            return;
        }
        // A round already over shows 0 until fresh settings come, never negative seconds.
        const engine::TimeSpan left = std::max(settings->nextRoundStarts - now, engine::TimeSpan());
        text->text = Functions::GetTimeFormat(left);
    };
    write(boards->panelCommon.Get(), league->commonSettings);
    write(boards->panelSpecial.Get(), league->specialSettings);
}

void UiScreenMpMain::Update() {
    WriteRoundTimes();

    // A false flag means a tab change is in progress. Input returns once neither fader is
    // animating; with both faders missing, that is the next Update.
    if (!isRaycastAllowed) {
        tabFadeTime += engine::Time::deltaTime;
        const bool fading = (leaderboardsFader && leaderboardsFader->isAnimating()) ||
                            (newsFader && newsFader->isAnimating());
        if (!fading) {
            // The time limit is a second way out: a fade that never reports its end would
            // otherwise keep the whole menu without input.
            InputBack();
        } else if (tabFadeTime >= TAB_FADE_TIME_OUT) {
            engine::Log::Warning("UiScreenMpMain: the tab fades did not end within {} s; input is back",
                                 TAB_FADE_TIME_OUT);
            InputBack();
        }
    }

    GameSettings* hub = GameSettings::Instance();
    // Both values are cut to whole numbers before the comparison, matching the text shown. A
    // charge of 4.9 against a maximum of 5 compares 4 with 5 and does not count as full.
    if (!isSingleplayerBannerActive && hub &&
        static_cast<int>(hub->data.battery) >= static_cast<int>(hub->data.maxBattery)) {
        SetActive(singleplayerBanner.Get(), true);
        // Latches for the rest of the visit: the banner and its text stay as they are even if the
        // battery value drops later.
        isSingleplayerBannerActive = true;
        if (singleplayerBannerText) {
            singleplayerBannerText->text = engine::Format::Composite(
                "{0} / {1}", static_cast<int>(hub->data.battery), static_cast<int>(hub->data.maxBattery));
        }
        SelectFocusOnScreen();
    }
    if (isSingleplayerBannerActive) {
        // Counts down only while the banner is up. The delay restarts at the full interval, so any
        // overshoot is dropped: 0.01 s left and a 0.05 s step gives -0.04, and the next trigger is
        // a whole interval away, not 0.04 s less.
        singleplayerBannerAnimDelay -= engine::Time::deltaTime;
        if (singleplayerBannerAnimDelay <= 0.0f) {
            singleplayerBannerAnimDelay = BANNER_INTERVAL;
            if (singleplayerAnimator) {
                singleplayerAnimator->SetTrigger("Anim");
            }
        }
    }
}

// Acts only on the change from connected to not connected. Coming back online, or a report with no
// change, does nothing.
void UiScreenMpMain::InternetConnectionChanged(bool oldInternetConnection, bool newInternetConnection) {
    if (!oldInternetConnection || newInternetConnection) {
        return;
    }
    if (UiManagerMenu* menu = Menu()) {
        menu->SwitchToScreen(Screens::MainMenu, SWITCH_DELAY);
        // The notice uses the menu's own toast, not this screen's, because the menu is leaving
        // this screen.
        ShowToast(menu->quickPopUpWifiWarning.Get(), engine::Localization::GetTranslation("NO INTERNET"),
                  NO_INTERNET_SECONDS);
    }
}

// Losing the game server is handled exactly like losing the connection: back to the main menu with
// the same notice.
void UiScreenMpMain::DovetrixServerOnlineChanged(bool oldDovetrixServerOnline, bool newDovetrixServerOnline) {
    InternetConnectionChanged(oldDovetrixServerOnline, newDovetrixServerOnline);
}

// Reachability alone does not move the player; only the two callbacks above do.
void UiScreenMpMain::InternetReachabilityChanged(engine::NetworkReachability, engine::NetworkReachability) {}

void UiScreenMpMain::ExecuteMPButton() {
    Click();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadMpLobby();
    }
}

// The mark shows only for a default-looking name that has not been changed through the service.
// Without settings the name counts as unchanged, so the name alone decides.
void UiScreenMpMain::SetNicknameNotification(const std::string& nick) {
    engine::GameObject* mark = nickNameNotification.Get();
    if (!mark) {
        return;
    }
    const GameSettings* hub = GameSettings::Instance();
    const bool changed = hub && hub->data.isNicknameChanged;
    mark->SetActive(!changed && IsDefaultNickname(nick));
}

// The three definite results have their own text whatever failedOnTheWay says. The flag matters
// only for the general error: true gives "NICKNAME NOT CHANGED", false blames the characters.
std::string UiScreenMpMain::NicknameAnswerText(bool failedOnTheWay, Operations::ChangeNicknameResult result) {
    using Result = Operations::ChangeNicknameResult;
    switch (result) {
    case Result::ok:
        return engine::Localization::GetTranslation("NICKNAME SUCCESSFULLY CHANGED");
    case Result::duplicate_nickname:
        return engine::Localization::GetTranslation("NICKNAME ALREADY TAKEN");
    case Result::wrong_nickname:
        return engine::Localization::GetTranslation("CHARACTERS NOT ALLOWED");
    case Result::error:
        break;
    }
    // An answer that never came or could not be read says nothing about the characters.
    return engine::Localization::GetTranslation(failedOnTheWay ? "NICKNAME NOT CHANGED"
                                                               : "CHARACTERS NOT ALLOWED");
}

// Sends the typed name to the service and returns at once; nothing on screen or in the settings
// changes until NicknameAnswered runs.
void UiScreenMpMain::OnNameInputEndEdit() {
    const std::string typed = FieldText();
    // Leaving the field without an edit sends no request and shows no toast.
    if (typed == LoginNickname()) {
        return;
    }
    engine::Ref<UiScreenMpMain> self(this);
    Operations::GetInstance().ChangeNickname(typed,
                                             [self](const std::optional<Operations::OperationError>& error,
                                                    Operations::ChangeNicknameResult result) {
                                                 // The screen may be gone by the time the service answers
                                                 // (the menu scene left).
                                                 if (UiScreenMpMain* screen = self.Get()) {
                                                     screen->NicknameAnswered(error, result);
                                                 }
                                             });
}

// Handles success and refusal alike up to the toast, then differs only in what is kept: a refused
// name reaches neither the room service nor the saved flag.
void UiScreenMpMain::NicknameAnswered(const std::optional<Operations::OperationError>& error,
                                      Operations::ChangeNicknameResult result) {
    const bool ok = result == Operations::ChangeNicknameResult::ok;
    ShowToast(uiQuickPopUp.Get(), NicknameAnswerText(error.has_value(), result), TOAST_SECONDS);
    if (ok && SetsRoomPlayerName()) {
        RoomService::SetPlayerName(FieldText());
    }
    if (engine::ui::InputField* field = nameInputField.Get()) {
        // The field goes back to the nickname the login holds, so a refused entry does not stay on
        // display as if it were in use.
        field->SetText(LoginNickname());
    }
    // Only a nickname the service took ends the invitation to change the default one.
    if (GameSettings* hub = GameSettings::Instance(); hub && ok) {
        hub->data.isNicknameChanged = true;
    }
    // Comes after the field and the flag are updated, since the mark depends on both; earlier, it
    // would still show after a successful change.
    SetNicknameNotification(FieldText());
}

// Offers the game-service nickname in place of a default one. The saved flag ends the attempts;
// returning before it is set means a later activation tries again.
void UiScreenMpMain::TryAutoSetNickname() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub || hub->data.isGCNicknameAutoSet) {
        return;
    }
    const std::string nick = FieldText();
    if (engine::DecodeUtf8(nick).size() < 2) {
        // A name this short, including the empty text of a missing login, cannot be judged as
        // default or not, so the decision is left for another visit.
        return;
    }
    if (IsDefaultNickname(nick)) {
        const LoginInfo* login = LoginInfo::getInstance();
        const std::string gameServicesName =
            login && login->IsGameCenterPrepared() ? login->GetGameCenterNickname() : std::string();
        if (gameServicesName.empty()) {
            // Game services may not be ready yet, so the flag stays unset here too.
            return;
        }
        if (engine::ui::InputField* field = nameInputField.Get()) {
            field->SetText(gameServicesName);
        }
        // Goes the same way as a typed name, so the service may still refuse it and the usual
        // answer toast appears.
        OnNameInputEndEdit();
    }
    // Set without waiting for the service's answer, and also when the nickname was not a default
    // one. Either way the automatic change is not tried again.
    hub->data.isGCNicknameAutoSet = true;
}

// Each flag is cleared as it is read, so one event gives one notice and not one on every visit.
// The first two share a toast, so with both set the second call follows directly on the first.
void UiScreenMpMain::CheckDisconnectionFlags() {
    MultiplayerData* league = MultiplayerData::Instance();
    if (!league) {
        return;
    }
    if (league->wasDisconnected) {
        league->wasDisconnected = false;
        ShowRedNotice(uiQuickPopUpWifiWarning.Get(), "CONNECTION LOST", 3.0f);
    }
    if (league->cannotConnect) {
        league->cannotConnect = false;
        ShowRedNotice(uiQuickPopUpWifiWarning.Get(), "CANNOT CONNECT", 5.0f);
    }
    if (league->maxCcuReached) {
        league->maxCcuReached = false;
        ShowRedNotice(uiQuickPopUp.Get(), "SERVERS ARE FULL", 5.0f);
    }
}

// Starts a lock that Update or ScreenDeactivation ends. The handlers start their fades before the
// next Update, which would otherwise find nothing animating and return input at once.
void UiScreenMpMain::InputOffForTabs() {
    isRaycastAllowed = false;
    tabFadeTime = 0.0f;
    SetMenuInput(false);
}

void UiScreenMpMain::InputBack() {
    isRaycastAllowed = true;
    tabFadeTime = 0.0f;
    SetMenuInput(true);
}

void UiScreenMpMain::ExecuteToggleButtonLeaderboards() {
    // The group also reports a toggle going off; only the tab being opened acts.
    if (toggleLeaderboards && !toggleLeaderboards->isOn) {
        return;
    }
    // The click sounds even when the tab is already open; only the work below is skipped.
    Click();
    if (!isNewsVisible) {
        return;
    }
    if (leaderboardsFader) {
        leaderboardsFader->Show(false);
    }
    if (newsFader) {
        newsFader->Hide(false);
    }
    if (UiLeaderboardControllerMini* boards = leaderboardController.Get()) {
        // The boards are emptied and loaded anew on each return from the news tab, so old rows do
        // not remain beside fresh ones.
        boards->ClearLeaderboards();
        boards->LoadLeaderboardCommon();
        boards->LoadLeaderboardSpecial();
    }
    InputOffForTabs();
    if (uiNews) {
        uiNews->Deactivate();
    }
    if (tips) {
        tips->Deactivate();
    }
    isNewsVisible = false;
}

// Mirror of the leaderboards handler: it ignores its toggle going off, swaps the two faders and
// locks input until they finish.
void UiScreenMpMain::ExecuteToggleButtonNews() {
    if (toggleNews && !toggleNews->isOn) {
        return;
    }
    Click();
    if (isNewsVisible) {
        return;
    }
    if (leaderboardsFader) {
        leaderboardsFader->Hide(false);
    }
    if (newsFader) {
        newsFader->Show(false);
    }
    if (uiNews) {
        uiNews->Show();
    }
    InputOffForTabs();
    if (uiNews) {
        uiNews->Activate();
    }
    if (tips) {
        tips->Activate();
    }
    // From here a second press of News only clicks, while the Leaderboards tab becomes able to
    // act.
    isNewsVisible = true;
}

// The flag picks the league the full board opens on: true for common, false for special.
void UiScreenMpMain::ExecuteButtonLeaderboardPanel(bool startCommon) {
    if (UiManagerMenu* menu = Menu()) {
        menu->SwitchToLeaderboard(startCommon ? UiManagerMenu::LEAGUE_COMMON : UiManagerMenu::LEAGUE_SPECIAL,
                                  SWITCH_DELAY);
    }
    Click();
}

void UiScreenMpMain::ExecuteButtonSingleplayer() {
    Click();
    if (UiManagerMenu* menu = Menu()) {
        menu->SwitchToScreen(Screens::Lobby, SWITCH_DELAY);
    }
}

} // namespace quillory
