#include "app/MenuWalk.h"

#include "app/Game.h"
#include "engine/core/DateTime.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/UiLeaderboardController.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpLeaderboard.h"
#include "game/menu/UiScreenStoreCars.h"
#include "game/menu/UiStoreItemCar.h"
#include "game/menu/UiTierRewardController.h"
#include "game/modes/GameController.h"
#include "game/online/LoginInfo.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/Tutorial.h"
#include "game/ui/UiLoader.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/UiScrollRectCenter.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <thread>

namespace quillory {

namespace {

using Pad = engine::GamepadButton;
using Clock = std::chrono::steady_clock;

// Frames a switch may take before the walk calls the screen unreached: its 0.3 s delay, the old
// screen's hide clip and the new one's show clip, with room to spare.
constexpr int kSwitchFrames = 600;
// Frames after an arrival for the show clips to end before the screen is looked at.
constexpr int kShowFrames = 20;
// Frames the walk waits for the menu to take input again (the pre-round carousel gives it back).
constexpr int kInputFrames = 600;
constexpr int kSettleFrames = 1800;
// Frames a screen is left to finish opening before its steady frames are measured.
constexpr int kSteadyAfterFrames = 120;
// Frames after each press of a tour for what it moved (a carousel's glide, a panel's slide) to end.
constexpr int kTourFrames = 60;
// The car store's cards on a fresh start, one per car of the car table.
constexpr int kStoreCards = 12;
// Frames a popup the way in goes through takes to show, and to fade in before it takes a press.
constexpr int kPopupFrames = 60;
// Frames the walk gives the league service's answers (the login, a board), each with a short wait
// for the service's threads: about ten seconds in all.
constexpr int kServiceFrames = 3000;
constexpr auto kServiceWait = std::chrono::milliseconds(3);

UiManagerMenu* Menu() {
    return UiManagerMenu::Instance();
}

} // namespace

namespace {

// Presses of a button, `count` times over.
std::vector<Pad> Presses(Pad button, int count) {
    return std::vector<Pad>(static_cast<size_t>(std::max(count, 0)), button);
}

std::vector<Pad> Joined(std::initializer_list<std::vector<Pad>> parts) {
    std::vector<Pad> all;
    for (const std::vector<Pad>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace

const char* MenuWalkLeagueName(MenuWalkLeague league) {
    switch (league) {
    case MenuWalkLeague::Common:
        return "Common";
    case MenuWalkLeague::Special:
        return "Special";
    case MenuWalkLeague::Legendary:
        return "Legendary";
    case MenuWalkLeague::None:
        break;
    }
    return "";
}

const std::vector<MenuWalkRow>& MenuWalkRows() {
    // The pad routes start from each screen's default focus; taps name controls under MenuCanvas.
    // The options' tour switches the camera zoom off and on again, up from Back and back by the
    // buttons' row. A fresh start's car store opens on the second card (its badge: the car the wallet
    // can pay for) with the focus on its buy button. Its tour steps to the last card and on to the
    // first (the bought car), opens the skin mode, shows the next skin, leaves the mode and steps back.
    // Each row names only the fields it uses; the rest keep their defaults (GCC 12 warns about every
    // field a designated initializer leaves out, defaults or not).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    static const std::vector<MenuWalkRow> rows = {
        {.screen = Screens::Options,
         .from = Screens::MainMenu,
         .pad = {Pad::DpadDown, Pad::South},
         .taps = {"MenuCanvas/MainMenu/Options"},
         .tapBack = "MenuCanvas/Options/Back",
         .focus = "Back",
         .tour = Joined(
             {Presses(Pad::DpadUp, 3), Presses(Pad::South, 2), Presses(Pad::DpadDown, 3), {Pad::DpadLeft}})},
        {.screen = Screens::Lobby,
         .from = Screens::MainMenu,
         .pad = {Pad::South},
         .taps = {"MenuCanvas/MainMenu/Play"},
         .tapBack = "MenuCanvas/MainBar/Home",
         .focus = "Play",
         .barShown = true},
        {.screen = Screens::Achievements,
         .from = Screens::Lobby,
         .pad = {Pad::DpadLeft, Pad::South},
         .taps = {"MenuCanvas/Lobby/Achievements"},
         .tapBack = "MenuCanvas/Achievements/Back",
         .focus = "Back"},
        {.screen = Screens::StoreCars,
         .from = Screens::MainMenu,
         .pad = {Pad::DpadDown, Pad::DpadLeft, Pad::South},
         .taps = {"MenuCanvas/MainMenu/Store"},
         .tapBack = "MenuCanvas/MainBar/Back",
         .via = Screens::Lobby,
         .tapOnward = "MenuCanvas/MainBar/Home",
         .focus = "Buy",
         .barShown = true,
         .tour = Joined({Presses(Pad::DpadRight, kStoreCards - 2),
                         Presses(Pad::DpadLeft, kStoreCards - 1),
                         {Pad::South, Pad::DpadRight, Pad::East, Pad::DpadRight}})},
        // Store tabs never enter the stack, so a back press from a tab returns past the car store: the
        // tabs are reached from the main menu through the car store, down from its card to the tab
        // strip. The top bar shows Back, not Home, on a store, and it leads to the pre-round screen.
        {.screen = Screens::StoreMaps,
         .from = Screens::MainMenu,
         .pad = {Pad::DpadDown, Pad::DpadLeft, Pad::South, Pad::DpadDown, Pad::DpadRight, Pad::South},
         .taps = {"MenuCanvas/MainMenu/Store", "MenuCanvas/StoreBar/Tabs/Maps"},
         .tapBack = "MenuCanvas/MainBar/Back",
         .via = Screens::Lobby,
         .tapOnward = "MenuCanvas/MainBar/Home",
         .focus = "MenuStoreMapItem(Clone)",
         .barShown = true},
        // A fresh start's batteries are full, so neither offer takes a press: the focus stays on the tab.
        {.screen = Screens::StoreBattery,
         .from = Screens::MainMenu,
         .pad = {Pad::DpadDown, Pad::DpadLeft, Pad::South, Pad::DpadDown, Pad::DpadRight, Pad::DpadRight,
                 Pad::South},
         .taps = {"MenuCanvas/MainMenu/Store", "MenuCanvas/StoreBar/Tabs/Battery"},
         .tapBack = "MenuCanvas/MainBar/Back",
         .via = Screens::Lobby,
         .tapOnward = "MenuCanvas/MainBar/Home",
         .focus = "Battery",
         .barShown = true},
        // The league hub is reached as a player reaches it: out of batteries, the pre-round screen's
        // Play raises the out-of-batteries popup, whose multiplayer button opens the hub. Its back
        // leads to the main menu and empties the stack.
        {.screen = Screens::MpMain,
         .from = Screens::MainMenu,
         .pad = {Pad::South, Pad::South, Pad::DpadDown, Pad::South},
         .taps = {"MenuCanvas/MainMenu/Play", "MenuCanvas/Lobby/Play",
                  "PopupCanvas/EnergyRefillPopup/Panel/Multiplayer"},
         .tapBack = "MenuCanvas/MainBar/Home",
         .focus = "Play",
         .barShown = true,
         .through = Screens::Lobby,
         .popup = "EnergyRefillPopup",
         .spentBatteries = true,
         .online = true},
        // Each league's board from the hub: the two mini boards open theirs, the legendary one is the
        // board screen's third tab. The board's focus is its league's tab (Next shows only when the
        // board was not opened from the hub). The top bar's Back switches forward to the hub.
        {.screen = Screens::MpLeaderboard,
         .from = Screens::MpMain,
         .pad = {Pad::DpadUp, Pad::DpadLeft, Pad::South},
         .taps = {"MenuCanvas/MpMain/Tabs/Leaderboards/Common"},
         .tapBack = "MenuCanvas/MainBar/Back",
         .focus = "TabCommon",
         .barShown = true,
         .online = true,
         .league = MenuWalkLeague::Common},
        {.screen = Screens::MpLeaderboard,
         .from = Screens::MpMain,
         .pad = {Pad::DpadUp, Pad::South},
         .taps = {"MenuCanvas/MpMain/Tabs/Leaderboards/Special"},
         .tapBack = "MenuCanvas/MainBar/Back",
         .focus = "TabSpecial",
         .barShown = true,
         .online = true,
         .league = MenuWalkLeague::Special},
        {.screen = Screens::MpLeaderboard,
         .from = Screens::MpMain,
         .pad = {Pad::DpadUp, Pad::South, Pad::DpadRight, Pad::South},
         .taps = {"MenuCanvas/MpMain/Tabs/Leaderboards/Special",
                  "MenuCanvas/MpLeaderboard/Tabs/TabLegendary"},
         .tapBack = "MenuCanvas/MainBar/Back",
         .focus = "TabLegendary",
         .barShown = true,
         .online = true,
         .league = MenuWalkLeague::Legendary},
    };
#pragma GCC diagnostic pop
    return rows;
}

MenuWalk::MenuWalk(engine::Engine& engine, engine::InputSystem& devices, MenuWalkInput input,
                   uint64_t (*allocations)())
    : engine(engine), devices(devices), input(input), allocations(allocations) {}

void MenuWalk::Step() {
    const Clock::time_point start = Clock::now();
    engine.Step();
    ++scriptFrame;
    slowestStepMs =
        std::max(slowestStepMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

void MenuWalk::PressPad(engine::GamepadButton button) {
    devices.Play(engine::InputScript().PadButtonDown(0, 0, button).PadButtonUp(2, 0, button));
    for (int i = 0; i < 3; ++i) {
        Step();
    }
}

std::string MenuWalk::Tap(const std::string& path) {
    // A player taps once the control shows in full and takes input.
    for (int i = 0; i < kInputFrames; ++i) {
        const engine::GameObject* go = engine::GameObject::Find(path);
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (rect && go->activeInHierarchy()) {
            const engine::ui::CanvasGroup::Effect effect = engine::ui::CanvasGroup::EffectAt(go);
            const engine::Rect frame = rect->LaidOutFrame().World();
            if (effect.alpha >= 0.99f && effect.interactable && frame.width > 0 && frame.height > 0) {
                const engine::Vector2 at = frame.center();
                // Taps alternate between a finger and the mouse, so both reach every screen.
                if (taps++ % 2 == 0) {
                    devices.Play(engine::InputScript().TouchDown(0, 0, at).TouchUp(2, 0, at));
                } else {
                    devices.Play(
                        engine::InputScript().MouseMove(0, at).MouseDown(1, 0, at).MouseUp(3, 0, at));
                }
                for (int k = 0; k < 4; ++k) {
                    Step();
                }
                return {};
            }
        }
        Step();
    }
    return "the control " + path + " never showed to be tapped";
}

void MenuWalk::WaitForInput() {
    for (int i = 0; i < kInputFrames; ++i) {
        const UiManagerMenu* menu = Menu();
        const PopupManager* popups = PopupManager::Instance();
        if (popups && popups->IsShowingPopUp()) {
            const PopupTemplate* shown = popups->GetActualPopup();
            if (shown && !keptPopup.empty() && shown->gameObject->name == keptPopup) {
                // Its fade-in, before it takes a press.
                for (int k = 0; k < kPopupFrames; ++k) {
                    Step();
                }
                return;
            }
            ClosePopup();
            continue;
        }
        if (menu && menu->allowInputs() && !menu->isSwitching && !(popups && popups->IsShowingPopUp())) {
            return;
        }
        Step();
    }
}

// A popup the menu raised on the way (the consent popup of a first run, the daily bonus) is closed as
// a player closes it: by pad, A on its focus (the popups focus their accepting button) and then B;
// by pointer, its accepting button, else a tap beside it.
void MenuWalk::ClosePopup() {
    const PopupManager* popups = PopupManager::Instance();
    const PopupTemplate* popup = popups ? popups->GetActualPopup() : nullptr;
    if (!popup) {
        Step();
        return;
    }
    const std::string name = popup->gameObject->name;
    if (closedPopups.empty() || closedPopups.back() != name) {
        closedPopups.push_back(name);
    }
    // The popup fades in before it takes input, and out before the menu takes it again.
    const auto stillShown = [&] {
        const PopupManager* now = PopupManager::Instance();
        return now && now->IsShowingPopUp() && now->GetActualPopup() == popup;
    };
    const auto wait = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Step();
        }
    };
    wait(30);
    if (input == MenuWalkInput::Pad) {
        for (Pad button : {Pad::South, Pad::East}) {
            if (stillShown()) {
                PressPad(button);
                wait(60);
            }
        }
        return;
    }
    engine::Vector2 at{4, 4};
    for (const char* accept : {"Panel/Claim", "Panel/Ok"}) {
        const engine::Transform* button = popup->transform->Find(accept);
        const auto* rect = button ? button->gameObject->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (rect && button->gameObject->activeInHierarchy()) {
            at = rect->LaidOutFrame().World().center();
            break;
        }
    }
    devices.Play(engine::InputScript().TouchDown(0, 0, at).TouchUp(2, 0, at));
    wait(60);
}

void MenuWalk::ModelForward(Screens target) {
    switch (current) {
    case Screens::None:
        stack.push_back(Screens::MainMenu);
        break;
    case Screens::StoreCars:
    case Screens::StoreMaps:
    case Screens::StoreBattery:
    case Screens::Achievements:
        break;
    default:
        if (stack.empty() || stack.back() != current) {
            stack.push_back(current);
        }
        break;
    }
    current = target;
    if (!stack.empty() && stack.back() == target) {
        stack.pop_back();
    }
}

Screens MenuWalk::ModelBack() {
    if (stack.empty()) {
        return current;
    }
    Screens target = stack.back();
    stack.pop_back();
    if (current == Screens::MpLeaderboard) {
        target = Screens::MpMain;
    } else if (current == Screens::MpMain) {
        target = Screens::MainMenu;
        stack.clear();
    }
    ModelForward(target);
    return target;
}

std::string MenuWalk::Arrive(Screens expected, const std::string& focus, bool barShown,
                             const std::string& label) {
    MenuArrival seen;
    const uint64_t allocationsBefore = allocations ? allocations() : 0;
    const Clock::time_point start = Clock::now();
    auto arrived = [&] {
        const UiManagerMenu* menu = Menu();
        return menu && menu->CurrentScreen == expected && !menu->isSwitching;
    };
    for (; seen.frames < kSwitchFrames + kShowFrames; ++seen.frames) {
        if (arrived() && seen.frames >= kShowFrames) {
            break;
        }
        const Clock::time_point frameStart = Clock::now();
        Step();
        seen.slowestFrameMs =
            std::max(seen.slowestFrameMs,
                     std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
    }
    seen.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() + inputMs;
    seen.slowestFrameMs = std::max(seen.slowestFrameMs, inputSlowestMs);
    seen.allocations = (allocations ? allocations() - allocationsBefore : 0) + inputAllocations;
    seen.frames += inputFrames;
    const UiManagerMenu* menu = Menu();
    if (!menu || !arrived()) {
        const PopupManager* popups = PopupManager::Instance();
        return fmt::format("{}: the screen {} was not reached (the menu is on {}{}{})", label,
                           ScreenName(expected), menu ? ScreenName(menu->CurrentScreen) : "no menu at all",
                           menu && !menu->allowInputs() ? ", taking no input" : "",
                           popups && popups->IsShowingPopUp() ? ", a popup showing" : "");
    }
    seen.screen = menu->CurrentScreen;
    // A screen's opening may hold input (the car store's badge animation centres its card first, a
    // board fades its league in and draws its lines); the focus is what a player finds once the screen
    // takes input, and those frames count with the switch.
    const uint64_t waitAllocationsBefore = allocations ? allocations() : 0;
    const int waitFramesBefore = scriptFrame;
    const Clock::time_point waitStart = Clock::now();
    slowestStepMs = 0;
    WaitForInput();
    seen.milliseconds += std::chrono::duration<double, std::milli>(Clock::now() - waitStart).count();
    seen.slowestFrameMs = std::max(seen.slowestFrameMs, slowestStepMs);
    seen.allocations += allocations ? allocations() - waitAllocationsBefore : 0;
    seen.frames += scriptFrame - waitFramesBefore;
    seen.focus = Focus();
    seen.barShown = menu->uiMainBar && menu->uiMainBar->visibility();
    seen.stack = menu->screensStack;
    arrivals.push_back(seen);
    if (input == MenuWalkInput::Pad && !focus.empty() && seen.focus != focus) {
        return fmt::format("{}: on {} the focus is on \"{}\", not \"{}\"", label, ScreenName(expected),
                           seen.focus, focus);
    }
    if (seen.barShown != barShown) {
        return fmt::format("{}: on {} the top bar is {}", label, ScreenName(expected),
                           seen.barShown ? "shown" : "hidden");
    }
    if (seen.stack != stack) {
        auto names = [](const std::vector<Screens>& screens) {
            std::string all;
            for (Screens s : screens) {
                all += (all.empty() ? "" : ",") + std::string(ScreenName(s));
            }
            return "[" + all + "]";
        };
        return fmt::format("{}: on {} the back stack is {}, not {}", label, ScreenName(expected),
                           names(seen.stack), names(stack));
    }
    return {};
}

// A press on the way to a screen that opened another one: a player waits for that one to show and
// give the focus to its default control before pressing on.
void MenuWalk::PassThrough() {
    const UiManagerMenu* menu = Menu();
    if (!menu || (!menu->isSwitching && menu->CurrentScreen == current)) {
        return;
    }
    for (int i = 0, shown = 0; i < kSwitchFrames && shown < kShowFrames; ++i) {
        shown = Menu() && !Menu()->isSwitching ? shown + 1 : 0;
        Step();
    }
    WaitForInput();
}

std::string MenuWalk::Focus() const {
    const engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    const engine::GameObject* selected = events ? events->currentSelectedGameObject() : nullptr;
    return selected ? selected->name : "";
}

std::string MenuWalk::Tour(const MenuWalkRow& row) {
    if (row.tour.empty()) {
        return {};
    }
    const UiManagerMenu* menu = Menu();
    std::string seen;
    for (Pad button : row.tour) {
        WaitForInput();
        seen += (seen.empty() ? "" : ", ") + Focus();
        if (button == Pad::South) {
            const engine::ui::EventSystem* events = engine::ui::EventSystem::current();
            const engine::GameObject* selected = events ? events->currentSelectedGameObject() : nullptr;
            std::string path = selected ? selected->name : "nothing";
            for (const engine::Transform* up = selected ? selected->transform->parent() : nullptr;
                 up && up->gameObject->name != "MenuCanvas"; up = up->parent()) {
                path = up->gameObject->name + "/" + path;
            }
            tourPresses.push_back(path);
        }
        PressPad(button);
        for (int i = 0; i < kTourFrames; ++i) {
            Step();
        }
        if (!menu || menu->CurrentScreen != row.screen) {
            return "the tour left the screen";
        }
    }
    WaitForInput();
    if (const std::string focus = Focus(); focus != row.focus) {
        return fmt::format("after the tour (pressed on {}) the focus is on \"{}\", not \"{}\"", seen, focus,
                           row.focus);
    }
    return {};
}

void MenuWalk::MeasureSteady(Screens screen, MenuWalkLeague league) {
    MenuSteadyFrames figures;
    figures.screen = screen;
    figures.league = league;
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(steadyFrames));
    // The screen's own openings (count-ups, the carousel's glide, fades of its parts) run out first.
    for (int i = 0; i < kSteadyAfterFrames; ++i) {
        Step();
    }
    const uint64_t before = allocations ? allocations() : 0;
    for (int i = 0; i < steadyFrames; ++i) {
        const Clock::time_point start = Clock::now();
        Step();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    figures.allocationsPerFrame =
        allocations && steadyFrames > 0
            ? static_cast<double>(allocations() - before) / static_cast<double>(steadyFrames)
            : 0.0;
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        auto at = [&](double q) {
            const size_t index = static_cast<size_t>(std::ceil(q * static_cast<double>(micros.size()))) - 1;
            return micros[std::min(index, micros.size() - 1)];
        };
        figures.p50Micros = at(0.5);
        figures.p99Micros = at(0.99);
    }
    steady.push_back(figures);
}

// The input that starts a switch is timed with it.
void MenuWalk::BeginInput() {
    inputStart = Clock::now();
    inputAllocationsBefore = allocations ? allocations() : 0;
    inputFramesBefore = scriptFrame;
}

void MenuWalk::EndInput() {
    inputMs = std::chrono::duration<double, std::milli>(Clock::now() - inputStart).count();
    inputSlowestMs = 0;
    inputAllocations = allocations ? allocations() - inputAllocationsBefore : 0;
    inputFrames = scriptFrame - inputFramesBefore;
}

std::string MenuWalk::Visit(size_t index) {
    const std::vector<MenuWalkRow>& rows = MenuWalkRows();
    const MenuWalkRow& row = rows[index];
    const std::string shown =
        row.league == MenuWalkLeague::None
            ? std::string(ScreenName(row.screen))
            : fmt::format("{} ({})", ScreenName(row.screen), MenuWalkLeagueName(row.league));
    const std::string label = "to " + shown;
    if (current != row.from) {
        return fmt::format("{}: the row opens it from {}, but the walk is on {}", label, ScreenName(row.from),
                           ScreenName(current));
    }
    if (row.online) {
        if (std::string why = AwaitOnline(label); !why.empty()) {
            return why;
        }
    }
    GameSettings* hub = GameSettings::Instance();
    const int batteries = hub ? static_cast<int>(hub->data.battery) : 0;
    const engine::DateTime refill = hub ? hub->data.batteryRefillTime : engine::DateTime();
    if (row.spentBatteries && hub) {
        // The next battery far off, so none comes back on the way.
        hub->data.battery = 0;
        hub->data.batteryRefillTime = engine::DateTime::UtcNow().AddMinutes(20);
        if (UiManagerMenu* menu = Menu(); menu && menu->uiMainBar) {
            menu->uiMainBar->UpdateBattery();
        }
    }
    keptPopup = row.popup;
    if (input == MenuWalkInput::Pad) {
        for (size_t i = 0; i < row.pad.size(); ++i) {
            WaitForInput();
            if (i + 1 == row.pad.size()) {
                BeginInput();
            }
            PressPad(row.pad[i]);
            if (i + 1 < row.pad.size()) {
                AwaitKeptPopup();
                PassThrough();
            }
        }
    } else {
        for (size_t i = 0; i < row.taps.size(); ++i) {
            WaitForInput();
            if (i + 1 == row.taps.size()) {
                BeginInput();
            }
            if (std::string why = Tap(row.taps[i]); !why.empty()) {
                keptPopup.clear();
                return label + ": " + why;
            }
            if (i + 1 < row.taps.size()) {
                AwaitKeptPopup();
                PassThrough();
            }
        }
    }
    keptPopup.clear();
    EndInput();
    if (row.through != Screens::None) {
        ModelForward(row.through);
    }
    ModelForward(row.screen);
    if (std::string why = Arrive(row.screen, row.focus, row.barShown, label); !why.empty()) {
        return why;
    }
    if (row.league != MenuWalkLeague::None) {
        if (std::string why = AwaitBoard(row, label); !why.empty()) {
            return why;
        }
    }
    MeasureSteady(row.screen, row.league);
    if (input == MenuWalkInput::Pad) {
        if (std::string why = Tour(row); !why.empty()) {
            return label + ": " + why;
        }
    }
    for (size_t child = 0; child < rows.size(); ++child) {
        if (child != index && rows[child].built && rows[child].from == row.screen) {
            if (std::string why = Visit(child); !why.empty()) {
                return why;
            }
        }
    }
    const std::string backLabel = "back from " + shown;
    WaitForInput();
    BeginInput();
    Screens target = row.from;
    if (input == MenuWalkInput::Pad) {
        PressPad(Pad::East);
        target = ModelBack();
    } else {
        if (std::string why = Tap(row.tapBack); !why.empty()) {
            return backLabel + ": " + why;
        }
        if (row.via != Screens::None) {
            ModelForward(row.via);
            for (int i = 0, shown = 0; i < kSwitchFrames && shown < kShowFrames; ++i) {
                const UiManagerMenu* menu = Menu();
                shown = menu && menu->CurrentScreen == row.via && !menu->isSwitching ? shown + 1 : 0;
                Step();
            }
            WaitForInput();
            if (std::string why = Tap(row.tapOnward); !why.empty()) {
                return fmt::format("{} by {}: {}", backLabel, ScreenName(row.via), why);
            }
            ModelForward(row.from);
        } else if (row.tapBackPops) {
            target = ModelBack();
        } else {
            ModelForward(row.from);
        }
    }
    EndInput();
    if (target != row.from) {
        return fmt::format("{}: by the hub's rules it leads to {}, not back to {}", backLabel,
                           ScreenName(target), ScreenName(row.from));
    }
    std::string focus = "Play";
    bool barShown = false;
    for (const MenuWalkRow& parent : rows) {
        if (parent.screen == row.from) {
            focus = parent.focus;
            barShown = parent.barShown;
        }
    }
    std::string why = Arrive(row.from, focus, barShown, backLabel);
    if (row.spentBatteries && hub) {
        hub->data.battery = batteries;
        hub->data.batteryRefillTime = refill;
        if (UiManagerMenu* menu = Menu(); menu && menu->uiMainBar) {
            menu->uiMainBar->UpdateBattery();
        }
    }
    return why;
}

// A player presses on in a popup the way in raises once it shows.
void MenuWalk::AwaitKeptPopup() {
    for (int i = 0; !keptPopup.empty() && i < kPopupFrames; ++i) {
        const PopupManager* popups = PopupManager::Instance();
        const PopupTemplate* shown = popups && popups->IsShowingPopUp() ? popups->GetActualPopup() : nullptr;
        if (shown && shown->gameObject->name == keptPopup) {
            return;
        }
        Step();
    }
}

// The league rows need the game logged in with the league settings loaded, as the hub's way in does
// (the out-of-batteries popup shows "no internet" otherwise).
std::string MenuWalk::AwaitOnline(const std::string& label) {
    const auto online = [] {
        const LoginInfo* login = LoginInfo::getInstance();
        const MultiplayerData* data = MultiplayerData::Instance();
        return login && login->IsPlayerLoggedIn() && data && data->multiplayerSettingsLoaded();
    };
    for (int i = 0; i < kServiceFrames && !online(); ++i) {
        std::this_thread::sleep_for(kServiceWait);
        Step();
    }
    return online() ? std::string() : label + ": the game is not logged in to the league service";
}

// A board arrives with its league selected, its lines drawn and its tier strip built.
std::string MenuWalk::AwaitBoard(const MenuWalkRow& row, const std::string& label) {
    UiManagerMenu* menu = Menu();
    const auto* screen =
        dynamic_cast<const UiScreenMpLeaderboard*>(menu ? menu->ScreenFor(Screens::MpLeaderboard) : nullptr);
    const UiLeaderboardController* list = screen ? screen->leaderboardController.Get() : nullptr;
    const UiTierRewardController* strip = screen ? screen->tierRewardController.Get() : nullptr;
    if (!list || !strip) {
        return label + ": the board screen has no board";
    }
    const LeagueBoard want = row.league == MenuWalkLeague::Special     ? LeagueBoard::Special
                             : row.league == MenuWalkLeague::Legendary ? LeagueBoard::Legendary
                                                                       : LeagueBoard::Common;
    const auto loaded = [&] {
        return screen->selectedLeaderboard == want && list->ShownLeague() == want && list->isLoaded &&
               !list->lines.empty() && !strip->tierRewards.empty();
    };
    // The lines are drawn when the answer comes: those frames belong to the switch a player sees, so
    // their time (the waits for the service left out) and allocations join the arrival's figures.
    double frameMs = 0;
    double slowestMs = 0;
    uint64_t allocated = 0;
    for (int i = 0; i < kServiceFrames && !loaded(); ++i) {
        std::this_thread::sleep_for(kServiceWait);
        const uint64_t before = allocations ? allocations() : 0;
        const Clock::time_point start = Clock::now();
        Step();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        allocated += allocations ? allocations() - before : 0;
        frameMs += ms;
        slowestMs = std::max(slowestMs, ms);
    }
    if (!loaded()) {
        return fmt::format("{}: the {} board did not show its lines and tiers (lines {}, tiers {})", label,
                           MenuWalkLeagueName(row.league), list->lines.size(), strip->tierRewards.size());
    }
    if (!arrivals.empty()) {
        MenuArrival& seen = arrivals.back();
        seen.league = row.league;
        seen.boardLines = static_cast<int>(list->lines.size());
        seen.milliseconds += frameMs;
        seen.slowestFrameMs = std::max(seen.slowestFrameMs, slowestMs);
        seen.allocations += allocated;
    }
    return {};
}

std::string MenuWalk::Run() {
    const UiManagerMenu* menu = Menu();
    if (!menu || menu->CurrentScreen != Screens::MainMenu) {
        return "the walk starts on the main menu, which is not showing";
    }
    Settle();
    current = Screens::MainMenu;
    stack = menu->screensStack;
    MeasureSteady(Screens::MainMenu);
    const std::vector<MenuWalkRow>& rows = MenuWalkRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].built && rows[i].from == Screens::MainMenu) {
            if (std::string why = Visit(i); !why.empty()) {
                return why;
            }
        }
    }
    return {};
}

std::string MenuWalk::BuyCheapestCar(int& car, int& price) {
    car = -1;
    price = 0;
    const std::string label = "buying a car";
    const std::vector<MenuWalkRow>& rows = MenuWalkRows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const MenuWalkRow& r) { return r.screen == Screens::StoreCars; });
    if (input != MenuWalkInput::Pad || row == rows.end() || current != row->from) {
        return label + ": the purchase is made by pad from the main menu";
    }
    for (size_t i = 0; i < row->pad.size(); ++i) {
        WaitForInput();
        if (i + 1 == row->pad.size()) {
            BeginInput();
        }
        PressPad(row->pad[i]);
        if (i + 1 < row->pad.size()) {
            PassThrough();
        }
    }
    EndInput();
    ModelForward(Screens::StoreCars);
    // The store opens on the selected car's card now that its badge has been seen: any focus will do.
    if (std::string why = Arrive(Screens::StoreCars, "", row->barShown, label); !why.empty()) {
        return why;
    }
    UiManagerMenu* menu = Menu();
    const auto* store =
        dynamic_cast<const UiScreenStoreCars*>(menu ? menu->uiScreenStoreCars.Get() : nullptr);
    const GameSettings* hub = GameSettings::Instance();
    const CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    UiScrollRectCenter* carousel = store ? store->uiScrollRectCenter.Get() : nullptr;
    if (!store || !hub || !cars || !carousel) {
        return label + ": the car store has no cards";
    }
    const int coinsBefore = hub->data.coins;
    // The cheapest card whose coin button the wallet can pay; the first in display order on a tie.
    int target = -1;
    for (int position = 0; position < store->itemCounts(); ++position) {
        const UiStoreItemCar* card = store->Item(position);
        const bool forCoins =
            card && (card->state == CarState::unlocked || card->state == CarState::earlyAccess);
        if (forCoins && card->price <= coinsBefore && (target < 0 || card->price < price)) {
            target = position;
            price = card->price;
        }
    }
    if (target < 0) {
        return fmt::format("{}: no car costs {} coins or less", label, coinsBefore);
    }
    for (int steps = 0; carousel->currentCenteredIndex != target; ++steps) {
        if (steps > store->itemCounts()) {
            return fmt::format("{}: the carousel did not step to card {}", label, target);
        }
        WaitForInput();
        PressPad(carousel->currentCenteredIndex < target ? Pad::DpadRight : Pad::DpadLeft);
        for (int i = 0; i < kTourFrames; ++i) {
            Step();
        }
    }
    WaitForInput();
    car = store->Item(target)->currentCarIndex;
    PressPad(Pad::South);
    for (int i = 0; i < kTourFrames; ++i) {
        Step();
    }
    WaitForInput();
    const CarSettings& bought = cars->carSettings[static_cast<size_t>(car)];
    if (bought.state != CarState::bought || cars->SelectedCarIndex() != car) {
        return fmt::format("{}: car {} was not bought and selected (A pressed on \"{}\")", label, car,
                           Focus());
    }
    if (static_cast<int>(hub->data.coins) != coinsBefore - price) {
        return fmt::format("{}: car {} took {} coins, not its price {}", label, car,
                           coinsBefore - static_cast<int>(hub->data.coins), price);
    }
    WaitForInput();
    BeginInput();
    PressPad(Pad::East);
    EndInput();
    if (Screens back = ModelBack(); back != Screens::MainMenu) {
        return fmt::format("{}: by the hub's rules a back press leads to {}", label, ScreenName(back));
    }
    return Arrive(Screens::MainMenu, "Play", false, "back from StoreCars after buying a car");
}

std::string EnterMainMenu(engine::Engine& engine, engine::InputSystem& devices, MenuWalkInput input) {
    if (input == MenuWalkInput::Pad) {
        devices.Play(engine::InputScript().PadConnect(0, 0));
        engine.Step();
    }
    if (auto loaded = engine::SceneManager::LoadScene(STARTUP_SCENE); !loaded) {
        return "the start-up scene could not be loaded: " + loaded.error();
    }
    bool tutorialPassed = false;
    for (int i = 0; i < kSettleFrames && engine.IsRunning(); ++i) {
        UiLoader* loader = UiLoader::Instance();
        const UiManagerMenu* menu = Menu();
        if (loader && loader->sceneLoaded == SceneType::Menu && menu &&
            menu->CurrentScreen == Screens::MainMenu && !menu->isSwitching) {
            for (int k = 0; k < kShowFrames; ++k) {
                engine.Step();
            }
            return {};
        }
        if (!tutorialPassed && loader && GameController::Instance()) {
            tutorialPassed = true;
            if (Tutorial* tutorial = Tutorial::Instance()) {
                tutorial->SetState(TutorialState::Done);
            }
            loader->LoadMenu(Screens::MainMenu);
        }
        engine.Step();
    }
    return "the game did not arrive in the menu's main screen";
}

} // namespace quillory
