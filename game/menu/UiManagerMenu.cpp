/*
 * Runs the menu as a set of screens with one switch at a time. SwitchToScreen checks the request,
 * then starts a routine that turns input off, hides the old screen, waits for its hide clip,
 * activates the new one and starts a request that came in meanwhile. screensStack holds the way
 * back: leaving a screen may push it, ExecuteBack pops it, and arriving drops a matching top
 * entry. Events from the settings, car and multiplayer classes refresh the bar and the lobby while
 * the menu is enabled; OnDisable removes them and releases input.
 */
#include "game/menu/UiManagerMenu.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/UiScreenLobby.h"
#include "game/menu/UiScreenMpLeaderboard.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/CarSaleManager.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiManagerMenu);

void UiManagerMenu::Describe(engine::FieldList<UiManagerMenu>& f) {
    f.Field("uiMainBar", &UiManagerMenu::uiMainBar)
        .Field("uiStoreBar", &UiManagerMenu::uiStoreBar)
        .Field("uiScreenMainMenu", &UiManagerMenu::uiScreenMainMenu)
        .Field("uiScreenLobby", &UiManagerMenu::uiScreenLobby)
        .Field("uiScreenOptions", &UiManagerMenu::uiScreenOptions)
        .Field("uiScreenStoreCars", &UiManagerMenu::uiScreenStoreCars)
        .Field("uiScreenStoreMaps", &UiManagerMenu::uiScreenStoreMaps)
        .Field("uiScreenStoreBattery", &UiManagerMenu::uiScreenStoreBattery)
        .Field("uiScreenAchievements", &UiManagerMenu::uiScreenAchievements)
        .Field("uiScreenMpMain", &UiManagerMenu::uiScreenMpMain)
        .Field("uiScreenMpAfter", &UiManagerMenu::uiScreenMpAfter)
        .Field("uiScreenMpLeaderboard", &UiManagerMenu::uiScreenMpLeaderboard)
        .Field("screenObjects", &UiManagerMenu::screenObjects)
        .Field("loadingScreen", &UiManagerMenu::loadingScreen)
        .Field("noInternetScreen", &UiManagerMenu::noInternetScreen)
        .Field("quickPopUpWifiWarning", &UiManagerMenu::quickPopUpWifiWarning);
}

namespace {

bool IsStore(Screens screen) {
    return screen == Screens::StoreCars || screen == Screens::StoreMaps || screen == Screens::StoreBattery;
}

// A missing hub or missing car preferences counts as no sale, so back then works as usual in the
// car store.
bool CarSaleRuns() {
    const GameSettings* hub = GameSettings::Instance();
    return hub && hub->carPreferences && hub->carPreferences->carSaleManager.IsActive();
}

} // namespace

// The bands are a little wide so that near ratios still match: 1920 x 1080 is about 1.78 and falls
// in the 16:9 band. Ratios in the gaps, such as 1.6, and those below 1.3 give Other.
UiManagerMenu::ScreenAspectRatio UiManagerMenu::AspectRatioOf(float r) {
    if (r >= 1.45f && r <= 1.55f) {
        return ScreenAspectRatio::_3_2;
    }
    if (r >= 1.3f && r <= 1.4f) {
        return ScreenAspectRatio::_4_3;
    }
    if (r >= 1.7f && r <= 1.8f) {
        return ScreenAspectRatio::_16_9;
    }
    if (r > 1.8f) {
        return ScreenAspectRatio::_widerThen_16_9;
    }
    return ScreenAspectRatio::Other;
}

void UiManagerMenu::Awake() {
    // The menu cannot run without the managers of the loader scene.
    if (!engine::GameObject::FindWithTag("GameSettings")) {
        if (auto loaded = engine::SceneManager::LoadScene("Loader", engine::LoadSceneMode::Single); !loaded) {
            engine::Log::Error("UiManagerMenu: {}", loaded.error());
        }
        // Nothing below may run in this case: no screen is hidden or opened while the loader scene
        // is on its way in.
        return;
    }
    if (Controller* focus = Controller::Instance()) {
        // The controller outlives this menu, so roots from an earlier scene are dropped before the
        // new canvas is added.
        focus->canvasRootObjects.clear();
        focus->canvasRootObjects.emplace_back(gameObject);
        if (engine::GameObject* popups = engine::GameObject::Find("PopupCanvas")) {
            focus->canvasRootObjects.emplace_back(popups);
        }
    }
    rt = GetComponent<engine::ui::RectTransform>();
    DetectAspectRatio();
    graphicRaycaster = GetComponent<engine::ui::CanvasGroup>();
    // Screens may be left active in the scene while it is edited; they are hidden here so that the
    // first switch starts with none shown. The second loop catches screens that are referenced by
    // type but absent from screenObjects.
    for (const engine::Ref<engine::GameObject>& slot : screenObjects) {
        if (engine::GameObject* go = slot.Get()) {
            go->SetActive(false);
        }
    }
    for (Screens s : {Screens::MainMenu, Screens::Lobby, Screens::Options, Screens::StoreCars,
                      Screens::StoreMaps, Screens::StoreBattery, Screens::Achievements, Screens::MpMain,
                      Screens::MpAfter, Screens::MpLeaderboard}) {
        if (UiScreen* screen = ScreenFor(s)) {
            screen->gameObject->SetActive(false);
        }
    }
    // None marks the first switch: LeaveCurrentScreen then has nothing to hide and puts the main
    // menu on the stack as the way back.
    CurrentScreen = Screens::None;
    PreviousScreen = Screens::None;
    IsPreviousScreenLobby = false;
    IsPreviousScreenMpMain = false;
    Screens first = Screens::MainMenu;
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->MenuLoaded();
        if (loader->loadUiScreen != Screens::None) {
            first = loader->loadUiScreen;
        }
    }
    // The main menu is left out of this test because it is the fallback itself; if it is missing
    // too, SwitchToScreen refuses and logs it.
    if (!ScreenFor(first) && first != Screens::MainMenu) {
        // Asked for a screen this menu does not hold yet: the player arrives on the main menu.
        engine::Log::Warning("UiManagerMenu: the menu has no {} screen; it opens on the main menu",
                             ScreenName(first));
        first = Screens::MainMenu;
    }
    SwitchToScreen(first, 0.3f);
}

void UiManagerMenu::DetectAspectRatio() {
    float width = 0.0f;
    float height = 0.0f;
    if (const engine::ui::RectTransform* rect = rt.Get()) {
        width = rect->rect().width;
        height = rect->rect().height;
    }
    if (width <= 0.0f || height <= 0.0f) {
        // Not laid out yet: the canvas covers the screen.
        width = static_cast<float>(engine::Screen::width());
        height = static_cast<float>(engine::Screen::height());
    }
    // The height test covers a screen that also reports zero, where the division would have no
    // usable result.
    screenAspectRatio = height > 0.0f ? AspectRatioOf(width / height) : ScreenAspectRatio::Other;
}

void UiManagerMenu::OnEnable() {
    // OnDisable removes these by index, so the order here and there must stay the same; a handler
    // added in the middle shifts the ones after it.
    subscriptions = {
        GameSettings::OnWalletChanged.Add([this](WalletChange change) { WalletChanged(change); }),
        GameSettings::OnBatteryChanged.Add([this](BatteryChange) {
            if (IsShown() && uiMainBar) {
                uiMainBar->UpdateBattery();
            }
        }),
        BuildPreferences::OnInputModeChanged.Add([this] {
            if (IsShown()) {
                UpdateInputs();
            }
        }),
        CarPreferences::OnCarsChanged.Add([this](int selectedCar) { CarsChanged(selectedCar); }),
        CarSaleManager::OnOfferAccepted.Add([this] {
            if (IsShown() && uiMainBar) {
                uiMainBar->SetVisual();
            }
        }),
        MultiplayerData::OnLeagueRoundEnded.Add([this] {
            // This handler checks the instance but not the loader's scene, unlike the others, and
            // skips the switch when the main menu is already current.
            if (Instance() == this && CurrentScreen != Screens::MainMenu) {
                SwitchToScreen(Screens::MainMenu, 0.3f);
            }
        }),
    };
}

void UiManagerMenu::OnDisable() {
    // Each index matches a position in the list built by OnEnable. The handlers capture this, so
    // one left behind would be called on a menu that is gone.
    GameSettings::OnWalletChanged.Remove(subscriptions[0]);
    GameSettings::OnBatteryChanged.Remove(subscriptions[1]);
    BuildPreferences::OnInputModeChanged.Remove(subscriptions[2]);
    CarPreferences::OnCarsChanged.Remove(subscriptions[3]);
    CarSaleManager::OnOfferAccepted.Remove(subscriptions[4]);
    MultiplayerData::OnLeagueRoundEnded.Remove(subscriptions[5]);
    // The switch routine dies with the hub; the focus controller lives on and must not stay blocked.
    pendingSwitch.reset();
    isSwitching = false;
    if (!mAllowInputs) {
        engine::Log::Warning("UiManagerMenu: left with menu input off; input is on again");
        // The flag is set directly rather than through SetAllowInputs, so this menu's own raycast
        // blocking is not touched while it goes away.
        mAllowInputs = true;
        if (Controller* focus = Controller::Instance()) {
            focus->SetAllowInputs(true);
        }
    }
}

// True when the loader says the menu scene is the loaded one and this object is the current
// instance; without a loader it is false, and the refresh handlers then do nothing.
bool UiManagerMenu::IsShown() {
    const UiLoader* loader = UiLoader::Instance();
    return loader && loader->sceneLoaded == SceneType::Menu && Instance() == this;
}

void UiManagerMenu::WalletChanged(WalletChange change) {
    UiMainBar* bar = uiMainBar.Get();
    if (!bar || !IsShown()) {
        return;
    }
    if (change == WalletChange::CoinsAdded || change == WalletChange::CoinsPaid) {
        bar->UpdateCoins(true, true);
    } else {
        // Whatever is not a coin change lands here, so a new WalletChange value would refresh the
        // blueprints unless it gets its own branch.
        bar->UpdateBlueprints(true, true);
    }
}

void UiManagerMenu::CarsChanged(int selectedCar) {
    auto* lobby = dynamic_cast<UiScreenLobby*>(uiScreenLobby.Get());
    // The selector is refreshed just while the lobby is current; in other screens a car change is
    // ignored here.
    if (!IsShown() || CurrentScreen != Screens::Lobby || !lobby || !lobby->uiCarSelector) {
        return;
    }
    // Skin -2: the car's own selected skin.
    lobby->uiCarSelector->InitAsSelector(selectedCar, -2, std::string(), 0);
}

UiScreen* UiManagerMenu::ScreenFor(Screens screen) const {
    switch (screen) {
    case Screens::MainMenu:
        return uiScreenMainMenu.Get();
    case Screens::Lobby:
        return uiScreenLobby.Get();
    case Screens::Options:
        return uiScreenOptions.Get();
    case Screens::StoreCars:
        return uiScreenStoreCars.Get();
    case Screens::StoreMaps:
        return uiScreenStoreMaps.Get();
    case Screens::StoreBattery:
        return uiScreenStoreBattery.Get();
    case Screens::Achievements:
        return uiScreenAchievements.Get();
    case Screens::MpMain:
        return uiScreenMpMain.Get();
    case Screens::MpAfter:
        return uiScreenMpAfter.Get();
    case Screens::MpLeaderboard:
        return uiScreenMpLeaderboard.Get();
    case Screens::None:
        break;
    }
    // Callers get null both for None and for a screen not wired up, so those that must tell the
    // two apart test for None first, as SwitchToScreen does.
    return nullptr;
}

// ---- input

void UiManagerMenu::SetAllowInputs(bool value) {
    // The wish is stored apart from its effect, so UpdateInputs can apply it again when the input
    // mode changes without altering it.
    mAllowInputs = value;
    UpdateInputs();
}

void UiManagerMenu::UpdateInputs() {
    SetAllowRaycasting(mAllowInputs);
    if (Controller* focus = Controller::Instance()) {
        focus->SetAllowInputs(mAllowInputs);
    }
}

bool UiManagerMenu::allowRaycasting() const {
    const engine::ui::CanvasGroup* group = graphicRaycaster.Get();
    return group && group->blocksRaycasts;
}

void UiManagerMenu::SetAllowRaycasting(bool value) {
    const BuildPreferences* build = BuildPreferences::Instance();
    // Raycasts need both the menu's permission and a build that uses them; with no preferences
    // present, the permission alone decides.
    const bool touch = build ? build->graphicRaycaster : true;
    if (engine::ui::CanvasGroup* group = graphicRaycaster.Get()) {
        group->blocksRaycasts = value && touch;
    }
}

bool UiManagerMenu::LoadingScreenVisibility() const {
    const engine::GameObject* go = loadingScreen.Get();
    return go && go->activeSelf();
}

void UiManagerMenu::SetLoadingScreenVisibility(bool visible) {
    if (engine::GameObject* go = loadingScreen.Get()) {
        go->SetActive(visible);
    }
}

bool UiManagerMenu::NoInternetScreenVisibility() const {
    const engine::GameObject* go = noInternetScreen.Get();
    return go && go->activeSelf();
}

void UiManagerMenu::SetNoInternetScreenVisibility(bool visible) {
    if (engine::GameObject* go = noInternetScreen.Get()) {
        go->SetActive(visible);
    }
}

void UiManagerMenu::ShowWifiWarning(const std::string& text, float seconds) {
    if (UiQuickPopUp* toast = quickPopUpWifiWarning.Get()) {
        toast->Show(text, seconds);
    } else {
        engine::Log::Warning("UiManagerMenu: no toast for \"{}\"", text);
    }
}

void UiManagerMenu::SelectFocusOnScreen() {
    if (UiScreen* screen = CurrentUiScreen.Get()) {
        screen->SelectFocusOnScreen();
    }
}

bool UiManagerMenu::StepBackWithinScreen() {
    UiScreen* screen = CurrentUiScreen.Get();
    return screen && screen->StepBack();
}

// ---- back

void UiManagerMenu::Update() {
    // Escape and pad B while typing belong to the text field: they end the edit, not the screen.
    if (engine::ui::InputField::Editing() || engine::ui::InputField::EditEndedThisFrame()) {
        return;
    }
    bool back = engine::Input::GetKeyDown(engine::KeyCode::Escape);
    // Escape works in any input mode, while the pad button counts just when the controller is
    // enabled.
    if (!back && Controller::IsEnabled()) {
        const Controller* focus = Controller::Instance();
        const PadController* pad = focus ? focus->pad() : nullptr;
        back = pad && pad->isPressed(ControllerButtons::BUTB);
    }
    if (back) {
        ExecuteBack();
    }
}

// Handles back in order of precedence: an open popup, then the input lock, then rules of the
// current screen, then the stack.
void UiManagerMenu::ExecuteBack() {
    PopupManager* popups = PopupManager::Instance();
    // The popup comes before the input check, so it can be dismissed even while a switch holds
    // menu input off.
    if (popups && popups->IsShowingPopUp()) {
        popups->HideActualPopupByTappingElsewhere();
        return;
    }
    // Input is off during a switch, so a second press cannot pop another stack entry before the
    // first one has arrived.
    if (!mAllowInputs) {
        return;
    }
    switch (CurrentScreen) {
    case Screens::MainMenu:
        // A second press before the asked popup shows asks for no second one.
        if (popups && !popups->IsQueued(PopupType::Quit)) {
            popups->ShowQuitPopup();
        }
        return;
    // No way back from this screen: the press is swallowed and the stack stays as it is.
    case Screens::MpAfter:
        return;
    case Screens::StoreCars:
        // While a sale runs, the press asks through a popup instead of leaving, and this comes
        // before any step within the store.
        if (CarSaleRuns()) {
            if (popups && !popups->IsQueued(PopupType::LeavingCarSale)) {
                popups->ShowLeavingCarSalePopup();
            }
            return;
        }
        // The store may use the press for a step of its own; the screen is left when it reports
        // none.
        if (StepBackWithinScreen()) {
            return;
        }
        break;
    default:
        break;
    }
    if (screensStack.empty()) {
        return;
    }
    // The entry is popped even when the target is replaced below. From main menu to MpMain to
    // MpLeaderboard the stack is main menu, MpMain; back pops MpMain, and leaving the board then
    // pushes MpLeaderboard. Without the fixed target for MpMain, the next back would return to the
    // board.
    Screens target = screensStack.back();
    screensStack.pop_back();
    if (CurrentScreen == Screens::MpLeaderboard) {
        target = Screens::MpMain;
    } else if (CurrentScreen == Screens::MpMain) {
        target = Screens::MainMenu;
        // Older entries would lead back from the main menu into screens already finished with, so
        // they go; the switch itself still pushes MpMain when leaving it.
        screensStack.clear();
    }
    SwitchToScreen(target, 0.3f);
}

// ---- the back stack

void UiManagerMenu::SwitchToLeaderboard(int leaderboardType, float delay) {
    startLeaderboardType = leaderboardType;
    // The board screen opens on the league it is told before it is shown.
    if (auto* board = dynamic_cast<UiScreenMpLeaderboard*>(uiScreenMpLeaderboard.Get())) {
        // Any value other than LEAGUE_SPECIAL opens the common board.
        board->startLeaderboardType = leaderboardType == LEAGUE_SPECIAL
                                          ? UiScreenMpLeaderboard::LeaderboardType::Special
                                          : UiScreenMpLeaderboard::LeaderboardType::Common;
    }
    SwitchToScreen(Screens::MpLeaderboard, delay);
}

void UiManagerMenu::AddToScreenStack(Screens screen, float delay) {
    // A zero delay acts at once, so the caller can rely on the stack right after the call;
    // otherwise the push happens later in a coroutine and may land after other changes.
    if (delay == 0.0f) {
        screensStack.push_back(screen);
        return;
    }
    StartCoroutine(IE_AddToScreenStack(screen, delay));
}

engine::Routine UiManagerMenu::IE_AddToScreenStack(Screens screen, float delay) {
    co_await engine::WaitForSeconds(delay);
    screensStack.push_back(screen);
}

void UiManagerMenu::ClearScreenStack(float delay) {
    // As with the push, a delayed clear also removes entries added during the wait.
    if (delay == 0.0f) {
        screensStack.clear();
        return;
    }
    StartCoroutine(IE_ClearScreenStack(delay));
}

engine::Routine UiManagerMenu::IE_ClearScreenStack(float delay) {
    co_await engine::WaitForSeconds(delay);
    screensStack.clear();
}

Screens UiManagerMenu::GetLastScreenFromStack() const {
    return screensStack.empty() ? Screens::None : screensStack.back();
}

// Stops a screen from stacking directly on itself, which would make one back press appear to do
// nothing. The same screen may still occur deeper down.
void UiManagerMenu::PushIfNotOnTop(Screens screen) {
    if (GetLastScreenFromStack() != screen) {
        screensStack.push_back(screen);
    }
}

// ---- the switch

void UiManagerMenu::SwitchToScreen(Screens screen, float delay) {
    // The check comes before input is turned off, so a refused request leaves the menu usable.
    // None passes: it means hiding the current screen and showing no other.
    if (screen != Screens::None && !ScreenFor(screen)) {
        engine::Log::Warning("UiManagerMenu: the menu has no {} screen; the switch is refused",
                             ScreenName(screen));
        return;
    }
    if (isSwitching) {
        // Two routines at once would hide the old screen twice and leave two screens shown.
        pendingSwitch = PendingSwitch{screen, delay};
        return;
    }
    StartSwitch(screen, delay);
}

void UiManagerMenu::StartSwitch(Screens screen, float delay) {
    // Input goes off before the delay starts, not when the routine first acts, so nothing can be
    // pressed during the wait. ArriveAt turns it on again for targets other than the lobby.
    SetAllowInputs(false);
    isSwitching = true;
    StartCoroutine("IE_SwitchToScreen", IE_SwitchToScreen(screen, delay));
}

engine::Routine UiManagerMenu::IE_SwitchToScreen(Screens target, float delay) {
    if (delay > 0.0f) {
        co_await engine::WaitForSeconds(delay);
    }
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->UpdateCoins(false, true);
        bar->UpdateBlueprints(false, true);
        bar->UpdateBattery();
        // The bar disappears before the old screen's hide clip; screens that need it get it back
        // in ArriveAt.
        if (target == Screens::MainMenu || target == Screens::Achievements) {
            bar->SetVisibility(false);
        }
    }
    // Must come before the wait below: it starts the hide and sets PreviousScreen, which the
    // warning names.
    LeaveCurrentScreen();
    float waited = 0.0f;
    // Waits frame by frame until the old screen reports itself inactive. The loop ends at once
    // when there is no old screen, as on the first switch.
    while (UiScreen* leaving = CurrentUiScreen.Get()) {
        if (!leaving->IsActivated()) {
            break;
        }
        if (waited >= HIDE_TIME_OUT) {
            engine::Log::Warning(
                "UiManagerMenu: the {} screen did not end its hide clip; it is hidden without it",
                ScreenName(PreviousScreen));
            // Does by hand what the end of the hide clip would have done, so a broken clip cannot
            // hold the menu with its input off.
            leaving->AnimationDeactivated();
            break;
        }
        co_await engine::WaitForEndOfFrame{};
        // Unscaled time keeps the time-out running even if the game's time scale is zero.
        waited += engine::Time::unscaledDeltaTime;
    }
    // Set before ArriveAt, so code run by the new screen's activation already reads the new value.
    CurrentScreen = target;
    ArriveAt(target);
    if (UiMainBar* bar = uiMainBar.Get()) {
        bar->SetVisual();
    }
    if (Controller* focus = Controller::Instance()) {
        focus->UpdateOutlines();
    }
    if (DailyBonusPreferences* bonus = DailyBonusPreferences::Instance()) {
        bonus->CheckDailyBonus();
    }
    // Arriving at the screen on top of the stack uses that entry up; otherwise back would lead to
    // the screen already shown. On a plain first start, the main menu pushed on leaving None is
    // removed here.
    if (!screensStack.empty() && screensStack.back() == target) {
        screensStack.pop_back();
    }
    isSwitching = false;
    if (pendingSwitch) {
        // Copied before the reset, which destroys the stored request. StartSwitch turns input off
        // again, so the screen just reached may be left without having been used.
        const PendingSwitch next = *pendingSwitch;
        pendingSwitch.reset();
        StartSwitch(next.screen, next.delay);
    }
}

void UiManagerMenu::LeaveCurrentScreen() {
    const Screens left = CurrentScreen;
    if (left == Screens::None) {
        // Gives a menu opened straight on another screen, such as the lobby, a way back to the
        // main menu.
        screensStack.push_back(Screens::MainMenu);
    } else {
        if (UiScreen* screen = CurrentUiScreen.Get()) {
            screen->Deactivate();
        }
        // Stores and achievements are never pushed here, so back passes over them: from lobby to a
        // store and on to another store, back still finds the lobby.
        if (!IsStore(left) && left != Screens::Achievements) {
            PushIfNotOnTop(left);
        }
        // These flags are raised on leaving and lowered in ArriveAt, so they can outlast several
        // switches.
        if (left == Screens::Lobby) {
            IsPreviousScreenLobby = true;
        } else if (left == Screens::MpMain) {
            IsPreviousScreenMpMain = true;
        }
    }
    PreviousScreen = left;
}

void UiManagerMenu::ArriveAt(Screens target) {
    UiMainBar* bar = uiMainBar.Get();
    UiStoreBar* storeBar = uiStoreBar.Get();
    auto showBar = [bar] {
        if (bar) {
            bar->SetVisibility(true);
        }
    };
    // With no target, the bar and input come on and the current screen is forgotten, so a later
    // switch does not wait for the hidden one.
    if (target == Screens::None) {
        showBar();
        SetAllowInputs(true);
        CurrentUiScreen = engine::Ref<UiScreen>();
        return;
    }
    UiScreen* screen = ScreenFor(target);
    const bool mpScreen =
        target == Screens::MpMain || target == Screens::MpAfter || target == Screens::MpLeaderboard;
    if (target == Screens::Lobby || IsStore(target) || target == Screens::MpMain ||
        target == Screens::MpLeaderboard) {
        showBar();
    }
    // The level carousel turns input on once it has settled on the pre-round screen.
    if (target != Screens::Lobby) {
        // Comes before Activate, so a screen that wants input off can still switch it off while
        // activating.
        SetAllowInputs(true);
    }
    // Set for a store whichever screen led there, not just after the lobby.
    if (IsStore(target)) {
        IsPreviousScreenLobby = true;
    } else if (target == Screens::MpMain) {
        IsPreviousScreenLobby = false;
    }
    if (screen) {
        screen->Activate();
    }
    if (storeBar) {
        storeBar->SetVisibility(IsStore(target));
        if (IsStore(target) || target == Screens::Achievements || mpScreen) {
            storeBar->Init(target);
        }
    }
    // Assigned after Activate, so during activation CurrentUiScreen still refers to the screen
    // being left.
    CurrentUiScreen = screen;
    // Lowered after Activate, which lets the arriving screen still read where the player came
    // from.
    if (target == Screens::MainMenu) {
        IsPreviousScreenLobby = false;
        IsPreviousScreenMpMain = false;
    } else if (target == Screens::Lobby) {
        IsPreviousScreenLobby = false;
    }
    if (bar) {
        bar->SetBatteryVisibility(!mpScreen);
    }
}

} // namespace quillory
