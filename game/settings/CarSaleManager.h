#pragma once

#include "engine/core/Event.h"

namespace quillory {

class CarPreferences;
class GameSettings;

// The half-price car offer. After a round it may put one unlocked car the player cannot pay even at
// half price on sale; the store then steers the player to it until it is bought or left. A record
// gets at most two offers. All of its state lives in the save record's carSale.
class CarSaleManager {
public:
    explicit CarSaleManager(CarPreferences& owner) : owner(owner) {}
    CarSaleManager(const CarSaleManager&) = delete;
    CarSaleManager& operator=(const CarSaleManager&) = delete;

    // The cars at the first four positions of the display order are never offered.
    static constexpr int FIRST_SALE_POSITION = 4;
    static constexpr int MAX_OFFERS = 2;
    static constexpr int MULTIPLAYER_GAMES_FOR_OFFER = 50;
    static constexpr int MAX_MULTIPLAYER_OFFERS = 6;

    // An offer is running.
    bool IsActive() const;
    // The car of the running or last offer.
    int CarIndex() const;
    int SalePrice() const;
    // Half the car's coin price, halves to even (25 gives 12, 75 gives 38); 0 for an unknown car.
    int GetCarSalePrice(int carIndex) const;

    // After a single-player round: may open an offer.
    void Check();
    // Raised once the player bought the car on sale: the top bar's other ways out open again.
    static inline engine::Event<> OnOfferAccepted;

    // The player bought the car on sale (the store has taken the price and given the car).
    void AcceptOffer();
    // The player left the sale.
    void RejectOffer();
    // The same rules after enough team matches, up to six offers, only for cars after the last one.
    void MultiplayerCheck();

private:
    // The first car from the fifth display position on that qualifies, or -1.
    int FindOffer(bool onlyAboveLastOffer) const;
    static GameSettings* Hub();

    CarPreferences& owner;
};

} // namespace quillory
