/*
 * Copies the player's record to a platform saved game and back, through chains of callbacks that
 * finish on later frames. Saving writes the local store, opens the cloud file, stamps and
 * serialises the record, then commits it. Loading opens and reads the same file and passes any
 * outcome to FinishLoad, which changes the live record only once the copy has proved readable. The
 * settings hub is looked up afresh in each later step, because it may be gone by the time an
 * answer arrives.
 */
#include "game/online/iCloudSave.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/TimeSpan.h"
#include "game/online/UtilityFunctions.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"
#include "game/settings/Serializer.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <limits>
#include <utility>

namespace quillory {

ENGINE_COMPONENT(iCloudSave);

void iCloudSave::Start() {
    if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) {
        (void)UtilityFunctions::UtilityFunctionsController::IsiCloudAvailable();
        UtilityFunctions::UtilityFunctionsController::SynchronizeiCloud();
    }
}

namespace {

// The platform keeps the copy saved most often when two devices disagree.
constexpr engine::TimeSpan kPlayTimePerSave(0, 1, 0);

// Shifts the date to what std::tm counts from: years from 1900, months and days of the year from
// 0. 1 March 2024 becomes year 124, month 2, day of the year 60. The weekday must be filled in as
// well, since the "%A" in SaveDateText prints it without deriving it.
std::tm CalendarOf(const engine::DateTime& when) {
    std::tm calendar{};
    calendar.tm_year = when.Year() - 1900;
    calendar.tm_mon = when.Month() - 1;
    calendar.tm_mday = when.Day();
    calendar.tm_hour = when.Hour();
    calendar.tm_min = when.Minute();
    calendar.tm_sec = when.Second();
    calendar.tm_wday = static_cast<int>(when.DayOfWeek());
    calendar.tm_yday = when.DayOfYear() - 1;
    return calendar;
}

// The saved game's description, in the general date-and-time form.
std::string SavedAtText(const engine::DateTime& local) {
    return fmt::format("Saved at: {:%m/%d/%Y %H:%M:%S}", CalendarOf(local));
}

} // namespace

// The text stops at minutes, so two saves within the same minute give equal dates.
std::string iCloudSave::SaveDateText(const engine::DateTime& local) {
    return fmt::format("{:%A, %d %B %Y %H:%M}", CalendarOf(local));
}

namespace {

// Saving and loading both open the file here, so a conflict is settled by the same rule in either
// direction.
void OpenSaveFile(engine::CloudSaves::Done done) {
    // Every save adds to the played time it found, so of two devices' versions the one saved most
    // often is kept.
    engine::CloudSaves::Open(iCloudSave::SAVE_FILE, engine::SavedGameSource::CacheOrNetwork,
                             engine::ConflictResolution::LongestPlaytime, std::move(done));
}

// Calling an empty std::function throws, so the optional callback is tested here.
void SaveFinished(const std::function<void(bool)>& done, bool saved) {
    if (done) {
        done(saved);
    }
}

} // namespace

// The result says only whether the save got under way. Without a hub, done is called with false
// before this returns; otherwise it is called from the open or commit answer.
bool iCloudSave::SaveToCloud(std::function<void(bool saved)> done) {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        engine::Log::Error("iCloud save: False (there is no settings hub); nothing saved");
        SaveFinished(done, false);
        return false;
    }
    // The local store is written first, so progress is kept on the device even when the cloud
    // cannot be reached.
    hub->SaveAll();
    OpenSaveFile([done = std::move(done)](engine::Result<engine::SavedGame> opened) {
        // A fresh lookup: the hub found above may have been destroyed while the file was being
        // opened.
        GameSettings* live = GameSettings::Instance();
        if (!opened || !live) {
            engine::Log::Warning("iCloud save: False ({})",
                                 opened ? "there is no settings hub" : opened.error());
            SaveFinished(done, false);
            return;
        }
        const engine::DateTime now = engine::DateTime::Now();
        // The copy carries its own save date; the local store gets it with the next local save.
        const std::string previousDate = live->data.saveDate;
        // Stamped before serialising, so the date is inside the committed text. The played time is
        // the found value plus one minute: a copy at 12 minutes is committed at 13.
        live->data.saveDate = SaveDateText(now);
        const std::string stamped = live->data.saveDate;
        engine::SavedGameCommit commit{Serializer::SerializeObject(live->data), SavedAtText(now),
                                       opened.value().playedTime + kPlayTimePerSave};
        engine::CloudSaves::Commit(
            opened.value(), std::move(commit),
            [done, previousDate, stamped](engine::Result<engine::SavedGame> written) {
                // A copy that never reached the cloud must not be dated as if it had.
                if (!written) {
                    // The old date returns only if the record still holds this save's stamp. A
                    // load or another save that changed the date in the meantime keeps its own.
                    if (GameSettings* hub = GameSettings::Instance(); hub && hub->data.saveDate == stamped) {
                        hub->data.saveDate = previousDate;
                    }
                    engine::Log::Warning("iCloud save: False ({})", written.error());
                } else {
                    engine::Log::Info("iCloud save: True ({} bytes, played time {} min)",
                                      written.value().data.size(),
                                      static_cast<int64_t>(written.value().playedTime.TotalMinutes()));
                }
                SaveFinished(done, written.ok());
            });
    });
    return true;
}

// The false returned here is no failure; the outcome reaches only done. A failed open skips the
// read but takes the same finish path, so it is logged and reported like a failed read.
bool iCloudSave::LoadFromCloud(bool peekOnly, std::function<void(bool loaded)> done) {
    OpenSaveFile([peekOnly, done = std::move(done)](engine::Result<engine::SavedGame> opened) {
        auto finish = [peekOnly, done](engine::Result<engine::SavedGame> answer) {
            const bool loaded = FinishLoad(std::move(answer), peekOnly);
            if (done) {
                done(loaded);
            }
        };
        if (!opened) {
            finish(std::move(opened));
            return;
        }
        engine::CloudSaves::Read(opened.value(), std::move(finish));
    });
    return false;
}

std::optional<std::string> iCloudSave::GetiCloudSaveDate() const {
    GameSettings* hub = GameSettings::Instance();
    if (!hub || hub->data.saveDate.empty()) {
        return std::nullopt;
    }
    return hub->data.saveDate;
}

// Every check comes before the first write to the hub, so any false return leaves the record
// untouched.
bool iCloudSave::FinishLoad(engine::Result<engine::SavedGame> answer, bool peekOnly) {
    auto unchanged = [](const std::string& why) {
        engine::Log::Warning("iCloud load: False ({}); the local record is unchanged", why);
    };
    if (!answer) {
        unchanged(answer.error());
        return false;
    }
    const std::string& text = answer.value().data;
    if (text.empty()) {
        unchanged("the cloud copy is empty");
        return false;
    }
    // Read first: a copy that is not a record must never replace the player's own.
    engine::Result<SaveData> record = Serializer::DeserializeObject(text);
    if (!record) {
        unchanged("the cloud copy is not a readable record: " + record.error());
        return false;
    }
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        unchanged("there is no settings hub");
        return false;
    }
    if (peekOnly) {
        // Changes the date in memory only; nothing here writes it to the local store.
        hub->data.saveDate = record.value().saveDate;
        engine::Log::Info("iCloud load: True (peeked: saved \"{}\")", hub->data.saveDate);
        return true;
    }
    // The hub gets the raw text, not the record parsed above, which served as the test and as the
    // source of the peeked date.
    hub->LoadAllWithData(text);
    // Has to follow the load, since it works from the battery count and refill time of the
    // restored record.
    const int credited = CreditRefilledBatteries(*hub);
    engine::Log::Info("iCloud load: True (restored the record saved \"{}\"; {} batteries refilled)",
                      hub->data.saveDate, credited);
    return true;
}

// Counts the battery that was due plus one for each full period since. With a period of 600
// seconds and a due time 1500 seconds ago, that is 1500 / 600 + 1 = 3, and the next is due in 600
// - 300 = 300 seconds.
int iCloudSave::CreditRefilledBatteries(GameSettings& hub) {
    constexpr int64_t refillSeconds = GameSettings::BATTERY_REFILL_TIME * 60;
    const engine::DateTime now = engine::DateTime::UtcNow();
    engine::DateTime due = hub.data.batteryRefillTime;
    // Now is in UTC, so a local due time is converted first; otherwise the zone's offset would
    // count as waiting time. Other kinds are taken as they are.
    if (due.Kind() == engine::DateTimeKind::Local) {
        due = due.ToUniversalTime();
    }
    // Whole seconds, truncated toward zero.
    const int64_t seconds = (now - due).Ticks() / engine::TimeSpan::TicksPerSecond;
    // A due time still ahead, or less than a second past, adds nothing and stays as loaded.
    if (seconds <= 0) {
        return 0;
    }
    const int before = hub.data.battery;
    const int64_t batteries = seconds / refillSeconds + 1;
    // The count is held to the int range before narrowing, so a very old due time cannot wrap
    // round to a negative number.
    hub.AddBattery(static_cast<int>(std::min<int64_t>(batteries, std::numeric_limits<int32_t>::max())),
                   false);
    hub.data.batteryRefillTime = now.AddSeconds(static_cast<double>(refillSeconds - seconds % refillSeconds));
    // Measured from the battery field, so the result is what AddBattery really changed, not what
    // was asked for.
    return SaturateToInt(static_cast<int64_t>(hub.data.battery) - before);
}

} // namespace quillory
