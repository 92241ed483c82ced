/*
 * Holds an event's values as a flat list of pairs, searched from the front by exact key.
 */
#include "game/core/EventCode.h"

#include "engine/core/Log.h"

namespace quillory {

void EventTable::Set(std::string_view key, EventValue value) {
    for (auto& [name, held] : entries) {
        if (name == key) {
            // Replacing in place keeps each key unique, so Find's first match is the only one.
            held = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::string(key), std::move(value));
}

const EventValue* EventTable::Find(std::string_view key) const {
    for (const auto& [name, held] : entries) {
        if (name == key) {
            // Points into the vector, so a later Set that adds a key, or Clear, can leave it
            // dangling.
            return &held;
        }
    }
    return nullptr;
}

const char* EventTable::TypeName(const EventValue& value) {
    // Must follow the order of EventValue's alternatives: a float has index 2, which gives
    // "float".
    static constexpr const char* names[] = {"bool",   "int",       "float",      "text",
                                            "points", "int array", "float array"};
    return names[value.index()];
}

void EventTable::ReportMissing(std::string_view key, EventCode code) {
    engine::Log::Warning("team match event {}: no \"{}\" in its table; the event is dropped",
                         static_cast<int>(code), key);
}

void EventTable::ReportWrongType(std::string_view key, EventCode code, const char* held, const char* wanted) {
    engine::Log::Warning("team match event {}: \"{}\" holds {}, not {}; the event is dropped",
                         static_cast<int>(code), key, held, wanted);
}

} // namespace quillory
