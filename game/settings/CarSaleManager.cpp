/*
 * Keeps the half-price offer as a small state in the save record's carSale: foundCar marks an open
 * offer and carIndex names its car. Check and MultiplayerCheck open one through FindOffer, which
 * walks the owner's display order and car table. AcceptOffer or RejectOffer closes it and adds to
 * the counts that limit further offers. Without a hub no offer is opened or closed.
 */
#include "game/settings/CarSaleManager.h"

#include "engine/core/Mathf.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"

#include <cstddef>

namespace quillory {

GameSettings* CarSaleManager::Hub() {
    return GameSettings::Instance();
}

bool CarSaleManager::IsActive() const {
    GameSettings* hub = Hub();
    return hub && hub->data.carSale.foundCar;
}

int CarSaleManager::CarIndex() const {
    GameSettings* hub = Hub();
    return hub ? hub->data.carSale.carIndex : 0;
}

int CarSaleManager::SalePrice() const {
    return GetCarSalePrice(CarIndex());
}

int CarSaleManager::GetCarSalePrice(int carIndex) const {
    if (!owner.IsCarIndex(carIndex)) {
        return 0;
    }
    // Single precision, then halves to even: 25 gives 12, 75 gives 38.
    return engine::Mathf::RoundToInt(static_cast<float>(owner.carSettings[carIndex].coinPrice) * 0.5f);
}

int CarSaleManager::FindOffer(bool onlyAboveLastOffer) const {
    GameSettings* hub = Hub();
    if (!hub) {
        return -1;
    }
    const SL_CarSale& sale = hub->data.carSale;
    const int coins = hub->data.coins;
    for (size_t pos = FIRST_SALE_POSITION; pos < owner.order.size(); ++pos) {
        const int index = owner.order[pos];
        if (!owner.IsCarIndex(index)) {
            continue;
        }
        const CarSettings& car = owner.carSettings[index];
        // Never the same car twice in a row; after team matches only later cars.
        const bool fresh = onlyAboveLastOffer ? index > sale.carIndex : index != sale.carIndex;
        // Strictly greater: at a coinPrice of 100 the sale price is 50, so the car qualifies with
        // 49 coins but not with 50.
        if (car.state == CarState::unlocked && GetCarSalePrice(index) > coins && !car.rare && fresh) {
            return index;
        }
    }
    return -1;
}

void CarSaleManager::Check() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    SL_CarSale& sale = hub->data.carSale;
    // Records from before two offers knew only the one left offer.
    if (sale.rejected && sale.rejectedCarsCount == 0) {
        // Later checks find a count above 0, so the old flag is never counted twice.
        sale.rejectedCarsCount = 1;
    }
    // Summed in 64 bits because two stored 32-bit counts could overflow an int. One rejected and
    // one bought offer make 2, and nothing more opens here.
    if (static_cast<int64_t>(sale.rejectedCarsCount) + sale.boughtCarsCount >= MAX_OFFERS || sale.foundCar) {
        return;
    }
    const int offer = FindOffer(false);
    if (offer >= 0) {
        sale.foundCar = true;
        sale.carIndex = offer;
    }
}

void CarSaleManager::MultiplayerCheck() {
    GameSettings* hub = Hub();
    if (!hub || hub->data.mpPlayedGamesCount < MULTIPLAYER_GAMES_FOR_OFFER) {
        return;
    }
    SL_CarSale& sale = hub->data.carSale;
    if (sale.rejected && sale.rejectedCarsCount == 0) {
        sale.rejectedCarsCount = 1;
    }
    // The counts are the ones Check uses: after two single-player offers four more can open here,
    // while two team offers already stop Check.
    if (static_cast<int64_t>(sale.rejectedCarsCount) + sale.boughtCarsCount >= MAX_MULTIPLAYER_OFFERS ||
        sale.foundCar) {
        return;
    }
    const int offer = FindOffer(true);
    if (offer >= 0) {
        sale.foundCar = true;
        sale.carIndex = offer;
    }
}

void CarSaleManager::AcceptOffer() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    hub->data.carSale.boughtCarsCount = SaturatingAdd(hub->data.carSale.boughtCarsCount, 1);
    // Cleared before the event, so a listener that asks IsActive gets false. carIndex stays, which
    // keeps FindOffer from picking the same car next.
    hub->data.carSale.foundCar = false;
    OnOfferAccepted.Invoke();
}

void CarSaleManager::RejectOffer() {
    GameSettings* hub = Hub();
    if (!hub) {
        return;
    }
    hub->data.carSale.rejectedCarsCount = SaturatingAdd(hub->data.carSale.rejectedCarsCount, 1);
    hub->data.carSale.foundCar = false;
}

} // namespace quillory
