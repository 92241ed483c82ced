/*
 * Holds the player's record in data and carries it between the settings store and the preference
 * tables. Waking checks the authored values, loads the record or starts a new one, and then
 * applies what depends on it. A pause or quit has the tables save into the record, writes it and
 * clears the crash flag; a return counts as a new start. The same object loads level scenes with
 * their interface and forwards the enciphered settings, all through the store that Store() picks.
 */
#include "game/settings/GameSettings.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/Localization.h"
#include "game/audio/MusicManager.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/Counters.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/DailyTaskPreferences.h"
#include "game/settings/EncipheredSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/settings/SaveRecordStore.h"
#include "game/settings/Serializer.h"
#include "game/settings/Tutorial.h"
#include "game/utility/LoadLevelAdditive.h"

namespace quillory {

ENGINE_COMPONENT(GameSettings);

namespace {

constexpr const char* CRASH_FLAG = "Crashed";

// Goes by the build profile, not the running platform; with no profile the Android-only steps in
// AfterLoad are skipped.
bool IsAndroidProfile() {
    BuildPreferences* profile = BuildPreferences::Instance();
    if (!profile) {
        return false;
    }
    switch (profile->platformSettingsType) {
    case PlatformSettingsType::AndroidMobile:
    case PlatformSettingsType::AndroidConsole:
    case PlatformSettingsType::AndroidNvidiaShield:
        return true;
    default:
        return false;
    }
}

// A level that cannot be loaded must not leave the player on a loading screen.
void BackToMenu(const std::string& why) {
    engine::Log::Error("{}", why);
    GameSettings::OnLevelUnavailable.Invoke();
}

bool IsDesktop() {
    switch (engine::Application::platform()) {
    case engine::RuntimePlatform::LinuxPlayer:
    case engine::RuntimePlatform::WindowsPlayer:
    case engine::RuntimePlatform::OSXPlayer:
        return true;
    default:
        return false;
    }
}

} // namespace

void GameSettings::Describe(engine::FieldList<GameSettings>& f) {
    f.Field("coinsAtStart", &GameSettings::coinsAtStart)
        .Field("maxBatteryAtStart", &GameSettings::maxBatteryAtStart)
        .Field("lastSavePrices", &GameSettings::lastSavePrices)
        .Field("batteryPrices", &GameSettings::batteryPrices);
}

// The crash flag, the save record and the enciphered settings all ask here, so an override
// redirects them together.
engine::SettingsStore& GameSettings::Store() {
    return storeOverride ? *storeOverride : engine::SettingsStore::Shared();
}

void GameSettings::Awake() {
    // Set before anything loads: the daily task finds the record through Instance(), and a new
    // record could not draw its first task without it.
    instance = this;

    engine::Log::Info("Localization Language:{} LanguageCode:{} Region:{} RegionCode:{}",
                      engine::Localization::CurrentLanguage(), engine::Localization::CurrentLanguageCode(),
                      engine::Localization::CurrentRegionName(), engine::Localization::CurrentRegionCode());
    engine::Log::Info("System Language:{}", engine::Localization::SystemLanguage());
    if (IsDesktop()) {
        // Outlasts this method only in battery mode, since SetPerformance below sets 1 on a
        // desktop otherwise.
        engine::QualitySettings::vSyncCount = 2;
    }
    engine::Screen::sleepTimeout = engine::Screen::NeverSleep;

    // The coin bonus granted by a reward during the load needs today's day, so the epoch comes
    // before the load.
    epochTime = engine::DateTime::UnixEpoch.ToLocalTime();

    // Comes before LoadAll, because a new record copies coinsAtStart and maxBatteryAtStart from
    // the corrected values.
    ValidateAuthored();
    LoadAll();
    // Comes after LoadAll, which replaces data as a whole; a start counted earlier would be lost.
    // SetPerformance likewise needs the loaded battery option.
    if (!appStarted) {
        ApplicationStarted();
    }
    SetPerformance();
    CheckBattery();
    if (MusicManager* music = MusicManager::Instance()) {
        music->StartMenuMusic(music->defaultMusicVolume, true);
    }
}

void GameSettings::Start() {
    // A music manager that woke after the hub gets the options before its first update.
    PushAudioOptions();
    OnReady.Invoke(*this);
}

void GameSettings::Update() {
    UpdateBatteryRefill();
    UpdateCoinBonus();
}

void GameSettings::OnApplicationPause(bool paused) {
    if (!paused) {
        // A pause ended the run, so a return begins another: the start is counted and the crash
        // flag raised again. The check keeps a return without a pause before it from counting
        // twice.
        if (!appStarted) {
            ApplicationStarted();
        }
        CheckBattery();
        CheckShowNotifPopup();
        return;
    }
    if (data.notificationsEnabled) {
        // Notifications are a courtesy: whatever goes wrong there, the record is still saved.
        try {
            OnNotificationsDue.Invoke(*this);
        } catch (const std::exception& e) {
            engine::Log::Warning("Notifications could not be scheduled: {}", e.what());
        }
    }
    // Saved after the notification handlers have run, so anything they change in the record is
    // included.
    SaveAll();
    appStarted = false;
    // Cleared last, so a run that dies while saving still shows as not having quit normally.
    SetCrash(0);
}

void GameSettings::OnApplicationQuit() {
    // A quit that follows a pause simply saves and clears the flag a second time.
    OnApplicationPause(true);
}

void GameSettings::ApplicationStarted() {
    appStarted = true;
    // Read before SetCrash(1) overwrites it. A value above 0 was left by a run that never reached
    // the pause path; after an ordinary pause it is 0.
    crashedLastTime = Store().GetInt(CRASH_FLAG, 0) > 0;
    if (crashedLastTime) {
        engine::Log::Warning("GameSettings: the last run did not quit normally");
    }
    data.applicationStartupsCount = SaturatingAdd(data.applicationStartupsCount, 1);
    SetCrash(1);
}

void GameSettings::SetCrash(int value) {
    engine::SettingsStore& store = Store();
    store.SetInt(CRASH_FLAG, value);
    // Flushed at once, because a raised flag still waiting in memory would be lost in the very
    // crash it is meant to show.
    if (auto flushed = store.Flush(); !flushed) {
        engine::Log::Error("GameSettings: the crash flag could not be stored: {}", flushed.error());
    }
}

void GameSettings::LoadAll() {
    SaveRecordStore records(Store());
    auto read = records.Read();
    if (!read) {
        // Without the cipher nothing can be read or written; play on a fresh record in memory.
        engine::Log::Error("GameSettings: the save record cannot be read: {}", read.error());
        // FirstStartRecord also tries to save; without the cipher that fails and is logged, and
        // play goes on.
        FirstStartRecord();
        AfterLoad();
        return;
    }
    switch (read.value().status) {
    case SaveRecordStore::Status::NoRecord:
        // The count only decides whether the error is logged; a new record starts either way.
        if (const int foreign = read.value().foreignEntries; foreign > 0) {
            engine::Log::Error(
                "GameSettings: no save record deciphers under the cipher key of {}, but the settings "
                "store holds {} enciphered {} that this key cannot decipher (written with another "
                "key?); {} kept as stored, and this run starts a new record",
                AESKrypto::ConfigPath(), foreign, foreign == 1 ? "entry" : "entries",
                foreign == 1 ? "it is" : "they are");
        }
        FirstStartRecord();
        break;
    case SaveRecordStore::Status::Damaged: {
        const auto& result = read.value();
        // Must come before FirstStartRecord, whose SaveAll writes the fresh record. For the same
        // reason savingBlocked is set before that call, so the damaged text is not overwritten
        // when no copy of it could be kept.
        auto kept = records.KeepDamaged(result.rawText, result.reason);
        if (!kept) {
            // The damaged text could not be set aside: do not overwrite it with a fresh record.
            engine::Log::Error("GameSettings: the damaged save record could not be kept ({}); "
                               "this run will not save",
                               kept.error());
            savingBlocked = true;
        } else {
            damagedRecordKey = kept.value();
        }
        recordWasDamaged = true;
        FirstStartRecord();
        break;
    }
    case SaveRecordStore::Status::Loaded:
        // The record goes in first, since the tables' Load takes its state from data.
        data = read.value().data;
        LoadTablesFromRecord();
        break;
    }
    AfterLoad();
    PushAudioOptions();
}

void GameSettings::PushAudioOptions() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->SetOptions(data.options.sound, data.options.music);
    }
}

// Shared by the stored record and a cloud copy; data must already hold the new record when this
// runs. A table that is not present is passed over.
void GameSettings::LoadTablesFromRecord() {
    if (levelPreferences) {
        levelPreferences->Load();
    }
    if (carPreferences) {
        carPreferences->Load();
    }
    if (dailyBonusPreferences) {
        dailyBonusPreferences->Load();
    }
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        chain->Load();
    }
    NormaliseRecord();
}

void GameSettings::NormaliseRecord() {
    // The tables check their own indexes in Load; the daily task reads the record directly, so it
    // is checked here for both the stored record and a cloud copy.
    if (DailyTaskPreferences* task = DailyTaskPreferences::Instance()) {
        task->Load();
    }
    // The wallet never pays below 0, so a negative count was not written by these rules.
    const std::pair<const char*, SecuredInt*> counts[] = {{"coins", &data.coins},
                                                          {"blueprints", &data.blueprints},
                                                          {"battery", &data.battery},
                                                          {"maxBattery", &data.maxBattery},
                                                          {"freeSaves", &data.freeSaves}};
    for (const auto& [name, count] : counts) {
        // Copied out as a plain int for the test and the message. A stored -40 coins becomes 0,
        // while 0 and above are left as they are.
        if (const int value = *count; value < 0) {
            engine::Log::Warning("GameSettings: the record holds {} {}; counted as 0", value, name);
            *count = 0;
        }
    }
}

// Corrects the authored values in place and logs each one with the object's name; the loops work
// on pointers so that the corrections reach the fields themselves.
bool GameSettings::ValidateAuthored() {
    bool valid = true;
    const std::string where = gameObject ? gameObject->name : std::string("GameSettings");
    for (auto [name, value] :
         {std::pair{"coinsAtStart", &coinsAtStart}, std::pair{"maxBatteryAtStart", &maxBatteryAtStart}}) {
        if (*value < 0) {
            engine::Log::Error("GameSettings ({}): {} is {}; a new player starts with 0", where, name,
                               *value);
            *value = 0;
            valid = false;
        }
    }
    for (auto [name, prices] :
         {std::pair{"lastSavePrices", &lastSavePrices}, std::pair{"batteryPrices", &batteryPrices}}) {
        for (size_t i = 0; i < prices->size(); ++i) {
            if ((*prices)[i] < 0) {
                engine::Log::Error("GameSettings ({}): {}[{}] is {}; a price is never below 0, using 0",
                                   where, name, i, (*prices)[i]);
                (*prices)[i] = 0;
                valid = false;
            }
        }
    }
    return valid;
}

// Runs at the end of each path through LoadAll but not for a cloud copy, which therefore neither
// counts as a session nor raises OnRecordLoaded.
void GameSettings::AfterLoad() {
    CheckRewardsInAllLevels();
    if (levelPreferences) {
        levelPreferences->UpdateHotFixLevel20();
    }
    const bool android = IsAndroidProfile();
    // The flag is kept in the record, so the switch-off happens once and a later change of the
    // option stays.
    if (android && !data.isAlreadyDisabledEveryplayAndroid) {
        data.isAlreadyDisabledEveryplayAndroid = true;
        data.isEveryplayEnabled = false;
    }
    data.appSessionCount = SaturatingAdd(data.appSessionCount, 1);
    // Also once per record. A new record has just set notificationsEnabled to true, so on an
    // Android profile it ends up false here.
    if (android && !data.isAndroidDefaultNotificationsTurnedOff) {
        data.isAndroidDefaultNotificationsTurnedOff = true;
        data.notificationsEnabled = false;
    }
    OnRecordLoaded.Invoke();
}

// Builds a complete new record, and has the tables start afresh, when none could be loaded. data
// is reset first, so nothing of an earlier record stays in it.
void GameSettings::FirstStartRecord() {
    data = SaveData{};

    const int mapCount = levelPreferences ? levelPreferences->levelSettingsCount : 0;
    // A negative count is held at 0, because cast to size_t it would ask for an enormous list.
    data.levels.assign(static_cast<size_t>(std::max(mapCount, 0)), SL_Level{});
    for (SL_Level& level : data.levels) {
        level.rewardingAnimation.assign(3, false);
        level.isRewarded.assign(3, false);
    }
    const size_t carCount =
        static_cast<size_t>(std::max(carPreferences ? carPreferences->carSettingsCount : 0, 0));
    // The three car lists run in parallel, one entry per car, and are sized before the car table's
    // FirstStart is called.
    data.cars.assign(carCount, CarState::locked);
    data.carsNotifiedEnoughtCoins.assign(carCount, false);
    data.carsNotifiedEnoughtEarlyAccessCoins.assign(carCount, false);
    data.dailyBonus = SL_DailyBonus{};

    if (levelPreferences) {
        levelPreferences->FirstStart();
    }
    if (carPreferences) {
        carPreferences->FirstStart();
    }
    if (dailyBonusPreferences) {
        // The table holds the streak in its own fields and SaveAll below calls its Save, so old
        // values must be cleared here too. The first day can be claimed without waiting for a
        // check.
        dailyBonusPreferences->lastDayTaken = 0;
        dailyBonusPreferences->currentDay = 0;
        dailyBonusPreferences->isAvailableToday = true;
    }
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        // Loading from the freshly reset record replaces whatever progress the chain held before.
        chain->Load();
    }
    if (DailyTaskPreferences* task = DailyTaskPreferences::Instance()) {
        task->GenerateNextReward();
    }

    // Set after the tables' FirstStart, so these starting amounts stand whatever those calls did
    // to the same fields.
    data.coins = coinsAtStart;
    data.maxBattery = maxBatteryAtStart;
    data.battery = data.maxBattery;
    data.batteryRefillTime = engine::DateTime::UtcNow();
    data.options.sound = true;
    data.options.music = true;
    data.bonusCoinsDate = 0;
    data.lastSavesUsed = 0;
    data.batteriesBought = 0;
    data.freeSaves = 0;
    data.showedNotifPopupTime = 0;
    data.showedNotifPopupCounter = 0;
    data.carIconNotification.show = false;
    data.notFinishedLevelCount = 0;
    data.notificationsEnabled = true;
    data.showTryOldLevels = false;
    data.boughtNewCar = false;

    // Stores the new record at once, unless saving is blocked. Changes made after this point, by
    // the tutorial or AfterLoad, wait for the next save.
    SaveAll();

    if (Tutorial* tutorial = Tutorial::Instance()) {
        tutorial->FirstStart();
    }
    // Reached only with a new record; loading an existing one does not touch the language.
    if (engine::Localization::SystemLanguage() == "ChineseTraditional") {
        engine::Localization::SetCurrentLanguage("English");
        engine::Log::Info("Language - switch from chinese to english");
    }
}

// The tables save into data first, because Write stores data alone; the other way round, the
// stored record would lag one save behind.
void GameSettings::SaveAll() {
    if (levelPreferences) {
        levelPreferences->Save();
    }
    if (carPreferences) {
        carPreferences->Save();
    }
    if (dailyBonusPreferences) {
        dailyBonusPreferences->Save();
    }
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        chain->Save();
    }
    // Checked after the tables have saved, so the record in memory stays current even when nothing
    // may be written.
    if (savingBlocked) {
        return;
    }
    SaveRecordStore records(Store());
    if (auto written = records.Write(data); !written) {
        engine::Log::Error("GameSettings: the save record was not saved; the stored one stays as it was: {}",
                           written.error());
    }
}

void GameSettings::LoadAllWithData(const std::string& dataString) {
    // Read into a separate result, so data is replaced only by a record that could be read whole.
    // The replacement reaches the store with the next SaveAll.
    auto restored = Serializer::DeserializeObject(dataString);
    if (!restored) {
        // A cloud copy that cannot be read leaves the player's record as it is.
        engine::Log::Error("GameSettings: the cloud record cannot be read: {}", restored.error());
        return;
    }
    data = restored.value();
    LoadTablesFromRecord();
    PushAudioOptions();
}

// Battery mode pairs 30 frames with 40 physics steps a second (1 / 0.025); otherwise it is 60
// frames with 62.5 steps (1 / 0.016), close to one step per frame.
void GameSettings::SetPerformance() {
    if (data.options.battery) {
        engine::Application::targetFrameRate = 30;
        engine::Time::fixedDeltaTime = 0.025f;
        return;
    }
    engine::Application::targetFrameRate = 60;
    engine::Time::fixedDeltaTime = 0.016f;
    if (IsDesktop()) {
        engine::QualitySettings::vSyncCount = 1;
    }
}

void GameSettings::LoadLevel(bool multiplayer, const std::string& mpLevelName, bool localMP) {
    std::string sceneName = mpLevelName;
    // An empty name means the level selected in the table, and only that way counts a play; a
    // scene given by name is loaded without touching playedCount.
    if (sceneName.empty()) {
        if (!levelPreferences || levelPreferences->levelSettings.empty()) {
            BackToMenu("GameSettings: no map table to load a level from");
            return;
        }
        LevelSettings& level = levelPreferences->CurrentLevel();
        sceneName = level.resourceName;
        level.playedCount = SaturatingAdd(level.playedCount, 1);
    }
    // localMP wins over multiplayer when both are set.
    std::string hud = localMP ? "MPLocalGameGUI" : (multiplayer ? "MPGameGUI" : "GameGUI");
    StartCoroutine("IE_LoadLevel", IE_LoadLevel(std::move(sceneName), std::move(hud)));
}

// A scene listed in the table is selected and started through the empty name, so its play is
// counted. A scene outside the table is loaded directly and leaves the selection as it was.
void GameSettings::LoadLevelByName(const std::string& sceneName) {
    if (levelPreferences) {
        const std::vector<LevelSettings>& rows = levelPreferences->levelSettings;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].resourceName == sceneName) {
                levelPreferences->SetSelectedLevelIndex(static_cast<int>(i));
                LoadLevel(false, std::string(), false);
                return;
            }
        }
    }
    LoadLevel(false, sceneName, false);
}

// Takes its strings by value, because the routine goes on over many frames after the caller's
// strings are gone.
engine::Routine GameSettings::IE_LoadLevel(std::string sceneName, std::string hudScene) {
    // Checked before the Single load, which would replace the current scene.
    if (!engine::SceneManager::Exists(sceneName)) {
        BackToMenu(
            fmt::format("GameSettings: the level scene \"{}\" does not exist; back to the menu", sceneName));
        co_return;
    }
    auto loading = engine::SceneManager::LoadSceneAsync(sceneName, engine::LoadSceneMode::Single);
    while (!loading->isDone) {
        co_await engine::WaitForEndOfFrame{};
    }
    // Looked at only after the loop, since a load can be done and still have failed.
    if (!loading->error.empty()) {
        BackToMenu(fmt::format("GameSettings: the level scene \"{}\" could not be loaded: {}", sceneName,
                               loading->error));
        co_return;
    }
    if (!engine::SceneManager::Exists(hudScene)) {
        engine::Log::Error("GameSettings: the interface scene \"{}\" does not exist", hudScene);
        // A missing interface does not send the player back; the level is already loaded and
        // stays.
        co_return;
    }
    // A testbed level loads its own interface, so it also runs alone; a second copy would draw
    // and take input twice.
    for (const LoadLevelAdditive* own : engine::Object::FindObjectsOfType<LoadLevelAdditive>()) {
        if (own->levelToLoad == hudScene) {
            co_return;
        }
    }
    // Additive keeps the level open beside the interface; Single would close it.
    engine::SceneManager::LoadSceneAsync(hudScene, engine::LoadSceneMode::Additive);
}

void GameSettings::CheckShowNotifPopup() {
    // The wait grows with the number of times shown: 1 day for counts 0 to 2, 2 days for 3 to 5,
    // then 3 days.
    const double waitDays =
        data.showedNotifPopupCounter < 3 ? 1.0 : (data.showedNotifPopupCounter < 6 ? 2.0 : 3.0);
    const engine::DateTime due =
        engine::DateTime::UnixEpoch.AddSeconds(data.showedNotifPopupTime).AddDays(waitDays);
    // True while the wait still runs. After four showings, the last on Monday at 10:00, it stays
    // true until Wednesday 10:00. With a stored time of 0 the wait ended long ago, so it is false.
    ShowedNotifPopups = !(due < engine::DateTime::UtcNow());
}

int GameSettings::GetActualTimeInSeconds() const {
    const engine::TimeSpan since = engine::DateTime::UtcNow() - epochTime;
    // Integer division drops the fraction, so 12.9 seconds count as 12.
    return static_cast<int>(since.Ticks() / engine::TimeSpan::TicksPerSecond);
}

engine::Result<std::string> GameSettings::GetStringValue(const std::string& stringKey, bool hasDefaultValue,
                                                         const std::string& defaultValue) {
    return EncipheredSettings(Store()).GetStringValue(stringKey, hasDefaultValue, defaultValue);
}

namespace {

// The setters return nothing to their callers, so a failure shows only in the log, under the plain
// key and without the value.
void ReportUnstored(const std::string& key, const engine::Result<void>& set) {
    if (!set) {
        engine::Log::Error("GameSettings: {} could not be stored: {}", key, set.error());
    }
}

} // namespace

void GameSettings::SetStringValue(const std::string& stringKey, const std::string& value) {
    // Not flushed here; the flush in SetCrash, at the latest on a pause or quit, covers these
    // writes too.
    ReportUnstored(stringKey, EncipheredSettings(Store()).SetStringValue(stringKey, value));
}

int GameSettings::GetIntValue(const std::string& stringKey, bool hasDefaultValue,
                              const std::string& defaultValue) {
    // Unlike the setters, the typed getters log nothing: a text that cannot be deciphered or
    // parsed just reads as 0 or false.
    return EncipheredSettings(Store()).GetIntValue(stringKey, hasDefaultValue, defaultValue);
}

bool GameSettings::GetBoolValue(const std::string& stringKey, bool hasDefaultValue,
                                const std::string& defaultValue) {
    return EncipheredSettings(Store()).GetBoolValue(stringKey, hasDefaultValue, defaultValue);
}

float GameSettings::GetFloatValue(const std::string& stringKey, bool hasDefaultValue,
                                  const std::string& defaultValue) {
    return EncipheredSettings(Store()).GetFloatValue(stringKey, hasDefaultValue, defaultValue);
}

void GameSettings::SetIntValue(const std::string& stringKey, int value) {
    ReportUnstored(stringKey, EncipheredSettings(Store()).SetIntValue(stringKey, value));
}

void GameSettings::SetBoolValue(const std::string& stringKey, bool value) {
    ReportUnstored(stringKey, EncipheredSettings(Store()).SetBoolValue(stringKey, value));
}

void GameSettings::SetFloatValue(const std::string& stringKey, float value) {
    ReportUnstored(stringKey, EncipheredSettings(Store()).SetFloatValue(stringKey, value));
}

} // namespace quillory
