#include "game/settings/SaveRecordStore.h"

#include "engine/core/Log.h"
#include "engine/crypto/Base64.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/EncipheredSettings.h"
#include "game/settings/Serializer.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace quillory {

const char* SaveRecordStore::DamageName(Damage damage) {
    switch (damage) {
    case Damage::NotText:
        return "not stored as text";
    case Damage::NotBase64:
        return "not valid Base64";
    case Damage::DoesNotDecipher:
        return "does not decipher";
    case Damage::NotARecord:
        return "not a readable record";
    case Damage::None:
        break;
    }
    return "not damaged";
}

engine::Result<SaveRecordStore::ReadResult> SaveRecordStore::Read() const {
    engine::Result<std::string> key = EncipheredSettings::StoredKey(EntryName);
    if (!key) {
        return engine::Error(fmt::format("the save record cannot be looked up: {}", key.error()));
    }
    ReadResult result;
    std::optional<engine::SettingsStore::Stored> entry = store.GetStored(key.value());
    if (!entry || (entry->type == engine::SettingsStore::StoredType::Text && entry->bytes == NoRecordText)) {
        result.status = Status::NoRecord;
        result.foreignEntries = CountForeignEntries();
        return result;
    }
    std::string stored = std::move(entry->bytes);

    // The same steps as deciphering the entry, taken one at a time to tell the kinds of damage apart.
    auto damaged = [&](Damage damage, const std::string& why) {
        result.status = Status::Damaged;
        result.damage = damage;
        result.reason = fmt::format("{}: {}", DamageName(damage), why);
        result.rawText = std::move(stored);
        return result;
    };
    // Another tool (or another build) may have stored the record as a BLOB, a number or NULL; its
    // bytes are the player's all the same.
    if (entry->type != engine::SettingsStore::StoredType::Text) {
        return damaged(Damage::NotText,
                       fmt::format("the value is {}", engine::SettingsStore::TypeName(entry->type)));
    }
    engine::Result<std::vector<uint8_t>> cipher = engine::Base64::Decode(stored);
    if (!cipher) {
        return damaged(Damage::NotBase64, cipher.error());
    }
    engine::Result<std::vector<uint8_t>> plain =
        AESKrypto().Decrypt(std::span<const uint8_t>(cipher.value()));
    if (!plain) {
        return damaged(Damage::DoesNotDecipher, plain.error());
    }
    std::string_view xml(reinterpret_cast<const char*>(plain.value().data()), plain.value().size());
    engine::Result<SaveData> data = Serializer::DeserializeObject(xml);
    if (!data) {
        return damaged(Damage::NotARecord, data.error());
    }
    result.status = Status::Loaded;
    result.data = std::move(data).value();
    return result;
}

int SaveRecordStore::CountForeignEntries() const {
    int foreign = 0;
    for (const std::string& key : store.Keys()) {
        // Plain keys ("Crashed", the kept damaged copies) are not Base64 of whole cipher blocks.
        engine::Result<std::vector<uint8_t>> cipher = engine::Base64::Decode(key);
        if (!cipher || cipher.value().empty() || cipher.value().size() % 16 != 0) {
            continue;
        }
        // A wrong key passes the padding check now and then; what it yields is not a key name.
        engine::Result<std::vector<uint8_t>> plain =
            AESKrypto().Decrypt(std::span<const uint8_t>(cipher.value()));
        const bool ours = plain && !plain.value().empty() &&
                          std::all_of(plain.value().begin(), plain.value().end(),
                                      [](uint8_t c) { return c >= 0x20 && c < 0x7f; });
        foreign += ours ? 0 : 1;
    }
    return foreign;
}

engine::Result<std::string> SaveRecordStore::KeepDamaged(std::string_view rawText, std::string_view reason) {
    std::string entry(DamagedEntryName);
    for (int n = 1; store.HasKey(entry); ++n) {
        entry = fmt::format("{}.{}", DamagedEntryName, n);
    }
    store.SetString(entry, rawText);
    engine::Result<void> flushed = store.Flush();
    if (!flushed) {
        return engine::Error(fmt::format("the damaged save record could not be kept: {}", flushed.error()));
    }
    engine::Log::Warning(
        "The stored save record is unreadable ({}); kept its stored text in settings entry \"{}\"", reason,
        entry);
    return entry;
}

engine::Result<void> SaveRecordStore::Write(const SaveData& data) {
    // A record the next start could not read would count as damaged there; the stored one is kept.
    if (engine::Result<void> readable = Serializer::CheckReadable(data); !readable) {
        return engine::Error(fmt::format("the record would not read back: {}", readable.error()));
    }
    engine::Result<void> set =
        EncipheredSettings(store).SetStringValue(EntryName, Serializer::SerializeObject(data));
    if (!set) {
        return engine::Error(fmt::format("the save record cannot be stored: {}", set.error()));
    }
    return store.Flush();
}

} // namespace quillory
