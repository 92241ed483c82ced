#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "game/settings/CarSaleManager.h"
#include "game/settings/SaveData.h"

#include <string>
#include <vector>

namespace quillory {

class GameSettings;

// One of a car's two skins. Purchases are the car store's; the table only keeps the states.
struct SkinSettings {
    std::string uiSprite;
    int coinPrice = 50;
    int coinPriceEarlyAccess = 100;
    int blueprintPrice = 0;
    SkinState state = SkinState::earlyAccess;
    ::engine::Color skinColor{1, 1, 1, 1};
    std::string skinRectSprite;

    static void Describe(engine::FieldList<SkinSettings>& f);
};

// One car of the car table. Its index in CarPreferences::carSettings is the car index used
// everywhere, the save record's per-car arrays included.
struct CarSettings {
    static constexpr int SKINS_PER_CAR = 2;

    std::string name = "Car Name";
    std::string resourceName = "Car"; // the car object a round loads
    std::string uiSprite;
    ::engine::Color skinColor{1, 1, 1, 1}; // the skin rectangle of the car's own look
    std::string skinRectSprite;
    bool buyOnStart = false;
    CarState state = CarState::locked; // authored start state, then the player's progress
    int coinPrice = 50;                // while unlocked
    int coinPriceEarlyAccess = 100;    // while earlyAccess
    int blueprintPrice = 0;            // while earlyAccess
    float fuelCapacity = 0.5f;
    float stars = 0.3f;
    std::string engine = "1.0"; // engine label on the cards
    bool rare = false;          // never offered in a car sale
    bool crazy = false;         // the store shows no skin button
    bool showMenuLights = true;
    // The "enough coins" badge was already raised for coinPrice / coinPriceEarlyAccess.
    bool carsNotifiedEnoughtCoins = false;
    bool carsNotifiedEnoughtEarlyAccessCoins = false;
    int selectedSkin = -1; // -1 the car's own look, 0 or 1 one of its skins
    std::vector<SkinSettings> skinSettings;

    static void Describe(::engine::FieldList<CarSettings>& f);
};

// The car table of the start-up scene and the rules by which cars move from locked to owned:
// promotion to early access, the enough-coins badges, free and unlocked cars, the car to advertise.
// Registers itself as the hub's carPreferences when it wakes.
class CarPreferences : public engine::Component {
public:
    // The cars the player owns changed; the selected car's index goes with it (the lobby's car card
    // shows it again).
    static inline engine::Event<int> OnCarsChanged;

    // Authored.
    std::vector<CarSettings> carSettings;
    std::vector<int> order;   // display order: car indexes as the store and every rule walk them
    int carSettingsCount = 0; // must equal carSettings' count

    // The half-price offer rules; state in the save record.
    CarSaleManager carSaleManager{*this};

    static void Describe(engine::FieldList<CarPreferences>& f);

    void Awake() override;

    // The record's selected car. Setting an index outside the table is ignored.
    int SelectedCarIndex() const;
    void SetSelectedCarIndex(int value);
    // Position of the car in the display order; 0 when it is not there.
    int GetCarOrderIndex(int carIndex) const;
    bool IsCarIndex(int carIndex) const;

    // A new player's cars: the first of the order bought, the second unlocked, own looks selected.
    void FirstStart();
    // Brings the record's car fields in line with the table (arrays grown, out-of-range indexes
    // reset), copies them in, and runs the one-time early-access repair.
    void Load();
    void Save();

    // Promotes at most one locked car to early access, then raises the enough-coins badges.
    void CheckAndSetStates();
    void CheckEnoughtCoins();

    // Gives and selects the first unlocked or earlyAccess car after the last owned one; -1 if none.
    int FreeBetterCar();
    // Gives the first unlocked car of the order, else the first earlyAccess one; -1 if none.
    int FreeCar();
    // Gives and selects the car. An index outside the table is ignored.
    void FreeCar(int carID);
    // The first earlyAccess car becomes unlocked; when there is none the first locked car is given.
    void UnlockCar();
    // The same for one car: earlyAccess becomes unlocked, locked is given, others stay.
    void UnlockCar(int carID);
    // The car the after screen advertises; -1 if none.
    int FindCarForSale();
    int GetBoughtCarsCount() const;

    // Checks the authored table and mends what the rules cannot work with: a declared count that
    // differs from the rows (the rows win), an order that misses, repeats or names unknown cars
    // (unknown and repeated entries dropped, missing cars appended), and cars without exactly two
    // skins (padded with default skins, extras dropped). False, with a log line per fault, when
    // anything was mended.
    bool ValidateTable();

private:
    // False once ValidateTable had to mend the authored table.
    bool tableIntact = true;

    GameSettings* Hub() const;
    // Bought, plus the try-old-levels hint cleared and the new-car flag raised.
    void GiveCar(int carIndex);
    // The rate request counts a car the player got.
    void NoteNewCarForRating() const;
    // Tells the screens that the owned cars changed.
    void RefreshLobbyCard() const;
    // The last position of the order holding a bought car; -1 when there is none.
    int LastBoughtPosition() const;
};

} // namespace quillory
