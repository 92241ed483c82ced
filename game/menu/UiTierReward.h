#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

namespace quillory {

// One card of the tier strip: a tier's number, its rank range and what it pays. The parts are found
// by path below the card ("Content/Rank", "Content/RewardCoins/RewardValue", ...); a missing part is
// left out with one log line. All reward objects start hidden in the template.
class UiTierReward : public engine::Component {
public:
    static constexpr float DIMMED_ALPHA = 0.3f;

    enum class Type {
        Coins = 0,
        Blueprints = 1,
        Car = 2,
        CarSkin = 3,
        UnlockNextCar = 4,
        Battery = 5,
        BatteryRefill = 6
    };

    static void Describe(engine::FieldList<UiTierReward>& f);

    void SetRank(int rank);
    // "{0}. - {1}." for a range, the rank and "." for a single rank.
    void SetTierRanks(int min, int max);
    void SetTierRanks(int value);
    // The card's background turns black with the alpha; the content fades to it.
    void SetAlpha(float alpha);
    void InitAsNoReward();
    void InitAsCoins(int value);
    void InitAsBlueprints(int value);
    void InitAsBattery(int value);
    void InitAsBatteryRefill(int value);
    void InitAsCar(int carIndex);
    void InitAsCarSkin(int carIndex, int skinIndex);
    void InitAsUnlockNextCar();
    void InitAsCrown(int value);

private:
    engine::GameObject* Part(std::string_view path);
    void SetPartText(std::string_view path, const std::string& value);
    void SetPicture(std::string_view path, const std::string& sprite);
};

} // namespace quillory
