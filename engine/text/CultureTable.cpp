// Reading the build's culture table (text/cultures.json) into the known cultures.
#include "engine/core/Files.h"
#include "engine/text/Culture.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;

// The longest value a table entry may hold: names and patterns are short, this keeps a damaged
// file from filling the memory of every text that shows a date.
constexpr size_t kMaxValueBytes = 256;

// Checks and copies the fields of one table entry. The entry is held by reference, so the parsed
// document must outlive the reader. The text in where opens each message, and error holds the
// failure that ended the reading.
struct EntryReader {
    const json& entry;
    std::string where;
    std::string error;

    bool Text(const char* field, std::string& out, bool allowEmpty = false) {
        if (!entry.contains(field)) {
            return Fail(field, "missing");
        }
        const json& v = entry[field];
        // The type test has to come first, since get_ref throws when the value is not a string.
        if (!v.is_string() || (!allowEmpty && v.get_ref<const std::string&>().empty()) ||
            v.get_ref<const std::string&>().size() > kMaxValueBytes) {
            return Fail(field, fmt::format("expected a text of 1 to {} bytes", kMaxValueBytes));
        }
        out = v.get<std::string>();
        return true;
    }
    // The count must match N exactly, because the names are later picked by month or weekday
    // index. A bad name at i leaves the ones before it already written to out, so out should
    // belong to a scratch copy.
    template <size_t N> bool Names(const char* field, std::array<std::string, N>& out) {
        if (!entry.contains(field) || !entry[field].is_array() || entry[field].size() != N) {
            return Fail(field, fmt::format("expected {} names", N));
        }
        for (size_t i = 0; i < N; ++i) {
            const json& v = entry[field][i];
            if (!v.is_string() || v.get_ref<const std::string&>().empty() ||
                v.get_ref<const std::string&>().size() > kMaxValueBytes) {
                return Fail(fmt::format("{}[{}]", field, i), "expected a name");
            }
            out[i] = v.get<std::string>();
        }
        return true;
    }
    // Returns false so that a check can end in "return Fail(...)". A message reads like
    // "cultures[2] (de-DE).monthNames[4]: expected a name".
    bool Fail(const std::string& field, const std::string& what) {
        error = fmt::format("{}.{}: {}", where, field, what);
        return false;
    }

    // The && chain stops at the first field that fails and leaves c half filled, so c must be a
    // copy that can be thrown away. All the fields named here are required; just the AM and PM
    // designators may be empty.
    bool Read(Culture& c) {
        DateTimeFormatInfo& d = c.dateTimeFormat;
        return Text("numberDecimalSeparator", c.numberDecimalSeparator) &&
               Text("numberGroupSeparator", c.numberGroupSeparator) &&
               Text("dateSeparator", d.dateSeparator) && Text("timeSeparator", d.timeSeparator) &&
               Text("shortDatePattern", d.shortDatePattern) && Text("longDatePattern", d.longDatePattern) &&
               Text("shortTimePattern", d.shortTimePattern) && Text("longTimePattern", d.longTimePattern) &&
               Text("monthDayPattern", d.monthDayPattern) && Text("yearMonthPattern", d.yearMonthPattern) &&
               Text("amDesignator", d.amDesignator, true) && Text("pmDesignator", d.pmDesignator, true) &&
               Names("monthNames", d.monthNames) && Names("monthGenitiveNames", d.monthGenitiveNames) &&
               Names("abbreviatedMonthNames", d.abbreviatedMonthNames) && Names("dayNames", d.dayNames) &&
               Names("abbreviatedDayNames", d.abbreviatedDayNames);
    }
};

} // namespace

Result<void> Culture::ApplyTable(std::string_view text, std::string_view label,
                                 std::vector<Culture>& cultures) {
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        return Result<void>::Fail(parsed.error());
    }
    const json& doc = parsed.value();
    // The object and contains tests must precede the lookup: doc is const, and operator[] on a
    // const json is undefined for an absent key.
    if (!doc.is_object() || !doc.contains("cultures") || !doc["cultures"].is_array()) {
        return Result<void>::Fail(fmt::format("{}: cultures: expected an array of cultures", label));
    }
    // Read into copies, so a bad entry changes nothing.
    std::vector<Culture> updated = cultures;
    const json& entries = doc["cultures"];
    for (size_t i = 0; i < entries.size(); ++i) {
        const json& entry = entries[i];
        const std::string where = fmt::format("cultures[{}]", i);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
            return Result<void>::Fail(fmt::format("{}: {}.name: expected a culture name", label, where));
        }
        const std::string name = entry["name"].get<std::string>();
        // Names must match exactly. The search runs over updated, so a second entry for the same
        // culture is read on top of the first.
        auto it =
            std::find_if(updated.begin(), updated.end(), [&](const Culture& c) { return c.name == name; });
        if (it == updated.end()) {
            continue;
        }
        // Starting from the present culture keeps what the table does not carry, such as
        // numberGroupSizes and the negative patterns.
        Culture read = *it;
        EntryReader reader{entry, where + " (" + name + ")", {}};
        if (!reader.Read(read)) {
            return Result<void>::Fail(fmt::format("{}: {}", label, reader.error));
        }
        *it = std::move(read);
    }
    // The one write to the caller's list; the error returns all come before it.
    cultures = std::move(updated);
    return Ok();
}

} // namespace engine
