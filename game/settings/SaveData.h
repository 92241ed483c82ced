#pragma once

#include "engine/core/DateTime.h"
#include "game/settings/SecuredInt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

// The save record and its parts. Member names and order are the stored XML form (Serializer), so
// renaming or reordering a field changes what older saves read back as. Enumerations are stored by
// member name.

enum class LevelState : int32_t { locked = 0, unlocked = 1, bought = 2 };
enum class CarState : int32_t { locked = 0, earlyAccess = 1, unlocked = 2, bought = 3 };
enum class SkinState : int32_t { earlyAccess = 0, unlocked = 1, bought = 2 };
enum class AchievementState : int32_t { locked = 0, unlocked = 1, claimed = 2 };
enum class TutorialState : int32_t { GoToGame = 0, GoToMainMenu = 1, Done = 2 };

// Progress on one map.
struct SL_Level {
    float percentCompleted = 0.0f; // best painted percentage, 0..100
    LevelState state = LevelState::locked;
    bool unlockingAnimation = false;      // the unlock animation was already shown
    std::vector<bool> rewardingAnimation; // per paint goal: its completion was already animated
    std::vector<bool> isRewarded;         // per paint goal: its reward was granted
    int32_t playedCount = 0;
};

struct SL_CarSale {
    int32_t boughtCarsCount = 0;
    int32_t rejectedCarsCount = 0;
    bool rejected = false;
    int32_t carIndex = 0;
    bool foundCar = false;
};

struct SL_DailyBonus {
    int32_t lastDayTaken = 0; // whole seconds since the local-time 1970 epoch at the last claim
    int32_t currentDay = 0;   // streak index
    int32_t maxDayReached = 0;
};

struct SL_DailyTask {
    SecuredInt currentMeters;
    SecuredInt generatedMeters;
    SecuredInt rewardIndex;
    engine::DateTime time; // UTC moment the next task opens
};

struct SL_Options {
    bool sound = false;
    bool music = false;
    bool zoomSize = false;
    bool iCloud = false;
    bool battery = false; // battery saver: 30 frames per second
};

struct SL_RateApp {
    engine::DateTime time;
    bool showedAttempt1 = false;
    bool showedAttempt2 = false;
    bool showedAttemptMp1 = false;
    bool showedAttemptMp2 = false;
    bool ratedUs = false;
    bool boughtNewCar = false;
    bool finishedNewLevel = false;
    bool wonMultiplayer = false;

    // A new car counts towards the rate request once its first showing has passed unrated.
    void NoteBoughtNewCar() {
        if (!ratedUs && showedAttempt1) {
            boughtNewCar = true;
        }
    }
};

struct SL_Tutorial {
    TutorialState state = TutorialState::GoToGame;
};

struct SL_CarIconNotification {
    bool show = false;
    int32_t index = 0; // car index
    CarState previousState = CarState::locked;
    CarState currentState = CarState::locked;
    bool hasEnoughtCoins = false;

    SL_CarIconNotification() = default;
    SL_CarIconNotification(int32_t index, CarState previousState, CarState currentState, bool hasEnoughtCoins)
        : show(true), index(index), previousState(previousState), currentState(currentState),
          hasEnoughtCoins(hasEnoughtCoins) {}
};

// The one persistent record of the player. An empty array is the absent array: it is not written
// and reads back empty.
struct SaveData {
    std::vector<SL_Level> levels;
    std::vector<CarState> cars;
    std::vector<bool> carsNotifiedEnoughtCoins;
    std::vector<bool> carsNotifiedEnoughtEarlyAccessCoins;
    SecuredInt coins;
    SecuredInt blueprints;
    SecuredInt battery;
    SecuredInt maxBattery;
    engine::DateTime batteryRefillTime;
    SL_DailyBonus dailyBonus;
    SL_Options options;
    SecuredInt bonusCoinsDate;
    SecuredInt bonusCoinsPercentage;
    SecuredInt lastSavesUsed;
    SecuredInt selectedLevelIndex;
    SecuredInt selectedCarIndex;
    SecuredInt batteriesBought;
    SecuredInt freeSaves;
    SL_Tutorial tutorial;
    std::vector<AchievementState> achievementsStates;
    SecuredInt totalMetersTraveled;
    SL_DailyTask dailyTask;
    SecuredInt batteryBought;
    int32_t notFinishedLevelCount = 0;
    bool showTryOldLevels = false;
    bool boughtNewCar = false;
    SL_RateApp rateApp;
    bool showEnableNotificationsPopup = true;
    int32_t applicationStartupsCount = 0;
    SL_CarIconNotification carIconNotification;
    bool showedLastScreen = false;
    double showedNotifPopupTime = 0.0; // seconds since 1970-01-01 00:00
    int32_t showedNotifPopupCounter = 0;
    bool notificationsEnabled = false;
    SL_CarSale carSale;
    bool gotFreeCarLevel10 = false;
    int32_t gotFreeCarLevel10CarIndex = 0;
    int32_t notFinishedLevel10Count = 0;
    bool showedFreeCarLevel10 = false;
    bool unlimitedBatteries = false;
    std::vector<int32_t> selectedSkin;
    std::vector<std::vector<SkinState>> skinState;
    bool isUnlockedAllCarsToLastBought = false;
    bool isEveryplayEnabled = false;
    int32_t newsId = -1;
    int32_t lastTip = 0;
    bool shouldShowMultiplayerBanner = true;
    bool shouldShowLeaderboardCommon = false;
    bool isAlreadyDisabledEveryplayAndroid = false;
    bool isGCNicknameAutoSet = false;
    bool isNicknameChanged = false;
    int32_t appSessionCount = 0;
    bool isAndroidDefaultNotificationsTurnedOff = false;
    int32_t mpPlayedGamesCount = 0;
    std::string saveDate; // local time text of the last cloud save
    bool isLastDailyBonusNotified = false;
    float overscanPercentWidth = 1.0f;
    float overscanPercentHeight = 1.0f;
    bool overscanShowed = false;
    bool gdprAccepted = false;
    int32_t playedCount = 0;
    int32_t optionsLocalControlsSet = 0;
};

} // namespace quillory
