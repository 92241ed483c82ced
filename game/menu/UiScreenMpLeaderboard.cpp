/*
 * Runs a leaderboard screen with three league tabs, loading the chosen league into a list and a
 * reward strip and adding its player count and round countdown. Activation loads the start league
 * directly. A tab press instead stores the wanted league, hides the list through the fader, and
 * loads it when the fader reports that hiding has finished. The selected league is shared state:
 * it decides which tab presses count, which round end the timer reads and which tab takes focus.
 * Player counts arrive by callback and are matched to the latest request by a counter, which
 * leaving the screen also advances.
 */
#include "game/menu/UiScreenMpLeaderboard.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/audio/MusicManager.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiTierRewardController.h"
#include "game/online/AdsController.h"
#include "game/online/MultiplayerData.h"
#include "game/online/Operations.h"
#include "game/online/WebAccount.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/UiCanvasGroupFader.h"
#include "game/ui/UiScrollRectSnap.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(UiScreenMpLeaderboard);

namespace {

void Click() {
    MusicManager::OneShot(MusicManager::SoundType::Click);
}

// With no build preferences loaded this is false, so the developer controls stay hidden and refuse
// to act.
bool IsEditor() {
    const BuildPreferences* build = BuildPreferences::Instance();
    return build && build->platformSettingsType == PlatformSettingsType::Editor;
}

// A null object is skipped, which lets SwitchToLeaderboard pass nullptr when the screen has no
// timer.
void SetShown(engine::GameObject* go, bool shown) {
    if (go) {
        go->SetActive(shown);
    }
}

// A label holds either a localization term or literal text. The term is cleared here so that it
// cannot compete with the value; code that sets a term clears the text in the same way.
void SetText(engine::ui::Text* text, std::string value) {
    if (text) {
        text->term.clear();
        text->text = std::move(value);
    }
}

} // namespace

// The strings are the keys the members are registered under. They are separate from the C++ names,
// so renaming a member leaves its key as it was.
void UiScreenMpLeaderboard::Describe(engine::FieldList<UiScreenMpLeaderboard>& f) {
    f.Base<UiScreen>();
    f.Field("leaderboardController", &UiScreenMpLeaderboard::leaderboardController)
        .Field("tierRewardController", &UiScreenMpLeaderboard::tierRewardController)
        .Field("timer", &UiScreenMpLeaderboard::timer)
        .Field("leaderboardPeopleCount", &UiScreenMpLeaderboard::leaderboardPeopleCount)
        .Field("leaderboardFader", &UiScreenMpLeaderboard::leaderboardFader)
        .Field("toggleCommon", &UiScreenMpLeaderboard::toggleCommon)
        .Field("toggleSpecial", &UiScreenMpLeaderboard::toggleSpecial)
        .Field("toggleLegendary", &UiScreenMpLeaderboard::toggleLegendary)
        .Field("toggleGroup", &UiScreenMpLeaderboard::toggleGroup)
        .Field("nextButtonObject", &UiScreenMpLeaderboard::nextButtonObject)
        .Field("notificationIconCommon", &UiScreenMpLeaderboard::notificationIconCommon)
        .Field("notificationIconSpecial", &UiScreenMpLeaderboard::notificationIconSpecial)
        .Field("leaderboardName", &UiScreenMpLeaderboard::leaderboardName)
        .Field("testButtonAfter", &UiScreenMpLeaderboard::testButtonAfter);
    f.Method("ExecuteButtonLeaderboardCommon", &UiScreenMpLeaderboard::ExecuteButtonLeaderboardCommon)
        .Method("ExecuteButtonLeaderboardSpecial", &UiScreenMpLeaderboard::ExecuteButtonLeaderboardSpecial)
        .Method("ExecuteButtonLeaderboardLegendary",
                &UiScreenMpLeaderboard::ExecuteButtonLeaderboardLegendary)
        .Method("ExecuteNextButton", &UiScreenMpLeaderboard::ExecuteNextButton)
        .Method("ExecuteTestButtonAfter", &UiScreenMpLeaderboard::ExecuteTestButtonAfter);
}

bool UiScreenMpLeaderboard::isLoadedLeaderboard() const {
    const UiLeaderboardController* list = leaderboardController.Get();
    return list && list->isLoaded;
}

// Gives 0 when there is no list controller, so a caller cannot tell that case from a list whose
// own rank is 0.
int UiScreenMpLeaderboard::myRank() const {
    const UiLeaderboardController* list = leaderboardController.Get();
    return list ? list->myRank : 0;
}

// Returns null both for a tab that is not assigned and for a value outside the three leagues, so
// callers test the result before using it.
engine::ui::Toggle* UiScreenMpLeaderboard::ToggleOf(LeaderboardType type) const {
    switch (type) {
    case LeaderboardType::Common:
        return toggleCommon.Get();
    case LeaderboardType::Special:
        return toggleSpecial.Get();
    case LeaderboardType::Legendary:
        return toggleLegendary.Get();
    }
    return nullptr;
}

void UiScreenMpLeaderboard::OnEnable() {
    // A tab acts when it is turned on; the tab the group turns off says nothing.
    for (int i = 0; i < 3; ++i) {
        // The loop index doubles as the league value and as the slot in tabSubscriptions, so the
        // three leagues have to keep the values 0 to 2. OnDisable relies on the same mapping.
        const auto type = static_cast<LeaderboardType>(i);
        if (engine::ui::Toggle* tab = ToggleOf(type)) {
            // The handler captures this, so the subscription must not outlive the component;
            // OnDisable removes it by the id stored here.
            tabSubscriptions[static_cast<size_t>(i)] = tab->valueChanged.Add([this, type](bool on) {
                if (on) {
                    ExecuteTab(type);
                }
            });
        }
    }
}

void UiScreenMpLeaderboard::OnDisable() {
    for (int i = 0; i < 3; ++i) {
        int& id = tabSubscriptions[static_cast<size_t>(i)];
        // An id of -1 marks a slot with no subscription. The slot is reset even when its toggle is
        // gone, so a second disable does not try to remove an old id.
        if (engine::ui::Toggle* tab = ToggleOf(static_cast<LeaderboardType>(i)); tab && id >= 0) {
            tab->valueChanged.Remove(id);
        }
        id = -1;
    }
}

void UiScreenMpLeaderboard::ScreenActivation() {
    UiManagerMenu* menu = UiManagerMenu::Instance();
    if (menu && menu->PreviousScreen == Screens::MpAfter) {
        // Only the team results screen leads here this way, and nothing leads there in play.
        if (GameSettings* hub = GameSettings::Instance()) {
            // The flag flips on each arrival from the results screen, so the two leagues take
            // turns: false becomes true and opens Common, and the next arrival turns it back to
            // false and opens Special. Arriving from another screen leaves startLeaderboardType as
            // it was.
            hub->data.shouldShowLeaderboardCommon = !hub->data.shouldShowLeaderboardCommon;
            startLeaderboardType =
                hub->data.shouldShowLeaderboardCommon ? LeaderboardType::Common : LeaderboardType::Special;
        }
    }
    if (UiCanvasGroupFader* fader = leaderboardFader.Get()) {
        // Set before a tab can start a fade, because this callback is what loads the new league
        // once the old list is hidden.
        fader->onHidingFinished = [this] { OnLeaderboardHidingFinished(); };
    }
    if (UiLeaderboardController* list = leaderboardController.Get()) {
        list->ClearData();
    }
    if (engine::ui::ToggleGroup* group = toggleGroup.Get()) {
        // The group has to permit having no tab on while all of them are cleared. The rule is
        // restored below, once the start tab is on.
        group->allowSwitchOff = true;
        group->SetAllTogglesOff(false);
    }
    // The start league is loaded directly, without the hide and show a tab press goes through, and
    // with fresh data requested for the reward strip.
    SwitchToLeaderboard(startLeaderboardType, true);
    if (UiCanvasGroupFader* fader = leaderboardFader.Get()) {
        fader->Show(true);
    }
    if (engine::ui::Toggle* tab = ToggleOf(startLeaderboardType)) {
        // Turned on without notifying, since the league is already loaded and the tab's handler is
        // meant for a player's press.
        tab->SetIsOnWithoutNotify(true);
    }
    if (engine::ui::ToggleGroup* group = toggleGroup.Get()) {
        group->allowSwitchOff = false;
    }
    // SwitchToLeaderboard only hides the icon of the league it opens, so the icon of the other
    // league is turned on here. It stays until that league's tab is opened. A Legendary start
    // leaves both icons alone.
    if (startLeaderboardType == LeaderboardType::Special) {
        SetShown(notificationIconCommon.Get(), true);
        SetShown(notificationIconSpecial.Get(), false);
    } else if (startLeaderboardType == LeaderboardType::Common) {
        SetShown(notificationIconCommon.Get(), false);
        SetShown(notificationIconSpecial.Get(), true);
    }
    // Next is hidden when the player came from the MpMain screen. With no menu manager the button
    // is shown.
    SetShown(nextButtonObject.Get(), !(menu && menu->IsPreviousScreenMpMain));
    SetShown(testButtonAfter.Get(), IsEditor());
}

void UiScreenMpLeaderboard::ScreenDeactivation() {
    if (UiLeaderboardController* list = leaderboardController.Get()) {
        if (UiScrollRectSnap* snap = list->scrollRectSnap.Get()) {
            snap->Stop();
        }
    }
    if (MultiplayerData* data = MultiplayerData::Instance()) {
        data->leaderboardProgressCommon = 0;
        data->leaderboardProgressSpecial = 0;
    }
    // A count or board still on its way belongs to a visit that is over.
    ++countToken;
    if (UiLeaderboardController* list = leaderboardController.Get()) {
        list->ClearData();
    }
}

// Shared by activation and by the end of a tab's fade. It loads the list and strip, requests the
// count, and only then records the league as selected. freshData goes to the Common and Special
// strips; the Legendary strip takes no such argument.
void UiScreenMpLeaderboard::SwitchToLeaderboard(LeaderboardType type, bool freshData) {
    UiLeaderboardController* list = leaderboardController.Get();
    if (list) {
        // A snap still running belongs to the list being replaced, so it is stopped before the new
        // league loads.
        if (UiScrollRectSnap* snap = list->scrollRectSnap.Get()) {
            snap->Stop();
        }
    }
    UiTierRewardController* strip = tierRewardController.Get();
    const char* nameTerm = "COMMON LEAGUE";
    // Legendary has no countdown: its timer is hidden here, and UpdateTimer returns early for it.
    SetShown(timer ? timer->gameObject : nullptr, type != LeaderboardType::Legendary);
    switch (type) {
    case LeaderboardType::Common:
        SetShown(notificationIconCommon.Get(), false);
        if (list) {
            list->LoadLeaderboardCommon();
        }
        if (strip) {
            strip->LoadCommon(freshData);
        }
        break;
    case LeaderboardType::Special:
        nameTerm = "SPECIAL LEAGUE";
        SetShown(notificationIconSpecial.Get(), false);
        if (list) {
            list->LoadLeaderboardSpecial();
        }
        if (strip) {
            strip->LoadSpecial(freshData);
        }
        break;
    case LeaderboardType::Legendary:
        nameTerm = "LEGENDARY LEAGUE";
        if (list) {
            list->LoadLeaderboardLegendary();
        }
        if (strip) {
            strip->LoadLegendary();
        }
        break;
    }
    RequestPlayerCount(type);
    if (engine::ui::Text* name = leaderboardName.Get()) {
        name->text.clear();
        name->term = nameTerm;
    }
    // Must be set before UpdateTimer, which picks the round end by the selected league.
    selectedLeaderboard = type;
    UpdateTimer();
}

void UiScreenMpLeaderboard::RequestPlayerCount(LeaderboardType type) {
    // Each request takes a new number, and an answer counts only while its number is the latest.
    // If Common asks with 5 and Special then asks with 6, a late Common answer finds 5 against 6
    // and is dropped, so it cannot overwrite the Special count.
    const unsigned token = ++countToken;
    // The answer may arrive after the screen is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    const engine::Ref<UiScreenMpLeaderboard> self(this);
    Operations::CountCallback answer = [self, token](const std::optional<Operations::OperationError>& error,
                                                     int count) {
        UiScreenMpLeaderboard* screen = self.Get();
        if (!screen || token != screen->countToken) {
            return;
        }
        engine::ui::Text* text = screen->leaderboardPeopleCount.Get();
        if (!text) {
            return;
        }
        if (error) {
            text->text.clear();
            text->term = "N/A";
        } else {
            SetText(text, Functions::GetNumberFormat(count));
        }
    };
    Operations& operations = Operations::GetInstance();
    switch (type) {
    case LeaderboardType::Common:
        operations.GetPlayerCountLeaderboardCommon(std::move(answer));
        break;
    case LeaderboardType::Special:
        operations.GetPlayerCountLeaderboardSpecial(std::move(answer));
        break;
    case LeaderboardType::Legendary:
        operations.GetPlayerCountLeaderboardLegendary(std::move(answer));
        break;
    }
}

void UiScreenMpLeaderboard::ExecuteTab(LeaderboardType type) {
    // A press on the league already shown does nothing. selectedLeaderboard changes only once the
    // fade out has ended, so until then the comparison is still with the old league.
    if (type == selectedLeaderboard) {
        return;
    }
    Click();
    shouldSwitchToLeaderboard = type;
    if (UiCanvasGroupFader* fader = leaderboardFader.Get()) {
        fader->Hide(false);
    } else {
        // Without a fader no hiding callback would come, so the switch is made at once.
        OnLeaderboardHidingFinished();
    }
}

void UiScreenMpLeaderboard::OnLeaderboardHidingFinished() {
    SwitchToLeaderboard(shouldSwitchToLeaderboard, false);
    if (UiCanvasGroupFader* fader = leaderboardFader.Get()) {
        fader->Show(false);
    }
}

void UiScreenMpLeaderboard::UpdateTimer() {
    engine::ui::Text* text = timer.Get();
    const MultiplayerData* data = MultiplayerData::Instance();
    if (!text || !data || selectedLeaderboard == LeaderboardType::Legendary) {
        return;
    }
    // Legendary has already returned above, so whatever is not Special here is Common.
    const std::optional<Operations::Settings>& settings =
        selectedLeaderboard == LeaderboardType::Special ? data->specialSettings : data->commonSettings;
    if (!settings) {
        return;
    }
    engine::TimeSpan left = settings->nextRoundStarts - WebAccount::WebAccount::ServerUtcNow();
    // A round already over shows 0 until the next one is known, never negative seconds.
    if (left < engine::TimeSpan()) {
        left = engine::TimeSpan();
    }
    // The text changes once a second at most; the frames between write nothing.
    const int64_t seconds = left.Ticks() / engine::TimeSpan::TicksPerSecond;
    // Fractions are cut off: 61.9 and 61.5 seconds left both give 61, so the second frame returns
    // here, and the text is written again when the value drops to 60.
    if (seconds == shownSeconds && selectedLeaderboard == shownTimerLeague) {
        return;
    }
    shownSeconds = seconds;
    shownTimerLeague = selectedLeaderboard;
    SetText(text, Functions::GetTimeFormat(left));
}

void UiScreenMpLeaderboard::Update() {
    UpdateTimer();
    UiManagerMenu* menu = UiManagerMenu::Instance();
    const UiCanvasGroupFader* fader = leaderboardFader.Get();
    // During a screen switch the menu's input flag is left alone, as it is when there is no fader
    // to follow.
    if (!menu || menu->isSwitching || !fader) {
        return;
    }
    // Menu input is off while the list fades, which keeps further menu presses out of a league
    // change in progress. The flag is written only when it differs.
    const bool allow = !fader->isAnimating();
    if (menu->allowInputs() != allow) {
        menu->SetAllowInputs(allow);
    }
}

void UiScreenMpLeaderboard::SelectFocusOnScreen() {
    engine::GameObject* next = nextButtonObject.Get();
    auto* button = next ? next->GetComponent<engine::ui::Button>() : nullptr;
    // Next takes focus when it can be selected; otherwise focus falls to the tab of the league on
    // show, or to nothing if that tab is missing.
    if (Controller::isSelectable(button)) {
        Controller::SetSelectedObject(next);
        return;
    }
    engine::ui::Toggle* tab = ToggleOf(selectedLeaderboard);
    Controller::SetSelectedObject(tab ? tab->gameObject : nullptr);
}

void UiScreenMpLeaderboard::ExecuteNextButton() {
    Click();
    UiManagerMenu* menu = UiManagerMenu::Instance();
    GameSettings* hub = GameSettings::Instance();
    const CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (menu) {
        // Missing settings or car preferences count as no sale, and the player goes to MpMain.
        if (cars && cars->carSaleManager.IsActive()) {
            // Back from the store then leads to the main menu.
            menu->SwitchToScreen(Screens::StoreCars, SWITCH_DELAY);
            // The clear is requested before the add, since the other order could remove the main
            // menu entry just put in.
            menu->ClearScreenStack(STACK_DELAY);
            menu->AddToScreenStack(Screens::MainMenu, STACK_DELAY);
        } else {
            menu->SwitchToScreen(Screens::MpMain, SWITCH_DELAY);
        }
    }
    const BuildPreferences* build = BuildPreferences::Instance();
    if (build && build->showInterstitial) {
        if (AdsController* ads = AdsController::Instance()) {
            ads->ShowInterstitialAd();
        }
    }
}

void UiScreenMpLeaderboard::ExecuteTestButtonAfter() {
    // Checked again although the button is hidden outside the Editor profile, because the method
    // is also registered by name and can be called without the button.
    if (!IsEditor()) {
        engine::Log::Warning("UiScreenMpLeaderboard: the results test button is a developer control of the "
                             "Editor profile");
        return;
    }
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SwitchToScreen(Screens::MpAfter, SWITCH_DELAY);
    }
}

} // namespace quillory
