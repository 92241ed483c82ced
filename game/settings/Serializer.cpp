/*
 * Turns a save record into an XML document and back, and tells beforehand whether the reader would
 * take its enumeration values. One table per record type pairs stored names with member pointers;
 * the writer, the reader and both checking walks run over these tables and pick the form of a
 * value from its type at compile time. Writing descends through WriteField and WriteValue, reading
 * through ReadFields and ReadValue, which match elements by name and pass the first error up with
 * its path. SerializeObject does not check, so CheckReadable has to be called before it.
 */
#include "game/settings/Serializer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <tuple>
#include <type_traits>

namespace quillory {

namespace {

// ---- The layout: every stored type's fields, once, for the writer and the reader alike. ----

template <typename Owner, typename Member> struct Field {
    // Handed to pugixml when writing and compared with strcmp when reading, so it has to be
    // null-terminated.
    const char* name;
    // Applied to a const record this gives the value to write, applied to a mutable one the place
    // to read into; that is how one table serves both directions.
    Member Owner::*member;
};
// Spelled out for compilers without deduction for aggregates.
template <typename Owner, typename Member> Field(const char*, Member Owner::*) -> Field<Owner, Member>;

// Layout<T>::fields lists a value record's fields in their stored order.
template <typename T> struct Layout;

// The strings in these tables are the stored form itself. The reader skips an element that matches
// no field, so respelling a string makes existing records fall back to the default for that value.
// The order matters only for writing, since reading looks fields up by name.
template <> struct Layout<SL_Level> {
    static constexpr auto fields = std::tuple{Field{"percentCompleted", &SL_Level::percentCompleted},
                                              Field{"state", &SL_Level::state},
                                              Field{"unlockingAnimation", &SL_Level::unlockingAnimation},
                                              Field{"rewardingAnimation", &SL_Level::rewardingAnimation},
                                              Field{"isRewarded", &SL_Level::isRewarded},
                                              Field{"playedCount", &SL_Level::playedCount}};
};

template <> struct Layout<SL_CarSale> {
    static constexpr auto fields = std::tuple{
        Field{"boughtCarsCount", &SL_CarSale::boughtCarsCount},
        Field{"rejectedCarsCount", &SL_CarSale::rejectedCarsCount}, Field{"rejected", &SL_CarSale::rejected},
        Field{"carIndex", &SL_CarSale::carIndex}, Field{"foundCar", &SL_CarSale::foundCar}};
};

template <> struct Layout<SL_DailyBonus> {
    static constexpr auto fields = std::tuple{Field{"lastDayTaken", &SL_DailyBonus::lastDayTaken},
                                              Field{"currentDay", &SL_DailyBonus::currentDay},
                                              Field{"maxDayReached", &SL_DailyBonus::maxDayReached}};
};

template <> struct Layout<SL_DailyTask> {
    static constexpr auto fields =
        std::tuple{Field{"currentMeters", &SL_DailyTask::currentMeters},
                   Field{"generatedMeters", &SL_DailyTask::generatedMeters},
                   Field{"rewardIndex", &SL_DailyTask::rewardIndex}, Field{"time", &SL_DailyTask::time}};
};

template <> struct Layout<SL_Options> {
    static constexpr auto fields =
        std::tuple{Field{"sound", &SL_Options::sound}, Field{"music", &SL_Options::music},
                   Field{"zoomSize", &SL_Options::zoomSize}, Field{"iCloud", &SL_Options::iCloud},
                   Field{"battery", &SL_Options::battery}};
};

template <> struct Layout<SL_RateApp> {
    static constexpr auto fields = std::tuple{Field{"time", &SL_RateApp::time},
                                              Field{"showedAttempt1", &SL_RateApp::showedAttempt1},
                                              Field{"showedAttempt2", &SL_RateApp::showedAttempt2},
                                              Field{"showedAttemptMp1", &SL_RateApp::showedAttemptMp1},
                                              Field{"showedAttemptMp2", &SL_RateApp::showedAttemptMp2},
                                              Field{"ratedUs", &SL_RateApp::ratedUs},
                                              Field{"boughtNewCar", &SL_RateApp::boughtNewCar},
                                              Field{"finishedNewLevel", &SL_RateApp::finishedNewLevel},
                                              Field{"wonMultiplayer", &SL_RateApp::wonMultiplayer}};
};

template <> struct Layout<SL_Tutorial> {
    static constexpr auto fields = std::tuple{Field{"state", &SL_Tutorial::state}};
};

template <> struct Layout<SL_CarIconNotification> {
    static constexpr auto fields = std::tuple{
        Field{"show", &SL_CarIconNotification::show}, Field{"index", &SL_CarIconNotification::index},
        Field{"previousState", &SL_CarIconNotification::previousState},
        Field{"currentState", &SL_CarIconNotification::currentState},
        Field{"hasEnoughtCoins", &SL_CarIconNotification::hasEnoughtCoins}};
};

// Both halves are stored as they stand in memory, and reading puts them back without drawing a new
// mask. The number 5 under salt 1200 is stored as myValue 1205 and salt 1200, and 1205 XOR 1200 is
// 5 again.
template <> struct Layout<SecuredInt> {
    static constexpr auto fields =
        std::tuple{Field{"myValue", &SecuredInt::myValue}, Field{"salt", &SecuredInt::salt}};
};

// A member that is itself a record, an enumeration or an array needs no mark here, because its
// type selects the branch in WriteValue and ReadValue. A new member type needs its own Layout,
// EnumNames or EntryName entry first.
template <> struct Layout<SaveData> {
    static constexpr auto fields = std::tuple{
        Field{"levels", &SaveData::levels},
        Field{"cars", &SaveData::cars},
        Field{"carsNotifiedEnoughtCoins", &SaveData::carsNotifiedEnoughtCoins},
        Field{"carsNotifiedEnoughtEarlyAccessCoins", &SaveData::carsNotifiedEnoughtEarlyAccessCoins},
        Field{"coins", &SaveData::coins},
        Field{"blueprints", &SaveData::blueprints},
        Field{"battery", &SaveData::battery},
        Field{"maxBattery", &SaveData::maxBattery},
        Field{"batteryRefillTime", &SaveData::batteryRefillTime},
        Field{"dailyBonus", &SaveData::dailyBonus},
        Field{"options", &SaveData::options},
        Field{"bonusCoinsDate", &SaveData::bonusCoinsDate},
        Field{"bonusCoinsPercentage", &SaveData::bonusCoinsPercentage},
        Field{"lastSavesUsed", &SaveData::lastSavesUsed},
        Field{"selectedLevelIndex", &SaveData::selectedLevelIndex},
        Field{"selectedCarIndex", &SaveData::selectedCarIndex},
        Field{"batteriesBought", &SaveData::batteriesBought},
        Field{"freeSaves", &SaveData::freeSaves},
        Field{"tutorial", &SaveData::tutorial},
        Field{"achievementsStates", &SaveData::achievementsStates},
        Field{"totalMetersTraveled", &SaveData::totalMetersTraveled},
        Field{"dailyTask", &SaveData::dailyTask},
        Field{"batteryBought", &SaveData::batteryBought},
        Field{"notFinishedLevelCount", &SaveData::notFinishedLevelCount},
        Field{"showTryOldLevels", &SaveData::showTryOldLevels},
        Field{"boughtNewCar", &SaveData::boughtNewCar},
        Field{"rateApp", &SaveData::rateApp},
        Field{"showEnableNotificationsPopup", &SaveData::showEnableNotificationsPopup},
        Field{"applicationStartupsCount", &SaveData::applicationStartupsCount},
        Field{"carIconNotification", &SaveData::carIconNotification},
        Field{"showedLastScreen", &SaveData::showedLastScreen},
        Field{"showedNotifPopupTime", &SaveData::showedNotifPopupTime},
        Field{"showedNotifPopupCounter", &SaveData::showedNotifPopupCounter},
        Field{"notificationsEnabled", &SaveData::notificationsEnabled},
        Field{"carSale", &SaveData::carSale},
        Field{"gotFreeCarLevel10", &SaveData::gotFreeCarLevel10},
        Field{"gotFreeCarLevel10CarIndex", &SaveData::gotFreeCarLevel10CarIndex},
        Field{"notFinishedLevel10Count", &SaveData::notFinishedLevel10Count},
        Field{"showedFreeCarLevel10", &SaveData::showedFreeCarLevel10},
        Field{"unlimitedBatteries", &SaveData::unlimitedBatteries},
        Field{"selectedSkin", &SaveData::selectedSkin},
        Field{"skinState", &SaveData::skinState},
        Field{"isUnlockedAllCarsToLastBought", &SaveData::isUnlockedAllCarsToLastBought},
        Field{"isEveryplayEnabled", &SaveData::isEveryplayEnabled},
        Field{"newsId", &SaveData::newsId},
        Field{"lastTip", &SaveData::lastTip},
        Field{"shouldShowMultiplayerBanner", &SaveData::shouldShowMultiplayerBanner},
        Field{"shouldShowLeaderboardCommon", &SaveData::shouldShowLeaderboardCommon},
        Field{"isAlreadyDisabledEveryplayAndroid", &SaveData::isAlreadyDisabledEveryplayAndroid},
        Field{"isGCNicknameAutoSet", &SaveData::isGCNicknameAutoSet},
        Field{"isNicknameChanged", &SaveData::isNicknameChanged},
        Field{"appSessionCount", &SaveData::appSessionCount},
        Field{"isAndroidDefaultNotificationsTurnedOff", &SaveData::isAndroidDefaultNotificationsTurnedOff},
        Field{"mpPlayedGamesCount", &SaveData::mpPlayedGamesCount},
        Field{"saveDate", &SaveData::saveDate},
        Field{"isLastDailyBonusNotified", &SaveData::isLastDailyBonusNotified},
        Field{"overscanPercentWidth", &SaveData::overscanPercentWidth},
        Field{"overscanPercentHeight", &SaveData::overscanPercentHeight},
        Field{"overscanShowed", &SaveData::overscanShowed},
        Field{"gdprAccepted", &SaveData::gdprAccepted},
        Field{"playedCount", &SaveData::playedCount},
        Field{"optionsLocalControlsSet", &SaveData::optionsLocalControlsSet}};
};

// Counts the table's entries, so one dropped or added by accident stops the build. A deliberate
// change to the table has to change this number too.
static_assert(std::tuple_size_v<decltype(Layout<SaveData>::fields)> == 62, "the save record has 62 fields");

// Layout has no general definition, so this holds just for the types specialized above; WriteValue
// and ReadValue refuse the rest at compile time.
template <typename T>
concept HasLayout = requires {
    Layout<T>::fields;
};

// Enumeration members by stored name, index = stored number.
template <typename E> struct EnumNames;
// The position in the list is the enumerator's number, so the order has to follow the enumeration.
// The same word can stand for different numbers: "bought" is 2 here and in SkinState, but 3 in
// CarState.
template <> struct EnumNames<LevelState> {
    static constexpr std::array<std::string_view, 3> names{"locked", "unlocked", "bought"};
};
template <> struct EnumNames<CarState> {
    static constexpr std::array<std::string_view, 4> names{"locked", "earlyAccess", "unlocked", "bought"};
};
template <> struct EnumNames<SkinState> {
    static constexpr std::array<std::string_view, 3> names{"earlyAccess", "unlocked", "bought"};
};
template <> struct EnumNames<AchievementState> {
    static constexpr std::array<std::string_view, 3> names{"locked", "unlocked", "claimed"};
};
template <> struct EnumNames<TutorialState> {
    static constexpr std::array<std::string_view, 3> names{"GoToGame", "GoToMainMenu", "Done"};
};

// An enumeration without a name list does not satisfy this and ends at the static_assert in
// WriteValue and ReadValue instead of being stored as a bare number.
template <typename T>
concept StoredEnum = std::is_enum_v<T> && requires {
    EnumNames<T>::names;
};

template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};

// The element name of an array entry: the entry's type as the stored form names it.
template <typename T> constexpr const char* EntryName();
// The writer names array entries with this and the reader asks for children of exactly this name,
// so a changed string would make arrays already stored read as empty.
template <> constexpr const char* EntryName<SL_Level>() {
    return "SL_Level";
}
template <> constexpr const char* EntryName<CarState>() {
    return "CarState";
}
// This and "int" are the XML Schema names of the types, not the C++ ones.
template <> constexpr const char* EntryName<bool>() {
    return "boolean";
}
template <> constexpr const char* EntryName<int32_t>() {
    return "int";
}
template <> constexpr const char* EntryName<AchievementState>() {
    return "AchievementState";
}
template <> constexpr const char* EntryName<SkinState>() {
    return "SkinState";
}
// An array of arrays becomes a row of ArrayOfSkinState elements, each holding its own SkinState
// elements. An empty inner array still gets its element, so the third one stays the third when
// read back.
template <> constexpr const char* EntryName<std::vector<SkinState>>() {
    return "ArrayOfSkinState";
}

// ---- Writing ----

template <typename Floating> std::string FloatText(Floating value) {
    // std::to_chars would spell the special values "nan" and "inf". These are the XML Schema
    // spellings, and ReadValue compares with exactly the same three strings.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "INF" : "-INF";
    }
    char buffer[64];
    // Without a precision to_chars writes the shortest text that reads back to the same value, so
    // 0.1f becomes "0.1" and survives the round trip exactly. That is far shorter than 64
    // characters for a float or double, which is why ec is not looked at. The result does not
    // depend on the locale.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// Declared ahead because WriteField and WriteValue call each other for nested records.
template <typename T> void WriteValue(pugi::xml_node parent, const char* name, const T& value);

// A field of a record: an empty array is the absent array and gets no element. Entries of an
// array always get one, or the entries after an empty one would shift.
template <typename T> void WriteField(pugi::xml_node parent, const char* name, const T& value) {
    if constexpr (IsVector<T>::value) {
        if (value.empty()) {
            return;
        }
    }
    WriteValue(parent, name, value);
}

// The branches compare exact types, so a SecuredInt is not caught by the int32_t branch although
// it converts to int32_t; it reaches the layout branch and is written as two halves.
template <typename T> void WriteValue(pugi::xml_node parent, const char* name, const T& value) {
    pugi::xml_node node = parent.append_child(name);
    if constexpr (std::is_same_v<T, bool>) {
        node.text().set(value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, int32_t>) {
        node.text().set(std::to_string(value).c_str());
    } else if constexpr (std::is_floating_point_v<T>) {
        node.text().set(FloatText(value).c_str());
    } else if constexpr (std::is_same_v<T, std::string>) {
        // An empty string leaves a bare element without a text node, which ElementText reads back
        // as an empty string.
        if (!value.empty()) {
            node.text().set(value.c_str());
        }
    } else if constexpr (std::is_same_v<T, engine::DateTime>) {
        node.text().set(value.ToXmlString().c_str());
    } else if constexpr (StoredEnum<T>) {
        // A negative value turns into a huge size_t here, so the one comparison with names.size()
        // catches both ends: -1 is written as "-1", and a LevelState of 3 as "3".
        auto index = static_cast<size_t>(value);
        const auto& names = EnumNames<T>::names;
        // A value outside the members is written by number, which reading then refuses, rather
        // than silently turned into some member.
        node.text().set(index < names.size() ? std::string(names[index]).c_str()
                                             : std::to_string(static_cast<int>(value)).c_str());
    } else if constexpr (IsVector<T>::value) {
        using Entry = typename T::value_type;
        // For std::vector<bool> const_reference is a plain bool, for other vectors a reference to
        // the entry, so one loop serves both without copying records.
        for (typename T::const_reference entry : value) {
            WriteValue<Entry>(node, EntryName<Entry>(), entry);
        }
    } else if constexpr (HasLayout<T>) {
        std::apply([&](const auto&... field) { (WriteField(node, field.name, value.*(field.member)), ...); },
                   Layout<T>::fields);
    } else {
        // The condition depends on T, so it fails only when this branch is really instantiated for
        // some type.
        static_assert(sizeof(T) == 0, "no stored form for this type");
    }
}

// A string writer for pugixml.
struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml may deliver the document in several chunks, so each one is appended.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// ---- Reading ----

constexpr std::string_view XmlWhitespace = " \t\r\n";

std::string_view Trim(std::string_view text) {
    // For " 12\n" first is 1 and last is 2, which gives the two characters "12". Text of nothing
    // but whitespace gives an empty view, which the number, boolean and enumeration readers then
    // refuse. The view points into the caller's string, so that string has to outlive it.
    size_t first = text.find_first_not_of(XmlWhitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(XmlWhitespace);
    return text.substr(first, last - first + 1);
}

// All the character data directly in an element (a comment may split it).
std::string ElementText(pugi::xml_node node) {
    // "12<!-- x -->34" arrives as two text nodes and is joined to "1234". Text inside child
    // elements is not included.
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

using ReadResult = engine::Result<void>;

// Callers pass the untrimmed text, so the message shows the element's content as it was stored.
ReadResult Bad(const std::string& path, std::string_view text, std::string_view what) {
    return engine::Error(fmt::format("element {}: \"{}\" is not {}", path, text, what));
}

template <typename T> ReadResult ReadValue(pugi::xml_node node, T& out, const std::string& path);

// Fills out from the child elements in whatever order they come. A field without an element keeps
// what out already held, and a repeated element replaces the earlier one's value, because
// ReadValue assigns the whole value each time. Reading stops at the first child that fails, with
// the fields before it already set.
template <typename T> ReadResult ReadFields(pugi::xml_node node, T& out, const std::string& path) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const char* childName = child.name();
        // The field of that name takes the element; an element no field is named after is skipped.
        ReadResult result;
        // The fold below offers the child to every field in the table; once one has taken it, the
        // flag spares the rest the comparison and protects the result.
        bool taken = false;
        auto offer = [&](const auto& field) {
            if (!taken && std::strcmp(field.name, childName) == 0) {
                taken = true;
                result = ReadValue(child, out.*(field.member), path + "/" + field.name);
            }
        };
        std::apply([&](const auto&... field) { (offer(field), ...); }, Layout<T>::fields);
        if (!result) {
            return result;
        }
    }
    return engine::Ok();
}

// Assigns out only after the whole value has been read, so on an error out is left as it was.
// Errors carry the path, as in "SaveData/options/sound".
template <typename T> ReadResult ReadValue(pugi::xml_node node, T& out, const std::string& path) {
    if constexpr (std::is_same_v<T, std::string>) {
        out = ElementText(node);
        return engine::Ok();
    } else if constexpr (std::is_same_v<T, bool>) {
        // Kept in a variable of its own because text is a view into it.
        std::string raw = ElementText(node);
        std::string_view text = Trim(raw);
        if (text == "true" || text == "1") {
            out = true;
        } else if (text == "false" || text == "0") {
            out = false;
        } else {
            return Bad(path, raw, "a boolean (true or false)");
        }
        return engine::Ok();
    } else if constexpr (std::is_same_v<T, int32_t>) {
        std::string raw = ElementText(node);
        std::string_view text = Trim(raw);
        // std::from_chars does not take a leading plus, so "+12" is cut to "12". In "+-5" the plus
        // stays and makes the parse fail; cutting it would let the text pass as -5.
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') {
            text.remove_prefix(1);
        }
        int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Tested before the general check so that 2147483648 is reported as out of range and not
        // as something that is no integer.
        if (ec == std::errc::result_out_of_range) {
            return Bad(path, raw, "a 32-bit integer (out of range)");
        }
        // end has to reach the end of the text: "12a" and "1.5" stop early and are refused rather
        // than read as 12 and 1.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
            return Bad(path, raw, "an integer");
        }
        out = value;
        return engine::Ok();
    } else if constexpr (std::is_floating_point_v<T>) {
        std::string raw = ElementText(node);
        std::string_view text = Trim(raw);
        // The counterparts of FloatText's special spellings, taken before the numeric parse.
        if (text == "INF") {
            out = std::numeric_limits<T>::infinity();
            return engine::Ok();
        }
        if (text == "-INF") {
            out = -std::numeric_limits<T>::infinity();
            return engine::Ok();
        }
        if (text == "NaN") {
            out = std::numeric_limits<T>::quiet_NaN();
            return engine::Ok();
        }
        // The same plus rule as for integers.
        if (text.size() > 1 && text[0] == '+' && text[1] != '-') {
            text.remove_prefix(1);
        }
        T value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // A number too large for T, such as 1e400 for a double, sets ec as well and is refused
        // with the same message.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
            return Bad(path, raw, "a number");
        }
        out = value;
        return engine::Ok();
    } else if constexpr (std::is_same_v<T, engine::DateTime>) {
        std::string raw = ElementText(node);
        engine::Result<engine::DateTime> value = engine::DateTime::FromXmlString(Trim(raw));
        if (!value) {
            return engine::Error(fmt::format("element {}: {}", path, value.error()));
        }
        out = value.value();
        return engine::Ok();
    } else if constexpr (StoredEnum<T>) {
        std::string raw = ElementText(node);
        std::string_view text = Trim(raw);
        const auto& names = EnumNames<T>::names;
        // Names are compared exactly, case included, and numbers are not accepted. A number that
        // WriteValue stored for a value outside the members therefore fails here.
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text) {
                out = static_cast<T>(i);
                return engine::Ok();
            }
        }
        return engine::Error(fmt::format("element {}: \"{}\" is not a member of the enumeration (one of {})",
                                         path, raw, fmt::join(names, ", ")));
    } else if constexpr (IsVector<T>::value) {
        using Entry = typename T::value_type;
        // Entries are gathered aside and replace out as a whole, so defaults in the array do not
        // mix with what was read. An element without entries gives an empty array.
        T entries;
        // Children with other names are passed over without taking an index. The index in the path
        // is the count read so far, so the third level is reported as SaveData/levels/SL_Level[2].
        for (pugi::xml_node child : node.children(EntryName<Entry>())) {
            Entry entry{};
            ReadResult result =
                ReadValue(child, entry, fmt::format("{}/{}[{}]", path, EntryName<Entry>(), entries.size()));
            if (!result) {
                return result;
            }
            entries.push_back(std::move(entry));
        }
        out = std::move(entries);
        return engine::Ok();
    } else if constexpr (HasLayout<T>) {
        // An element stands for a whole new value: fields it leaves out get the type's defaults.
        T fresh{};
        // For example, a SecuredInt element holding only myValue 7 gets salt 0 and so reads as 7,
        // whatever salt the target had before.
        ReadResult result = ReadFields(node, fresh, path);
        if (!result) {
            return result;
        }
        out = std::move(fresh);
        return engine::Ok();
    } else {
        static_assert(sizeof(T) == 0, "no stored form for this type");
    }
}

// ---- Checking what the reader will take ----

// The quick walk of every save: no paths are built unless something is wrong.
template <typename T> bool AllReadable(const T& value) {
    // Only enumeration values can fail this test; numbers, strings and dates count as readable.
    // The index is widened to int64_t so that a negative value stays negative and is caught.
    if constexpr (StoredEnum<T>) {
        const auto index = static_cast<int64_t>(value);
        return index >= 0 && index < static_cast<int64_t>(EnumNames<T>::names.size());
    } else if constexpr (IsVector<T>::value) {
        using Entry = typename T::value_type;
        // Arrays of plain values have nothing to test, so they are skipped without visiting their
        // entries.
        if constexpr (StoredEnum<Entry> || IsVector<Entry>::value || HasLayout<Entry>) {
            return std::all_of(value.begin(), value.end(),
                               [](const Entry& entry) { return AllReadable(entry); });
        }
        return true;
    } else if constexpr (HasLayout<T>) {
        // The && fold stops at the first field that fails.
        return std::apply([&](const auto&... field) { return (AllReadable(value.*(field.member)) && ...); },
                          Layout<T>::fields);
    }
    return true;
}

// The same walk naming the first value the reader would refuse.

template <typename T> engine::Result<void> CheckValue(const T& value, const std::string& path) {
    // Has to refuse exactly what AllReadable refuses: CheckReadable returns this function's answer
    // when the quick walk fails, so a case missing here would let the record through as readable.
    if constexpr (StoredEnum<T>) {
        const auto index = static_cast<int64_t>(value);
        if (index < 0 || index >= static_cast<int64_t>(EnumNames<T>::names.size())) {
            return engine::Error(
                fmt::format("element {} holds {}, which is not a member of its enumeration (one of {})", path,
                            index, fmt::join(EnumNames<T>::names, ", ")));
        }
    } else if constexpr (IsVector<T>::value) {
        using Entry = typename T::value_type;
        // Entries are numbered as ReadValue numbers them, so both name the same place in the same
        // way.
        if constexpr (StoredEnum<Entry> || IsVector<Entry>::value || HasLayout<Entry>) {
            for (size_t i = 0; i < value.size(); ++i) {
                if (auto checked =
                        CheckValue<Entry>(value[i], fmt::format("{}/{}[{}]", path, EntryName<Entry>(), i));
                    !checked) {
                    return checked;
                }
            }
        }
    } else if constexpr (HasLayout<T>) {
        engine::Result<void> result = engine::Ok();
        auto check = [&](const auto& field) {
            // The comma fold visits all fields regardless; this test keeps the first error from
            // being overwritten by a later field.
            if (result) {
                result = CheckValue(value.*(field.member), path + "/" + field.name);
            }
        };
        std::apply([&](const auto&... field) { (check(field), ...); }, Layout<T>::fields);
        return result;
    }
    return engine::Ok();
}

} // namespace

// The quick walk settles the usual case. Only when it fails does the second walk run, building a
// path for each value it visits until it finds the one to name, such as a SkinState of 3, past its
// last member 2.
engine::Result<void> Serializer::CheckReadable(const SaveData& record) {
    return AllReadable(record) ? engine::Ok() : CheckValue(record, "SaveData");
}

// Writes the fields straight under the root, because the root also carries attributes that
// WriteValue does not know. Values outside their enumeration do not fail here but end up as
// numbers.
std::string Serializer::SerializeObject(const SaveData& toSerialize) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    // Since the document has a declaration node of its own, pugixml writes this one and adds none,
    // so the text says utf-16 while save() below produces UTF-8 bytes.
    declaration.append_attribute("encoding") = "utf-16";
    pugi::xml_node root = document.append_child("SaveData");
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    std::apply(
        [&](const auto&... field) { (WriteField(root, field.name, toSerialize.*(field.member)), ...); },
        Layout<SaveData>::fields);

    StringWriter writer;
    document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    // pugixml ends the indented document with a newline; without it the text ends at the closing
    // tag of the root.
    while (!writer.text.empty() && writer.text.back() == '\n') {
        writer.text.pop_back();
    }
    // A member of a local object is not moved on return by itself, so the move is spelled out to
    // avoid copying the whole text.
    return std::move(writer.text);
}

engine::Result<SaveData> Serializer::DeserializeObject(std::string_view toDeserialize) {
    pugi::xml_document document;
    // The declaration's utf-16 is historical; the text in hand is UTF-8 whatever it says.
    pugi::xml_parse_result parsed =
        document.load_buffer(toDeserialize.data(), toDeserialize.size(),
                             pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
        return engine::Error(fmt::format("the save record is not a well-formed XML document: {} at offset {}",
                                         parsed.description(), parsed.offset));
    }
    // The name is compared exactly. Attributes on the root are not looked at, so the namespace
    // declarations are optional when reading.
    pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "SaveData") != 0) {
        return engine::Error(
            fmt::format("the save record's root element is <{}>, not <SaveData>", root.name()));
    }
    // Starts from the type's defaults, which remain for each field the document leaves out, so a
    // record with fewer fields still loads.
    SaveData data;
    ReadResult result = ReadFields(root, data, "SaveData");
    if (!result) {
        return engine::Error(fmt::format("the save record does not read: {}", result.error()));
    }
    return data;
}

} // namespace quillory
