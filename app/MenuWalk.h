#pragma once

#include "engine/input/Gamepad.h"
#include "game/core/Screens.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
class InputSystem;
} // namespace engine

namespace quillory {

// The league a board row shows on arrival.
enum class MenuWalkLeague { None, Common, Special, Legendary };

const char* MenuWalkLeagueName(MenuWalkLeague league);

// One menu screen of the walk: how a player reaches it from the screen it is opened from, what
// shows on arrival, and how a pointer leads back. The walk visits the rows depth first: a row's
// children (the rows opened from its screen) come after it, and every visit ends with a way back.
struct MenuWalkRow {
    Screens screen;
    Screens from;
    // Pad buttons pressed from the default focus of `from`; the last one opens the screen.
    std::vector<engine::GamepadButton> pad;
    // The controls a pointer taps in turn from `from` (paths from the menu canvas, or from the popup
    // canvas in the row's `popup`); the last one opens the screen, each earlier one a screen or the
    // popup on the way.
    std::vector<std::string> taps;
    // The control a pointer taps to leave again, and whether it acts as a back press (popping the
    // stack) or switches forward to `from`.
    std::string tapBack;
    bool tapBackPops = false;
    // A way back through another screen: `tapBack` switches forward to `via`, where `tapOnward` leads
    // on to `from` (the top bar's Back on a store leads to the pre-round screen, whose Home leads on).
    Screens via = Screens::None;
    std::string tapOnward;
    // On arrival: the default focus a pad finds, and whether the top bar shows.
    std::string focus;
    bool barShown = false;
    // False for a screen whose slot is still empty on this branch; the walk skips the row.
    bool built = true;
    // A screen the way in passes on its way (it enters the back stack as the screen left for the next).
    Screens through = Screens::None;
    // A popup the way in goes through: the walk leaves it up and presses or taps on in it.
    std::string popup;
    // The way in needs spent batteries (the out-of-batteries popup leads to the league hub): the walk
    // empties them first and fills them again once the row is left.
    bool spentBatteries = false;
    // The row needs the game logged in to the league service with its settings loaded.
    bool online = false;
    // A board row: the league it shows, loaded with at least one line, on arrival.
    MenuWalkLeague league = MenuWalkLeague::None;
    // A pad player's look around the screen on arrival, before the rows opened from it: presses that
    // change something and change it back, ending on the default focus again.
    std::vector<engine::GamepadButton> tour;
};

// The walk's screens in visiting order.
const std::vector<MenuWalkRow>& MenuWalkRows();

enum class MenuWalkInput { Pad, Pointer };

// What the walk saw when a switch had arrived.
struct MenuArrival {
    Screens screen = Screens::None;
    std::string focus; // the selected control's name; empty when none
    bool barShown = false;
    std::vector<Screens> stack;
    MenuWalkLeague league = MenuWalkLeague::None;
    int boardLines = 0;
    int frames = 0;            // from the input to the arrival, the show clips included
    double milliseconds = 0;   // those frames' time
    double slowestFrameMs = 0; // the slowest of them
    uint64_t allocations = 0;  // what they allocated
};

// A screen left alone: its steady frames' time and allocations.
struct MenuSteadyFrames {
    Screens screen = Screens::None;
    MenuWalkLeague league = MenuWalkLeague::None;
    double p50Micros = 0;
    double p99Micros = 0;
    double allocationsPerFrame = 0;
};

// Walks the menu as a player does, by the rows above, through the input system only: pad presses
// (the pad connected by EnterMainMenu keeps the menu in gamepad mode) or taps. Every arrival is checked
// against its row (screen, focus by pad, top bar) and against the back stack the hub's rules give;
// the first difference ends the walk. The menu must be showing its main screen, settled.
class MenuWalk {
public:
    // `allocations` reads the program's count of heap allocations; without one none are counted.
    MenuWalk(engine::Engine& engine, engine::InputSystem& devices, MenuWalkInput input,
             uint64_t (*allocations)() = nullptr);

    // Closes what the menu raised on arrival (a first run's daily bonus) and waits until the main
    // menu takes input; Run does it first, a caller may do it before looking at the wallet.
    void Settle() { WaitForInput(); }
    // Empty when every built screen was reached as its row says; else what went wrong, naming the
    // screen.
    std::string Run();

    const std::vector<MenuArrival>& Arrivals() const { return arrivals; }
    const std::vector<MenuSteadyFrames>& Steady() const { return steady; }
    // The controls an A press of a tour acted on, in order ("Options/Sound").
    const std::vector<std::string>& TourPresses() const { return tourPresses; }

    // From the main menu by pad: opens the car store, steps to the card of the cheapest car the wallet
    // can pay for (coins, unlocked or early access), buys it and goes back to the main menu. Empty
    // when it was bought, else why not; `car` is the car's index, `price` what it cost.
    std::string BuyCheapestCar(int& car, int& price);

    // The popups the menu raised on the way that the walk closed as a player would, by name.
    const std::vector<std::string>& PopupsClosed() const { return closedPopups; }

    // Frames a screen is left alone after each arrival, measured for its steady figures.
    int steadyFrames = 120;

private:
    std::string Visit(size_t row);
    std::string Tour(const MenuWalkRow& row);
    std::string Focus() const;
    void PassThrough();
    std::string Arrive(Screens expected, const std::string& focus, bool barShown, const std::string& label);
    void PressPad(engine::GamepadButton button);
    std::string Tap(const std::string& path);
    void Step();
    void WaitForInput();
    void ClosePopup();
    void BeginInput();
    void EndInput();
    void MeasureSteady(Screens screen, MenuWalkLeague league = MenuWalkLeague::None);
    std::string AwaitOnline(const std::string& label);
    std::string AwaitBoard(const MenuWalkRow& row, const std::string& label);
    void AwaitKeptPopup();
    // The hub's stack rules, for what each arrival should leave on the stack.
    void ModelForward(Screens target);
    Screens ModelBack();

    engine::Engine& engine;
    engine::InputSystem& devices;
    MenuWalkInput input;
    uint64_t (*allocations)();
    int scriptFrame = 0;
    // The slowest frame Step ran since it was last reset.
    double slowestStepMs = 0;
    std::string keptPopup;
    int taps = 0;
    std::vector<std::string> closedPopups;
    std::vector<std::string> tourPresses;
    // The input that starts a switch, timed with it.
    std::chrono::steady_clock::time_point inputStart;
    uint64_t inputAllocationsBefore = 0;
    int inputFramesBefore = 0;
    double inputMs = 0;
    double inputSlowestMs = 0;
    uint64_t inputAllocations = 0;
    int inputFrames = 0;
    Screens current = Screens::MainMenu;
    std::vector<Screens> stack;
    std::vector<MenuArrival> arrivals;
    std::vector<MenuSteadyFrames> steady;
};

// From a started host: loads the start-up scene and steps until the menu shows its main screen,
// settled. A first run's tutorial round is passed over as a finished one is: the record marks it
// done and the loader opens the menu. For a pad walk the pad is connected first, as a player's pad
// is there from the start, so the popups of the way in take its focus. Empty when the menu is
// there, else why not.
std::string EnterMainMenu(engine::Engine& engine, engine::InputSystem& devices, MenuWalkInput input);

} // namespace quillory
