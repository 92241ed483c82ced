/*
 * Holds the car table and moves its ownership states between the scene data, the save record and
 * the game's rewards. Awake checks and mends the authored table; Load then copies the record's
 * states into it, or FirstStart sets the opening ones, and Save writes them back. In between, the
 * live states are those in the table, while the selected car and the coins are read straight from
 * the record. Gifts and unlocks change a state and then run the state walk, which opens the next
 * car and raises the coin notices. Most walks follow the display order, whose entries are indices
 * into the table.
 */
#include "game/settings/CarPreferences.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cstddef>

namespace quillory {

ENGINE_COMPONENT(CarPreferences);

namespace {

constexpr size_t kSkins = CarSettings::SKINS_PER_CAR;

// The two states that the walk in CheckAndSetStates treats as not yet open.
bool IsLockedOrEarly(CarState state) {
    return state == CarState::locked || state == CarState::earlyAccess;
}

// -1 is a valid value and means the car's own look; the others are positions in its skin list.
bool IsSkinIndex(int value) {
    return value >= -1 && value < static_cast<int>(kSkins);
}

// Scene data may give a state by number; only members can be stored in the record and read back.
bool IsCarState(CarState state) {
    // A range check, so it relies on locked being the lowest state, bought the highest, and no
    // gaps between them.
    const int value = static_cast<int>(state);
    return value >= static_cast<int>(CarState::locked) && value <= static_cast<int>(CarState::bought);
}

bool IsSkinState(SkinState state) {
    const int value = static_cast<int>(state);
    return value >= static_cast<int>(SkinState::earlyAccess) && value <= static_cast<int>(SkinState::bought);
}

} // namespace

// ---- authored rows

void SkinSettings::Describe(engine::FieldList<SkinSettings>& f) {
    // A skin has no locked state; earlyAccess is the lowest, and the value that missing entries
    // are filled with.
    f.EnumNames<SkinState>({{"earlyAccess", SkinState::earlyAccess},
                            {"unlocked", SkinState::unlocked},
                            {"bought", SkinState::bought}});
    f.Field("uiSprite", &SkinSettings::uiSprite)
        .Field("coinPrice", &SkinSettings::coinPrice)
        .Field("coinPriceEarlyAccess", &SkinSettings::coinPriceEarlyAccess)
        .Field("blueprintPrice", &SkinSettings::blueprintPrice)
        .Field("state", &SkinSettings::state)
        .Field("skinColor", &SkinSettings::skinColor)
        .Field("skinRectSprite", &SkinSettings::skinRectSprite);
}

// The leading :: points at the namespace, as the struct has a member called engine too. The
// selected skin and the notified flags are not listed, because Load takes them from the record.
void CarSettings::Describe(::engine::FieldList<CarSettings>& f) {
    f.EnumNames<CarState>({{"locked", CarState::locked},
                           {"earlyAccess", CarState::earlyAccess},
                           {"unlocked", CarState::unlocked},
                           {"bought", CarState::bought}});
    f.Field("name", &CarSettings::name)
        .Field("resourceName", &CarSettings::resourceName)
        .Field("uiSprite", &CarSettings::uiSprite)
        .Field("skinColor", &CarSettings::skinColor)
        .Field("skinRectSprite", &CarSettings::skinRectSprite)
        .Field("buyOnStart", &CarSettings::buyOnStart)
        .Field("state", &CarSettings::state)
        .Field("coinPrice", &CarSettings::coinPrice)
        .Field("coinPriceEarlyAccess", &CarSettings::coinPriceEarlyAccess)
        .Field("blueprintPrice", &CarSettings::blueprintPrice)
        .Field("fuelCapacity", &CarSettings::fuelCapacity)
        .Field("stars", &CarSettings::stars)
        .Field("engine", &CarSettings::engine)
        .Field("rare", &CarSettings::rare)
        .Field("crazy", &CarSettings::crazy)
        .Field("showMenuLights", &CarSettings::showMenuLights)
        .Field("skinSettings", &CarSettings::skinSettings);
}

// ---- the table

void CarPreferences::Describe(engine::FieldList<CarPreferences>& f) {
    f.Field("carSettings", &CarPreferences::carSettings)
        .Field("order", &CarPreferences::order)
        .Field("carSettingsCount", &CarPreferences::carSettingsCount);
}

void CarPreferences::Awake() {
    // Checked before the table is handed to the hub, so whoever reaches it from there finds a
    // complete order and full skin lists. Load needs the result later.
    tableIntact = ValidateTable();
    if (GameSettings* hub = Hub()) {
        hub->carPreferences = this;
    } else {
        engine::Log::Error("CarPreferences: no GameSettings in the scene to register with");
    }
}

// Looked up on each call and null when the scene has no GameSettings, so callers test it; without
// it the table still works but nothing reaches the record.
GameSettings* CarPreferences::Hub() const {
    return GameSettings::Instance();
}

void CarPreferences::NoteNewCarForRating() const {
    if (GameSettings* hub = Hub()) {
        hub->data.rateApp.NoteBoughtNewCar();
    }
}

// Mends what it can and returns false if anything was wrong, so a false result still leaves a
// usable table. A table with fewer than two cars is only reported.
bool CarPreferences::ValidateTable() {
    bool valid = true;
    const std::string where = gameObject ? gameObject->name : std::string("CarPreferences");
    const int cars = static_cast<int>(carSettings.size());
    if (carSettingsCount != cars) {
        engine::Log::Error(
            "CarPreferences ({}): carSettingsCount is {} but the table lists {} cars; using {}", where,
            carSettingsCount, cars, cars);
        carSettingsCount = cars;
        valid = false;
    }
    // Every car once, in the authored order as far as it is usable.
    std::vector<int> mended;
    std::vector<bool> seen(carSettings.size(), false);
    for (int index : order) {
        // The range test comes first because the next branch uses the number as an index into
        // seen.
        if (index < 0 || index >= cars) {
            engine::Log::Error(
                "CarPreferences ({}): the display order names car {}, which the table does not have", where,
                index);
            valid = false;
        } else if (seen[index]) {
            engine::Log::Error("CarPreferences ({}): the display order names car {} twice", where, index);
            valid = false;
        } else {
            seen[index] = true;
            mended.push_back(index);
        }
    }
    for (int index = 0; index < cars; ++index) {
        if (!seen[index]) {
            engine::Log::Error("CarPreferences ({}): car {} is missing from the display order; shown last",
                               where, index);
            mended.push_back(index);
            valid = false;
        }
    }
    order = std::move(mended);
    if (cars < 2) {
        engine::Log::Error("CarPreferences ({}): the car table needs at least two cars, it has {}", where,
                           cars);
        valid = false;
    }
    for (size_t i = 0; i < carSettings.size(); ++i) {
        CarSettings& car = carSettings[i];
        if (car.skinSettings.size() != kSkins) {
            engine::Log::Error("CarPreferences ({}): car {} \"{}\" has {} skins instead of {}", where, i,
                               car.name, car.skinSettings.size(), kSkins);
            // Cuts surplus skins from the end or adds default ones, so that the loops over skins
            // can count on the same number for each car.
            car.skinSettings.resize(kSkins);
            valid = false;
        }
        if (!IsCarState(car.state)) {
            engine::Log::Error(
                "CarPreferences ({}): car {} \"{}\" has the state {}, which is not a car state "
                "(locked, earlyAccess, unlocked, bought); it starts locked",
                where, i, car.name, static_cast<int>(car.state));
            car.state = CarState::locked;
            valid = false;
        }
        for (size_t k = 0; k < car.skinSettings.size(); ++k) {
            SkinSettings& skin = car.skinSettings[k];
            if (!IsSkinState(skin.state)) {
                engine::Log::Error(
                    "CarPreferences ({}): car {} \"{}\" skin {} has the state {}, which is not a skin "
                    "state (earlyAccess, unlocked, bought); it starts in early access",
                    where, i, car.name, k, static_cast<int>(skin.state));
                // The mended state is one the record can hold, as Save copies it there unchanged.
                skin.state = SkinState::earlyAccess;
                valid = false;
            }
        }
    }
    return valid;
}

bool CarPreferences::IsCarIndex(int carIndex) const {
    return carIndex >= 0 && static_cast<size_t>(carIndex) < carSettings.size();
}

int CarPreferences::SelectedCarIndex() const {
    GameSettings* hub = Hub();
    // Without a hub the answer is car 0, which is not a sign that car 0 was chosen.
    return hub ? static_cast<int>(hub->data.selectedCarIndex) : 0;
}

void CarPreferences::SetSelectedCarIndex(int value) {
    // Only the index is checked, not whether the car is owned; callers see to that.
    if (!IsCarIndex(value)) {
        engine::Log::Warning("CarPreferences: car {} does not exist ({} cars); the selection stays", value,
                             carSettings.size());
        return;
    }
    if (GameSettings* hub = Hub()) {
        hub->data.selectedCarIndex = value;
    }
}

// Turns a table index into a display position. A car that is not in the order also gives 0, the
// same as the first one shown.
int CarPreferences::GetCarOrderIndex(int carIndex) const {
    const auto found = std::find(order.begin(), order.end(), carIndex);
    return found == order.end() ? 0 : static_cast<int>(found - order.begin());
}

int CarPreferences::LastBoughtPosition() const {
    // The test runs before the decrement, so the body sees the last position down to 0 and an
    // empty order skips the loop without wrapping the unsigned counter. The result is a position
    // in the order, not a car index.
    for (size_t pos = order.size(); pos-- > 0;) {
        if (IsCarIndex(order[pos]) && carSettings[order[pos]].state == CarState::bought) {
            return static_cast<int>(pos);
        }
    }
    return -1;
}

int CarPreferences::GetBoughtCarsCount() const {
    // Limits the count to rows that exist: a negative carSettingsCount becomes 0, and one that is
    // too large stops at the table's end.
    const size_t rows = std::min(carSettings.size(), static_cast<size_t>(std::max(carSettingsCount, 0)));
    return static_cast<int>(
        std::count_if(carSettings.begin(), carSettings.begin() + static_cast<std::ptrdiff_t>(rows),
                      [](const CarSettings& car) { return car.state == CarState::bought; }));
}

// Sets the table for a new player. With the other cars authored as locked, the walk at the end
// turns bought, unlocked, locked, locked into bought, unlocked, earlyAccess, locked. The record is
// not written here; that is left to Save.
void CarPreferences::FirstStart() {
    if (!order.empty() && IsCarIndex(order[0])) {
        carSettings[order[0]].state = CarState::bought;
    }
    if (order.size() > 1 && IsCarIndex(order[1])) {
        carSettings[order[1]].state = CarState::unlocked;
    }
    for (CarSettings& car : carSettings) {
        car.selectedSkin = -1;
        for (SkinSettings& skin : car.skinSettings) {
            skin.state = SkinState::earlyAccess;
        }
    }
    CheckAndSetStates();
}

namespace {

// The per-car arrays of the record, at least one entry per car of the table.
void GrowCarArrays(SaveData& data, size_t cars) {
    // Grows only. Entries beyond the table stay, so a record from a larger table does not lose
    // them.
    if (data.cars.size() < cars) {
        data.cars.resize(cars, CarState::locked);
    }
    if (data.carsNotifiedEnoughtCoins.size() < cars) {
        data.carsNotifiedEnoughtCoins.resize(cars, false);
    }
    if (data.carsNotifiedEnoughtEarlyAccessCoins.size() < cars) {
        data.carsNotifiedEnoughtEarlyAccessCoins.resize(cars, false);
    }
}

} // namespace

// Copies the record into the table and repairs both where they disagree. The car states come
// first, because the fallback for the selected car and the one-time opening below both look for
// bought cars.
void CarPreferences::Load() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    SaveData& data = hub->data;
    const size_t cars = carSettings.size();

    // A table grown since the record was written: the new cars start locked and un-notified.
    GrowCarArrays(data, cars);
    for (size_t i = 0; i < cars; ++i) {
        carSettings[i].state = data.cars[i];
        carSettings[i].carsNotifiedEnoughtCoins = data.carsNotifiedEnoughtCoins[i];
        carSettings[i].carsNotifiedEnoughtEarlyAccessCoins = data.carsNotifiedEnoughtEarlyAccessCoins[i];
    }

    // The two skin arrays are read each on its own, so a record missing one keeps what the other says.
    // A record from before skins existed has neither: own looks selected, every skin early access.
    if (data.selectedSkin.empty()) {
        for (CarSettings& car : carSettings) {
            car.selectedSkin = -1;
        }
    } else {
        if (data.selectedSkin.size() < cars) {
            data.selectedSkin.resize(cars, -1);
        }
        for (size_t i = 0; i < cars; ++i) {
            // A selection outside the skin list is corrected in the record as well, so the warning
            // does not return on the next load.
            if (!IsSkinIndex(data.selectedSkin[i])) {
                engine::Log::Warning(
                    "CarPreferences: the record selects skin {} of car {}; using the car's own look",
                    data.selectedSkin[i], i);
                data.selectedSkin[i] = -1;
            }
            carSettings[i].selectedSkin = data.selectedSkin[i];
        }
    }
    if (data.skinState.empty()) {
        for (CarSettings& car : carSettings) {
            for (SkinSettings& skin : car.skinSettings) {
                skin.state = SkinState::earlyAccess;
            }
        }
    } else {
        if (data.skinState.size() < cars) {
            // The added rows are empty; the loop below fills each one to the full number of skins.
            data.skinState.resize(cars);
        }
        for (size_t i = 0; i < cars; ++i) {
            std::vector<SkinState>& states = data.skinState[i];
            if (states.size() < kSkins) {
                states.resize(kSkins, SkinState::earlyAccess);
            }
            std::vector<SkinSettings>& skins = carSettings[i].skinSettings;
            // Bounded by both lists, since the record's row may be longer than the car's skin
            // list.
            for (size_t k = 0; k < skins.size() && k < states.size(); ++k) {
                skins[k].state = states[k];
            }
        }
    }

    if (!IsCarIndex(data.selectedCarIndex)) {
        // Only an owned car can be driven: the first one in the order, else the first car.
        const auto owned = std::find_if(order.begin(), order.end(), [&](int index) {
            return IsCarIndex(index) && carSettings[index].state == CarState::bought;
        });
        const int fallback = owned != order.end() ? *owned : (order.empty() ? 0 : order.front());
        engine::Log::Warning("CarPreferences: the record selects car {} of {}; selecting car {}",
                             static_cast<int>(data.selectedCarIndex), cars, fallback);
        data.selectedCarIndex = fallback;
    }
    if (!IsCarIndex(data.carSale.carIndex)) {
        engine::Log::Warning("CarPreferences: the record's car sale names car {} of {}; the offer is closed",
                             data.carSale.carIndex, cars);
        // Both fields change together: the flag closes the offer, and index 0 replaces a number
        // that would point outside the table.
        data.carSale.carIndex = 0;
        data.carSale.foundCar = false;
    }

    // Once per record: cars skipped on the way to the last owned one become reachable. A mended
    // table's order is a guess, so the step waits for an intact one rather than opening cars for good.
    if (!data.isUnlockedAllCarsToLastBought && !tableIntact) {
        engine::Log::Warning("CarPreferences: the car table was mended; opening the cars skipped on the "
                             "way to the last owned one waits for an intact table");
    } else if (!data.isUnlockedAllCarsToLastBought) {
        // Set even when no car is owned, in which case the position is -1 and the loop does
        // nothing. From then on later loads leave skipped cars as they are.
        data.isUnlockedAllCarsToLastBought = true;
        const int last = LastBoughtPosition();
        // For bought, locked, unlocked, bought, locked the last owned position is 3: the car at 1
        // becomes earlyAccess, the unlocked one keeps its state, and the locked one at 4 is not
        // reached.
        for (int pos = 0; pos < last; ++pos) {
            if (IsCarIndex(order[pos]) && carSettings[order[pos]].state == CarState::locked) {
                carSettings[order[pos]].state = CarState::earlyAccess;
            }
        }
    }
}

// Writes the table's states over the record's. The selected car is not among them, as it lives in
// the record all the time. The arrays are grown first, so a record that has never held cars can be
// filled too.
void CarPreferences::Save() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    SaveData& data = hub->data;
    const size_t cars = carSettings.size();
    GrowCarArrays(data, cars);
    if (data.selectedSkin.size() < cars) {
        data.selectedSkin.resize(cars, -1);
    }
    if (data.skinState.size() < cars) {
        data.skinState.resize(cars);
    }
    for (size_t i = 0; i < cars; ++i) {
        const CarSettings& car = carSettings[i];
        data.cars[i] = car.state;
        data.carsNotifiedEnoughtCoins[i] = car.carsNotifiedEnoughtCoins;
        data.carsNotifiedEnoughtEarlyAccessCoins[i] = car.carsNotifiedEnoughtEarlyAccessCoins;
        data.selectedSkin[i] = car.selectedSkin;
        std::vector<SkinState>& states = data.skinState[i];
        if (states.size() < kSkins) {
            // A new row starts empty and needs its entries before the copy below can write to
            // them.
            states.resize(kSkins, SkinState::earlyAccess);
        }
        for (size_t k = 0; k < car.skinSettings.size() && k < states.size(); ++k) {
            states[k] = car.skinSettings[k].state;
        }
    }
}

// Walks the display order once and opens at most one locked car to earlyAccess, judging each car
// by the one before it. It can be run again at any time; the gift and unlock methods call it
// before choosing a car, so their choice rests on current states, and after the change, so the
// next car opens.
void CarPreferences::CheckAndSetStates() {
    GameSettings* hub = Hub();
    // Starting from bought lets a locked first car be treated like one that follows an owned car.
    CarState previous = CarState::bought;
    bool madeEarlyAccess = false; // one car was made or kept earlyAccess in this walk
    bool noTwoInARow = true;      // no two locked or earlyAccess cars have followed each other yet
    for (int index : order) {
        if (!IsCarIndex(index)) {
            continue;
        }
        CarSettings& car = carSettings[index];
        if (IsLockedOrEarly(car.state)) {
            bool promote = false;
            if (IsLockedOrEarly(previous)) {
                noTwoInARow = false;
            } else if (previous == CarState::unlocked) {
                // Behind an unlocked car, an earlyAccess car counts as the one for this walk too,
                // so no further car is opened; it keeps its state and gets no new notice.
                promote = !madeEarlyAccess;
            } else if (car.state == CarState::locked) {
                // Behind an owned car a locked one opens only if no two closed cars stood side by
                // side earlier. In bought, locked, locked, bought, locked the car at 1 opens, and
                // the last one stays locked.
                promote = !madeEarlyAccess && noTwoInARow;
            }
            if (promote) {
                madeEarlyAccess = true;
                if (car.state == CarState::locked) {
                    car.state = CarState::earlyAccess;
                    if (hub) {
                        hub->SetCarIconNotification(index, CarState::locked, CarState::earlyAccess, false);
                    }
                }
            }
        }
        previous = car.state;
    }
    // Runs after the walk so that a car just opened to earlyAccess can get its coin notice at
    // once.
    CheckEnoughtCoins();
}

void CarPreferences::CheckEnoughtCoins() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    const int coins = hub->data.coins;
    for (int index : order) {
        if (!IsCarIndex(index)) {
            continue;
        }
        CarSettings& car = carSettings[index];
        // Each flag is set once and saved with the record, so a notice is not repeated while coins
        // go up and down. The two states have separate flags: a car announced in earlyAccess can
        // be announced again once it is unlocked.
        if (car.state == CarState::unlocked && !car.carsNotifiedEnoughtCoins && car.coinPrice <= coins) {
            car.carsNotifiedEnoughtCoins = true;
            hub->SetCarIconNotification(index, CarState::unlocked, CarState::unlocked, true);
        } else if (car.state == CarState::earlyAccess && !car.carsNotifiedEnoughtEarlyAccessCoins &&
                   car.coinPriceEarlyAccess <= coins) {
            car.carsNotifiedEnoughtEarlyAccessCoins = true;
            hub->SetCarIconNotification(index, CarState::earlyAccess, CarState::earlyAccess, true);
        }
    }
}

// The index must be valid, as it is not checked here; callers have tested it. Also resets the
// count of unfinished levels and withdraws the hint to try old levels.
void CarPreferences::GiveCar(int carIndex) {
    carSettings[carIndex].state = CarState::bought;
    if (GameSettings* hub = Hub()) {
        hub->data.notFinishedLevelCount = 0;
        hub->data.showTryOldLevels = false;
        hub->data.boughtNewCar = true;
    }
}

void CarPreferences::RefreshLobbyCard() const {
    OnCarsChanged.Invoke(SelectedCarIndex());
}

int CarPreferences::FreeBetterCar() {
    CheckAndSetStates();
    // Starts at the last owned car, which the test below passes over because it is bought. With
    // none owned, -1 becomes 0 and the search covers the whole order.
    const int start = std::max(LastBoughtPosition(), 0);
    int given = -1;
    for (size_t pos = static_cast<size_t>(start); pos < order.size(); ++pos) {
        const int index = order[pos];
        // Takes whichever of the two states comes first in the order: after the last owned car, an
        // earlyAccess car is given before an unlocked one behind it.
        if (IsCarIndex(index) && (carSettings[index].state == CarState::unlocked ||
                                  carSettings[index].state == CarState::earlyAccess)) {
            given = index;
            break;
        }
    }
    if (given >= 0) {
        GiveCar(given);
        SetSelectedCarIndex(given);
        NoteNewCarForRating();
    }
    // The given car now counts as bought, so the walk runs again to open the car that follows it.
    CheckAndSetStates();
    RefreshLobbyCard();
    return given;
}

int CarPreferences::FreeCar() {
    CheckAndSetStates();
    int given = -1;
    // The outer loop makes the state matter more than the position. For bought, earlyAccess,
    // unlocked this gives the car at 2, while FreeBetterCar would give the one at 1.
    for (CarState wanted : {CarState::unlocked, CarState::earlyAccess}) {
        const auto found = std::find_if(order.begin(), order.end(), [&](int index) {
            return IsCarIndex(index) && carSettings[index].state == wanted;
        });
        if (found != order.end()) {
            given = *found;
            break;
        }
    }
    // Unlike FreeBetterCar, the selection stays on the car the player had.
    if (given >= 0) {
        GiveCar(given);
        NoteNewCarForRating();
    }
    CheckAndSetStates();
    RefreshLobbyCard();
    return given;
}

void CarPreferences::FreeCar(int carID) {
    if (!IsCarIndex(carID)) {
        engine::Log::Warning("CarPreferences: free car {} ignored, the table has {} cars", carID,
                             carSettings.size());
        return;
    }
    // Gives the car whatever its state was and selects it. This form neither notes the car for the
    // rating prompt nor raises OnCarsChanged.
    GiveCar(carID);
    SetSelectedCarIndex(carID);
    CheckAndSetStates();
}

// Moves one car forward: the first earlyAccess car becomes unlocked, and only when there is none
// is the first locked car given outright. When neither exists, just the walk and the refresh take
// place.
void CarPreferences::UnlockCar() {
    CheckAndSetStates();
    GameSettings* hub = Hub();
    const auto early = std::find_if(order.begin(), order.end(), [&](int index) {
        return IsCarIndex(index) && carSettings[index].state == CarState::earlyAccess;
    });
    if (early != order.end()) {
        if (hub) {
            hub->SetCarIconNotification(*early, CarState::earlyAccess, CarState::unlocked, false);
        }
        carSettings[*early].state = CarState::unlocked;
    } else {
        const auto locked = std::find_if(order.begin(), order.end(), [&](int index) {
            return IsCarIndex(index) && carSettings[index].state == CarState::locked;
        });
        if (locked != order.end()) {
            if (hub) {
                // The notice names bought as the new state, since GiveCar skips the steps in
                // between.
                hub->SetCarIconNotification(*locked, CarState::locked, CarState::bought, false);
            }
            GiveCar(*locked);
            NoteNewCarForRating();
        }
    }
    CheckAndSetStates();
    RefreshLobbyCard();
}

void CarPreferences::UnlockCar(int carID) {
    if (!IsCarIndex(carID)) {
        engine::Log::Warning("CarPreferences: unlock of car {} ignored, the table has {} cars", carID,
                             carSettings.size());
        return;
    }
    CarSettings& car = carSettings[carID];
    // A car that is already unlocked or bought matches neither branch and keeps its state, but the
    // walk and the refresh still run.
    if (car.state == CarState::earlyAccess) {
        if (GameSettings* hub = Hub()) {
            hub->SetCarIconNotification(carID, CarState::earlyAccess, CarState::unlocked, false);
        }
        car.state = CarState::unlocked;
    } else if (car.state == CarState::locked) {
        GiveCar(carID);
        NoteNewCarForRating();
    }
    CheckAndSetStates();
    RefreshLobbyCard();
}

// Prefers an unlocked car the player can pay for, then the first unlocked one, then the first in
// earlyAccess; -1 when there is none of these. Without a hub the coins count as 0.
int CarPreferences::FindCarForSale() {
    CheckAndSetStates();
    GameSettings* hub = Hub();
    const int coins = hub ? static_cast<int>(hub->data.coins) : 0;
    int affordable = -1;
    int firstUnlocked = -1;
    int firstEarly = -1;
    for (int index : order) {
        if (!IsCarIndex(index)) {
            continue;
        }
        const CarSettings& car = carSettings[index];
        if (car.state == CarState::unlocked) {
            if (firstUnlocked < 0) {
                firstUnlocked = index;
            }
            if (car.coinPrice <= coins) {
                // Overwritten on each match, so the last affordable car in the order wins. With
                // 500 coins and unlocked cars priced 100, 400 and 900 in that order, the one for
                // 400 is offered.
                affordable = index;
            }
        } else if (car.state == CarState::earlyAccess && firstEarly < 0) {
            firstEarly = index;
        }
    }
    if (affordable >= 0) {
        return affordable;
    }
    return firstUnlocked >= 0 ? firstUnlocked : firstEarly;
}

} // namespace quillory
