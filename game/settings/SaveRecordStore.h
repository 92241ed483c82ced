#pragma once

#include "engine/core/Result.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/SaveData.h"

#include <string>
#include <string_view>

namespace quillory {

// The stored save record: the enciphered entry "savedata" of the settings store. Reading says
// exactly what was found, so that an unreadable record is kept instead of being overwritten unseen.
class SaveRecordStore {
public:
    static constexpr std::string_view EntryName = "savedata";
    // What the entry reads as when it is absent.
    static constexpr std::string_view NoRecordText = "-1";
    // The plain entry a damaged record is copied to; taken ones get ".1", ".2" ...
    static constexpr std::string_view DamagedEntryName = "savedata.damaged";

    enum class Status { NoRecord, Loaded, Damaged };
    enum class Damage { None, NotText, NotBase64, DoesNotDecipher, NotARecord };

    struct ReadResult {
        Status status = Status::NoRecord;
        SaveData data;       // Loaded: the record
        std::string rawText; // Damaged: the stored value's bytes as they are
        Damage damage = Damage::None;
        std::string reason; // Damaged: what is wrong with it
        // NoRecord: entries that look enciphered but do not decipher under this build's key, such
        // as a record written with another key.
        int foreignEntries = 0;
    };

    explicit SaveRecordStore(engine::SettingsStore& store) : store(store) {}

    // Fails only when the cipher settings are unusable, so that not even the entry can be found;
    // nothing is known about the stored record then.
    engine::Result<ReadResult> Read() const;

    // Copies the raw stored text to the first free plain entry "savedata.damaged", ".1", ".2" ...,
    // flushes, logs one line naming the failure and the entry, and returns the entry's key.
    // Nothing already kept is overwritten.
    engine::Result<std::string> KeepDamaged(std::string_view rawText, std::string_view reason);

    // Stores the record enciphered and flushes. A record its reader would refuse is not written.
    engine::Result<void> Write(const SaveData& data);

    static const char* DamageName(Damage damage);

private:
    int CountForeignEntries() const;

    engine::SettingsStore& store;
};

} // namespace quillory
