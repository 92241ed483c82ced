#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"
#include "game/settings/Rewards.h"
#include "game/settings/SaveData.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class SettingsStore;
}

namespace quillory {

class LevelPreferences;
class CarPreferences;
class DailyBonusPreferences;

// What moved in the wallet: a gain, or a payment the player made.
enum class WalletChange { CoinsAdded, CoinsPaid, BlueprintsAdded, BlueprintsPaid };
// What moved in the battery store: batteries added, the capacity grown, a battery refilled by time.
enum class BatteryChange { Added, CapacityGrown, Refilled };

// The settings hub: owns the player's save record for the whole run, loads it (or builds it on a
// first run), saves it, keeps the crash flag, sets frame rate and physics step, and performs every
// level load. The wallet, battery and price-step rules live in GameSettingsWallet.cpp, the map
// rewards in GameSettingsRewards.cpp, the car badge in GameSettingsCars.cpp.
class GameSettings : public Singleton<GameSettings> {
public:
    static constexpr float DELTA_TIME_COEFF = 1.0f;
    // Minutes per battery.
    static constexpr int BATTERY_REFILL_TIME = 20;

    // Authored.
    int coinsAtStart = 2000;
    int maxBatteryAtStart = 8;
    std::vector<int> lastSavePrices;
    std::vector<int> batteryPrices;

    // The live save record; construction defaults until the load.
    SaveData data;

    // Registered by the tables when they wake.
    engine::Ref<LevelPreferences> levelPreferences;
    engine::Ref<CarPreferences> carPreferences;
    engine::Ref<DailyBonusPreferences> dailyBonusPreferences;

    bool appStarted = false;
    bool crashedLastTime = false;
    bool isCoinBonusAvailable = false;
    // 1970-01-01 00:00 UTC converted to the device's local time.
    engine::DateTime epochTime;
    int lastReceivedStars = 0;
    bool ShowedNotifPopups = false;
    bool unlockedNewCar = false;
    int dayInSec = 86400;

    // The stored record could not be read at the load; it was kept under damagedRecordKey and the
    // run started as a first run. The interface tells the player once.
    bool recordWasDamaged = false;
    std::string damagedRecordKey;

    // The hub's news for the screens, which subscribe while they are enabled.
    static inline engine::Event<WalletChange> OnWalletChanged;
    static inline engine::Event<BatteryChange> OnBatteryChanged;
    // The hub has started with its record: the start-up flow (popups, the first scene) takes over.
    static inline engine::Event<GameSettings&> OnReady;
    // The record is loaded (or built on a first run) and brought up to date.
    static inline engine::Event<> OnRecordLoaded;
    // A level could not be loaded; the player must not stay on a loading screen.
    static inline engine::Event<> OnLevelUnavailable;
    // The game goes to the background with notifications enabled: they are to be scheduled now.
    static inline engine::Event<GameSettings&> OnNotificationsDue;

    static void Describe(engine::FieldList<GameSettings>& f);

    bool UnlimitedBatteries() const { return data.unlimitedBatteries; }
    void SetUnlimitedBatteries(bool value) { data.unlimitedBatteries = value; }
    bool CrashedLastTime() const { return crashedLastTime; }

    // Life cycle.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void LoadAll();
    void SaveAll();
    void LoadAllWithData(const std::string& dataString);
    void SetPerformance();
    void LoadLevel(bool multiplayer, const std::string& mpLevelName, bool localMP);
    // Plays a single round on the map of that scene: a map of the table is selected first, so the
    // round counts its coins and goals and is booked as the play button's would be; a scene outside
    // the table (a team map) plays with the selected row's figures.
    void LoadLevelByName(const std::string& sceneName);
    // A round asked for by name before the game started (a map named on the command line): the
    // loader plays it instead of opening the menu or the first round. Taking it clears it.
    static void RequestRoundAtStart(std::string sceneName) { requestedRound = std::move(sceneName); }
    static std::string TakeRequestedRound() { return std::exchange(requestedRound, std::string()); }
    void ApplicationStarted();
    void SetCrash(int value);
    void CheckShowNotifPopup();
    void ShowEnableNotificationsPopup() {}
    // Hands the record's sound and music options to the music manager.
    void PushAudioOptions();
    // Whole seconds since the local-time 1970 epoch.
    int GetActualTimeInSeconds() const;

    // Typed access to the enciphered settings store.
    engine::Result<std::string> GetStringValue(const std::string& stringKey, bool hasDefaultValue,
                                               const std::string& defaultValue);
    void SetStringValue(const std::string& stringKey, const std::string& value);
    int GetIntValue(const std::string& stringKey, bool hasDefaultValue, const std::string& defaultValue);
    bool GetBoolValue(const std::string& stringKey, bool hasDefaultValue, const std::string& defaultValue);
    float GetFloatValue(const std::string& stringKey, bool hasDefaultValue, const std::string& defaultValue);
    void SetIntValue(const std::string& stringKey, int value);
    void SetBoolValue(const std::string& stringKey, bool value);
    void SetFloatValue(const std::string& stringKey, float value);

    // Wallet, batteries and price steps (GameSettingsWallet.cpp).
    void AddCoins(int amount);
    void AddBlueprint(int value);
    bool BuyForPrice(int price);
    bool UnlockForBlueprints(int blueprints);
    void AddFreeSave(int value);
    void UseFreeSave();
    bool IsFreeSaveAvailable() const;
    int GetLastSavesUsedCount() const;
    int GetBatteriesBought() const;
    // The coin price of the next battery on the price ladder; none when the ladder is empty, which
    // turns the coin offer off rather than giving batteries away (logged once per run).
    std::optional<int> NextBatteryPrice() const;
    void AddBattery(int amount, bool addOverMax);
    void IncreaseBatteryCapacity(int amount);
    void EnergyReffil();
    void UseBattery();
    void CheckBattery();
    void SetPercentualCoinBonus(int percentualBonus);
    float GetCoinBonusPercentage() const;
    // The per-frame steps: battery refill, then the coin bonus expiry.
    void UpdateBatteryRefill();
    void UpdateCoinBonus();
    // Whole days since epochTime, the day reckoning of the coin bonus and the daily bonus.
    int TodayIndex() const;

    // Map rewards and after-round bookkeeping (GameSettingsRewards.cpp).
    bool CheckRewards(int levelIndex);
    void CheckRewardsInAllLevels();
    void CheckSettingsAfterGame();
    void ResetTryOldLevelsNotification();
    bool IsNewRewardCompleted(int levelIndex, Rewards rewardtype);

    // The car-icon badge (GameSettingsCars.cpp).
    void SetCarIconNotification(int index, CarState previousState, CarState currentState,
                                bool hasEnoughtCoins);

    // The store the hub reads and writes: the shared one unless a test gives another.
    engine::SettingsStore& Store();
    void UseStore(engine::SettingsStore* store) { storeOverride = store; }

    // Mends authored values the rules cannot work with (negative start values and prices become 0),
    // with a log line each. False when anything was mended.
    bool ValidateAuthored();

private:
    void FirstStartRecord();
    void AfterLoad();
    // Brings a loaded record in line with the tables before anything reads it.
    void NormaliseRecord();
    void LoadTablesFromRecord();
    engine::Routine IE_LoadLevel(std::string sceneName, std::string hudScene);
    static inline std::string requestedRound;

    engine::SettingsStore* storeOverride = nullptr;
    // A damaged record that could not be set aside is never overwritten.
    bool savingBlocked = false;
    mutable bool reportedNoBatteryPrices = false;
};

} // namespace quillory
