#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/Result.h"
#include "engine/platform/CloudSaves.h"
#include "game/core/Singleton.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

class GameSettings;

// The cloud copy of the save record: the game-services saved game "save_file" holding the record's
// XML, not enciphered. The cloud popup saves and loads through it; after a sign-in the game peeks
// at the copy's save date. Nothing here waits: both requests answer on a later frame, and the
// engine log receives "iCloud load: " with the outcome of every load.
class iCloudSave : public Singleton<iCloudSave> {
public:
    static constexpr const char* SAVE_FILE = "save_file";

    // On iOS the native utility library's cloud store is asked for and synchronised; the answer is
    // not used.
    void Start() override;

    // Saves the record locally (GameSettings::SaveAll), then opens the cloud copy (the version
    // with the longest played time wins a conflict), stamps data.saveDate with the local time and
    // commits the record with a minute more played time. True at once; done, when given, hears the
    // outcome on the frame it finishes. A copy that does not reach the cloud leaves saveDate as it was.
    bool SaveToCloud(std::function<void(bool saved)> done = nullptr);
    // Opens and reads the cloud copy. peekOnly takes over only its saveDate; otherwise the copy
    // replaces the record (GameSettings::LoadAllWithData) and the batteries that refilled since it
    // was saved are credited. A failure of the platform, or a copy that is missing, empty or not a
    // readable record, changes nothing. False at once: nothing is loaded yet when it returns; done,
    // when given, hears whether the copy was taken over.
    bool LoadFromCloud(bool peekOnly, std::function<void(bool loaded)> done = nullptr);
    // The record's saveDate, or none while it is empty.
    std::optional<std::string> GetiCloudSaveDate() const;

    // data.saveDate's form: the local time as "Friday, 01 March 2024 09:30" (full date, short time).
    static std::string SaveDateText(const engine::DateTime& local);

private:
    static bool FinishLoad(engine::Result<engine::SavedGame> answer, bool peekOnly);
    // The batteries that refilled between the copy's save and now, one per BATTERY_REFILL_TIME
    // minutes plus the one that was due; the number added.
    static int CreditRefilledBatteries(GameSettings& hub);
};

} // namespace quillory
