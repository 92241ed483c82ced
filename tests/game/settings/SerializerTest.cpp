/*
 * Pins the XML text of SaveData in both directions. FilledRecord builds a record away from its
 * defaults, Serializer turns records into text, and the tests look at that text by exact
 * comparison, by substring or through RootChildNames. Read goes the other way and hands out a
 * default record after reporting a failure. Masked integers are set through Pair, because their
 * exact halves appear in the text. The fixture fixes the clock and the zone while a test runs,
 * since both a Utc and a Local date are written.
 */
#include "game/settings/Serializer.h"

#include "engine/core/WallClock.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace quillory {
namespace {

using engine::DateTime;
using engine::DateTimeKind;

// The stored element order. It is the contract with every save already written: a field that
// moves or is renamed here reads back as its default from older saves.
const std::vector<std::string> StoredOrder = {"levels",
                                              "cars",
                                              "carsNotifiedEnoughtCoins",
                                              "carsNotifiedEnoughtEarlyAccessCoins",
                                              "coins",
                                              "blueprints",
                                              "battery",
                                              "maxBattery",
                                              "batteryRefillTime",
                                              "dailyBonus",
                                              "options",
                                              "bonusCoinsDate",
                                              "bonusCoinsPercentage",
                                              "lastSavesUsed",
                                              "selectedLevelIndex",
                                              "selectedCarIndex",
                                              "batteriesBought",
                                              "freeSaves",
                                              "tutorial",
                                              "achievementsStates",
                                              "totalMetersTraveled",
                                              "dailyTask",
                                              "batteryBought",
                                              "notFinishedLevelCount",
                                              "showTryOldLevels",
                                              "boughtNewCar",
                                              "rateApp",
                                              "showEnableNotificationsPopup",
                                              "applicationStartupsCount",
                                              "carIconNotification",
                                              "showedLastScreen",
                                              "showedNotifPopupTime",
                                              "showedNotifPopupCounter",
                                              "notificationsEnabled",
                                              "carSale",
                                              "gotFreeCarLevel10",
                                              "gotFreeCarLevel10CarIndex",
                                              "notFinishedLevel10Count",
                                              "showedFreeCarLevel10",
                                              "unlimitedBatteries",
                                              "selectedSkin",
                                              "skinState",
                                              "isUnlockedAllCarsToLastBought",
                                              "isEveryplayEnabled",
                                              "newsId",
                                              "lastTip",
                                              "shouldShowMultiplayerBanner",
                                              "shouldShowLeaderboardCommon",
                                              "isAlreadyDisabledEveryplayAndroid",
                                              "isGCNicknameAutoSet",
                                              "isNicknameChanged",
                                              "appSessionCount",
                                              "isAndroidDefaultNotificationsTurnedOff",
                                              "mpPlayedGamesCount",
                                              "saveDate",
                                              "isLastDailyBonusNotified",
                                              "overscanPercentWidth",
                                              "overscanPercentHeight",
                                              "overscanShowed",
                                              "gdprAccepted",
                                              "playedCount",
                                              "optionsLocalControlsSet"};

// Sets the halves directly; storing a plain number would draw a random salt, and the expected text
// could not be spelled out. The number read back is myValue XOR salt, so Pair(1234, 1000) stands
// for 1850, and Pair(n ^ s, s) stands for n.
SecuredInt Pair(int32_t myValue, int32_t salt) {
    SecuredInt value;
    value.myValue = myValue;
    value.salt = salt;
    return value;
}

// A record in which every field differs from its construction default.
SaveData FilledRecord() {
    // The round-trip test fails for a root field left at its default, so a field added to SaveData
    // needs a line here with some other value, and its name in StoredOrder.
    SaveData d;
    SL_Level first;
    first.percentCompleted = 37.5f;
    first.state = LevelState::bought;
    first.unlockingAnimation = true;
    first.rewardingAnimation = {true, false, false};
    first.isRewarded = {true, true, false};
    first.playedCount = 4;
    SL_Level second;
    // The second level keeps percentCompleted, unlockingAnimation and playedCount as constructed,
    // so the list holds one element with changed numbers and one with default numbers.
    second.state = LevelState::unlocked;
    second.rewardingAnimation = {false, false, false};
    second.isRewarded = {false, false, false};
    d.levels = {first, second};
    d.cars = {CarState::bought, CarState::earlyAccess, CarState::locked};
    d.carsNotifiedEnoughtCoins = {true, false, false};
    d.carsNotifiedEnoughtEarlyAccessCoins = {false, true, false};
    d.coins = Pair(1234, 1000);
    d.blueprints = Pair(7, 3000);
    // 1001 XOR 1009 is 24, so this store is full at 24 of 24.
    d.battery = Pair(1001, 1009);
    d.maxBattery = Pair(1001, 1009);
    // The calendar constructor is given whole seconds, so the fraction is added in ticks of 100
    // ns: 1,234,567 of them are 0.1234567 s, which uses the seven decimals of the written form.
    // The outer constructor sets the kind to Utc.
    d.batteryRefillTime = DateTime(DateTime(2024, 3, 1, 9, 30, 0).Ticks() + 1'234'567, DateTimeKind::Utc);
    d.dailyBonus = {1709280000, 3, 5};
    d.options = {true, true, true, true, true};
    d.bonusCoinsDate = Pair(19783 ^ 2500, 2500);
    d.bonusCoinsPercentage = Pair(20 ^ 1500, 1500);
    d.lastSavesUsed = Pair(2 ^ 1111, 1111);
    d.selectedLevelIndex = Pair(1 ^ 2222, 2222);
    d.selectedCarIndex = Pair(2 ^ 3333, 3333);
    d.batteriesBought = Pair(3 ^ 1234, 1234);
    // A negative salt, outside the 1000 to 3999 that the SecuredInt constructor draws from. Such
    // pairs do occur, because ++ and -- take their mask from the full int32_t range, so the reader
    // has to keep them too.
    d.freeSaves = Pair(1 ^ -5, -5);
    d.tutorial.state = TutorialState::Done;
    d.achievementsStates = {AchievementState::claimed, AchievementState::unlocked, AchievementState::locked};
    d.totalMetersTraveled = Pair(123456 ^ 3999, 3999);
    d.dailyTask.currentMeters = Pair(100 ^ 1000, 1000);
    d.dailyTask.generatedMeters = Pair(5000 ^ 2000, 2000);
    d.dailyTask.rewardIndex = Pair(2 ^ 3000, 3000);
    d.dailyTask.time = DateTime(2024, 3, 2, 0, 0, 0, DateTimeKind::Utc);
    d.batteryBought = Pair(1, 2);
    d.notFinishedLevelCount = 3;
    d.showTryOldLevels = true;
    d.boughtNewCar = true;
    d.rateApp.time = DateTime(2024, 2, 1, 8, 0, 0, DateTimeKind::Local);
    d.rateApp.showedAttempt1 = d.rateApp.showedAttempt2 = d.rateApp.showedAttemptMp1 = true;
    d.rateApp.showedAttemptMp2 = d.rateApp.ratedUs = d.rateApp.boughtNewCar = true;
    d.rateApp.finishedNewLevel = d.rateApp.wonMultiplayer = true;
    // This flag is on by default, as is shouldShowMultiplayerBanner further down, so false is the
    // value that differs.
    d.showEnableNotificationsPopup = false;
    d.applicationStartupsCount = 12;
    // The arguments become index, previousState, currentState and hasEnoughtCoins. The show flag
    // is not among them, yet this record is written with show set to true, so the constructor
    // switches it on.
    d.carIconNotification = SL_CarIconNotification(2, CarState::locked, CarState::earlyAccess, true);
    d.showedLastScreen = true;
    d.showedNotifPopupTime = 1709285400.125;
    d.showedNotifPopupCounter = 2;
    d.notificationsEnabled = true;
    d.carSale = {4, 1, true, 2, true};
    d.gotFreeCarLevel10 = true;
    d.gotFreeCarLevel10CarIndex = 5;
    d.notFinishedLevel10Count = 6;
    d.showedFreeCarLevel10 = true;
    d.unlimitedBatteries = true;
    d.selectedSkin = {-1, 0, 1};
    d.skinState = {
        {SkinState::bought, SkinState::unlocked}, {}, {SkinState::earlyAccess, SkinState::earlyAccess}};
    d.isUnlockedAllCarsToLastBought = true;
    d.isEveryplayEnabled = true;
    d.newsId = 17;
    d.lastTip = 4;
    d.shouldShowMultiplayerBanner = false;
    d.shouldShowLeaderboardCommon = true;
    d.isAlreadyDisabledEveryplayAndroid = true;
    d.isGCNicknameAutoSet = true;
    d.isNicknameChanged = true;
    d.appSessionCount = 40;
    d.isAndroidDefaultNotificationsTurnedOff = true;
    d.mpPlayedGamesCount = 9;
    // Holds the three characters that are escaped in the written text, both kinds of quote, which
    // stay as they are there, and a two-byte UTF-8 character. To the serializer the field is a
    // plain string, so it need not read as a date.
    d.saveDate = "01/03/2024 10:30 <&> \"quoted\" 'single' \xC3\xBC";
    d.isLastDailyBonusNotified = true;
    d.overscanPercentWidth = 0.95f;
    d.overscanPercentHeight = 0.1f;
    d.overscanShowed = true;
    d.gdprAccepted = true;
    d.playedCount = 33;
    d.optionsLocalControlsSet = 2;
    return d;
}

// Lists what stands directly under the root, in document order. The names are copied into strings
// because child.name() points into the document, which is gone on return. EXPECT_TRUE does not
// stop the test, so after a parse failure the loop still runs over whatever was read.
std::vector<std::string> RootChildNames(const std::string& xml) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str()));
    std::vector<std::string> names;
    // By default pugixml drops the white space between elements, so the indentation adds no
    // nameless entries to the list.
    for (pugi::xml_node child : document.document_element().children()) {
        names.emplace_back(child.name());
    }
    return names;
}

// For texts that should be accepted. A refusal is reported with the serializer's message and a
// default record is returned, so the test runs on and later checks may fail as a consequence. The
// test for refused texts calls DeserializeObject itself.
SaveData Read(const std::string& xml) {
    engine::Result<SaveData> data = Serializer::DeserializeObject(xml);
    EXPECT_TRUE(data.ok()) << data.error();
    return data.ok() ? std::move(data).value() : SaveData();
}

// The expected start of a written save, compared byte by byte: the order of the two namespace
// attributes, the quotes and the plain newlines count. The declaration names utf-16 although the
// std::string holds UTF-8 bytes. The load_string function takes its text as UTF-8 whatever the
// declaration says, so the tests can parse it.
const char* const Header = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
                           "<SaveData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n";

// Local date-times are written with the zone's offset; pin it.
class SerializerTest : public ::testing::Test {
protected:
    // Has to be declared before pin, which refers to it: members are destroyed in reverse order,
    // so the pin is released while the clock still exists. The zone is two hours east of UTC,
    // hence the +02:00 on the local rateApp time.
    engine::FixedWallClock clock{DateTime(2024, 3, 1, 9, 30, 0, DateTimeKind::Utc),
                                 engine::TimeSpan(2, 0, 0)};
    engine::ScopedWallClock pin{clock};
};

// Makes three checks on one sparse record. The text from the declaration to the end of blueprints
// is compared exactly, which fixes indentation and nesting as well as names; then come the last
// element and the closing tag; then a sample of the defaults in between is searched for.
TEST_F(SerializerTest, WritesTheStoredForm) {
    SaveData data;
    SL_Level level;
    level.percentCompleted = 37.5f;
    level.state = LevelState::bought;
    level.unlockingAnimation = true;
    level.rewardingAnimation = {true, false, false};
    level.isRewarded = {false, false, false};
    level.playedCount = 4;
    data.levels = {level};
    data.cars = {CarState::bought, CarState::earlyAccess};
    // The two carsNotified arrays that stand between cars and coins are empty here and therefore
    // not written, so in the expected text coins follows cars directly.
    data.coins = Pair(1234, 1000);

    const std::string expected = std::string(Header) + "  <levels>\n"
                                                       "    <SL_Level>\n"
                                                       "      <percentCompleted>37.5</percentCompleted>\n"
                                                       "      <state>bought</state>\n"
                                                       "      <unlockingAnimation>true</unlockingAnimation>\n"
                                                       "      <rewardingAnimation>\n"
                                                       "        <boolean>true</boolean>\n"
                                                       "        <boolean>false</boolean>\n"
                                                       "        <boolean>false</boolean>\n"
                                                       "      </rewardingAnimation>\n"
                                                       "      <isRewarded>\n"
                                                       "        <boolean>false</boolean>\n"
                                                       "        <boolean>false</boolean>\n"
                                                       "        <boolean>false</boolean>\n"
                                                       "      </isRewarded>\n"
                                                       "      <playedCount>4</playedCount>\n"
                                                       "    </SL_Level>\n"
                                                       "  </levels>\n"
                                                       "  <cars>\n"
                                                       "    <CarState>bought</CarState>\n"
                                                       "    <CarState>earlyAccess</CarState>\n"
                                                       "  </cars>\n"
                                                       "  <coins>\n"
                                                       "    <myValue>1234</myValue>\n"
                                                       "    <salt>1000</salt>\n"
                                                       "  </coins>\n"
                                                       "  <blueprints>\n"
                                                       "    <myValue>0</myValue>\n"
                                                       "    <salt>0</salt>\n"
                                                       "  </blueprints>\n";
    const std::string xml = Serializer::SerializeObject(data);
    // Cuts the text to the expected length, so a failure prints just this part. A text that is too
    // short is compared whole and fails as well.
    EXPECT_EQ(xml.substr(0, expected.size()), expected);
    // No newline follows the closing root tag.
    EXPECT_TRUE(xml.ends_with("  <optionsLocalControlsSet>0</optionsLocalControlsSet>\n</SaveData>")) << xml;

    // These are values a new record is written with. The date carries neither a Z nor an offset,
    // unlike the Utc and Local dates of the filled record. Whole floating-point numbers have no
    // decimal point, and an empty string becomes a self-closed element, whereas an empty array at
    // the root is left out.
    const char* snippets[] = {
        "  <batteryRefillTime>0001-01-01T00:00:00</batteryRefillTime>\n",
        "  <dailyBonus>\n    <lastDayTaken>0</lastDayTaken>\n    <currentDay>0</currentDay>\n"
        "    <maxDayReached>0</maxDayReached>\n  </dailyBonus>\n",
        "  <tutorial>\n    <state>GoToGame</state>\n  </tutorial>\n",
        "  <showEnableNotificationsPopup>true</showEnableNotificationsPopup>\n",
        "  <showedNotifPopupTime>0</showedNotifPopupTime>\n",
        "  <newsId>-1</newsId>\n",
        "  <saveDate />\n",
        "  <overscanPercentWidth>1</overscanPercentWidth>\n",
    };
    for (const char* snippet : snippets) {
        EXPECT_NE(xml.find(snippet), std::string::npos) << snippet << "\nin\n" << xml;
    }
}

TEST_F(SerializerTest, WritesOneElementPerFieldInOrderAndLeavesEmptyArraysOut) {
    // The names must equal StoredOrder exactly, so an added, missing, renamed or moved root
    // element fails here. The snippet searches in the other tests would not notice a move.
    EXPECT_EQ(RootChildNames(Serializer::SerializeObject(FilledRecord())), StoredOrder);

    // Derived from StoredOrder, so the relative order is checked for a default record too. The
    // seven names below are the arrays that start out empty. A new array field has to join them,
    // while strings and nested records are written even at their defaults.
    std::vector<std::string> withoutArrays;
    for (const std::string& name : StoredOrder) {
        if (name != "levels" && name != "cars" && name != "carsNotifiedEnoughtCoins" &&
            name != "carsNotifiedEnoughtEarlyAccessCoins" && name != "achievementsStates" &&
            name != "selectedSkin" && name != "skinState") {
            withoutArrays.push_back(name);
        }
    }
    EXPECT_EQ(RootChildNames(Serializer::SerializeObject(SaveData())), withoutArrays);
}

TEST_F(SerializerTest, WritesNestedRecordsArraysAndDatesInTheirForms) {
    // Covers forms the sparse record does not show. A masked value appears as its halves: 100 XOR
    // 1000 is 908, so currentMeters reads 908 and 1000 in the text. A Utc date ends in Z, a Local
    // one in the offset of the zone. List entries are named after their type, such as int for
    // numbers and ArrayOfSkinState for a list within a list.
    const std::string xml = Serializer::SerializeObject(FilledRecord());
    const char* snippets[] = {
        "  <batteryRefillTime>2024-03-01T09:30:00.1234567Z</batteryRefillTime>\n",
        "  <rateApp>\n    <time>2024-02-01T08:00:00+02:00</time>\n    "
        "<showedAttempt1>true</showedAttempt1>\n",
        "  <dailyTask>\n    <currentMeters>\n      <myValue>908</myValue>\n      <salt>1000</salt>\n"
        "    </currentMeters>\n",
        "    <time>2024-03-02T00:00:00Z</time>\n  </dailyTask>\n",
        "  <achievementsStates>\n    <AchievementState>claimed</AchievementState>\n"
        "    <AchievementState>unlocked</AchievementState>\n    <AchievementState>locked</AchievementState>\n"
        "  </achievementsStates>\n",
        "  <carIconNotification>\n    <show>true</show>\n    <index>2</index>\n"
        "    <previousState>locked</previousState>\n    <currentState>earlyAccess</currentState>\n"
        "    <hasEnoughtCoins>true</hasEnoughtCoins>\n  </carIconNotification>\n",
        "  <selectedSkin>\n    <int>-1</int>\n    <int>0</int>\n    <int>1</int>\n  </selectedSkin>\n",
        // A car without skins still has its entry, or the cars after it would shift.
        "  <skinState>\n    <ArrayOfSkinState>\n      <SkinState>bought</SkinState>\n"
        "      <SkinState>unlocked</SkinState>\n    </ArrayOfSkinState>\n    <ArrayOfSkinState />\n"
        "    <ArrayOfSkinState>\n      <SkinState>earlyAccess</SkinState>\n",
        "  <showedNotifPopupTime>1709285400.125</showedNotifPopupTime>\n",
        "  <saveDate>01/03/2024 10:30 &lt;&amp;&gt; \"quoted\" 'single' \xC3\xBC</saveDate>\n",
        "  <overscanPercentWidth>0.95</overscanPercentWidth>\n",
        "  <overscanPercentHeight>0.1</overscanPercentHeight>\n",
    };
    for (const char* snippet : snippets) {
        EXPECT_NE(xml.find(snippet), std::string::npos) << snippet << "\nin\n" << xml;
    }
}

TEST_F(SerializerTest, WritesFloatsInTheirShortestRoundTripForm) {
    struct Case {
        float value;
        const char* text;
    };
    // The text has just enough digits to read back as the same float: 0.1f gives 0.1 and not
    // 0.10000000149, and the smallest denormal, about 1.4e-45, gets by with one digit. Exponents
    // carry their sign. The special values take the spelling of XML Schema, INF and NaN, and the
    // sign of negative zero is written.
    const Case cases[] = {
        {1.0f, "1"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {1e20f, "1e+20"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), "INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) {
        SaveData data;
        data.overscanPercentWidth = c.value;
        const std::string xml = Serializer::SerializeObject(data);
        // The bracket that opens the end tag belongs to the search, so the expected 1 is not
        // satisfied by 1e+20, and surplus digits fail too.
        EXPECT_NE(xml.find(std::string("<overscanPercentWidth>") + c.text + "<"), std::string::npos)
            << c.text;
        float back = Read(xml).overscanPercentWidth;
        // NaN compares unequal to itself, so it gets its own check, which leaves its exact bits
        // open.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            // Compares the bits, because -0.0f equals 0.0f under == and a lost sign would go
            // unseen.
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text << " read back as " << back;
        }
    }
}

TEST_F(SerializerTest, RoundTripKeepsEveryField) {
    // The record is written, read and written again, and the two texts must be equal. That covers
    // nested fields as well, without the test needing an equality operator for SaveData.
    const SaveData original = FilledRecord();
    const std::string xml = Serializer::SerializeObject(original);

    // The fixture must leave no field at its default, or a field the reader drops would go unseen.
    pugi::xml_document filled, defaults;
    ASSERT_TRUE(filled.load_string(xml.c_str()));
    ASSERT_TRUE(defaults.load_string(Serializer::SerializeObject(SaveData()).c_str()));
    for (pugi::xml_node field : filled.document_element().children()) {
        // Arrays are absent from the default text, so for them the lookup gives a null node, b
        // stays empty and the comparison passes. Other elements are compared with their whole
        // content: a nested record counts as filled as soon as one inner field differs, so
        // FilledRecord has to take care of the rest.
        pugi::xml_node fallback = defaults.document_element().child(field.name());
        std::ostringstream a, b;
        field.print(a);
        if (fallback) {
            fallback.print(b);
        }
        EXPECT_NE(a.str(), b.str()) << field.name() << " is at its default in the fixture";
    }

    engine::Result<SaveData> read = Serializer::DeserializeObject(xml);
    // Has to be an ASSERT, since value() is used from here on. The reference back points into
    // read, which must stay alive to the end of the test.
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(Serializer::SerializeObject(read.value()), xml);

    // A few fields by hand: masked pairs come back as written, and dates keep their kind.
    const SaveData& back = read.value();
    // The halves are checked as well as the number: a reader that stored 1850 through the
    // constructor would give the right number with a new random salt.
    EXPECT_EQ(back.coins.myValue, 1234);
    EXPECT_EQ(back.coins.salt, 1000);
    EXPECT_EQ(static_cast<int32_t>(back.coins), 1850);
    EXPECT_EQ(back.batteryRefillTime, original.batteryRefillTime);
    EXPECT_EQ(back.batteryRefillTime.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(back.rateApp.time, original.rateApp.time);
    EXPECT_EQ(back.rateApp.time.Kind(), DateTimeKind::Local);
    EXPECT_EQ(back.levels.size(), 2u);
    EXPECT_EQ(back.levels[0].isRewarded, (std::vector<bool>{true, true, false}));
    // An ASSERT, because the next lines index the outer list.
    ASSERT_EQ(back.skinState.size(), 3u);
    EXPECT_TRUE(back.skinState[1].empty());
    EXPECT_EQ(back.skinState[2][1], SkinState::earlyAccess);
    EXPECT_EQ(back.saveDate, original.saveDate);
    EXPECT_EQ(back.showedNotifPopupTime, 1709285400.125);
}

TEST_F(SerializerTest, MissingElementsKeepTheConstructionDefaults) {
    // The text holds nothing but coins, so the other checks on this record show what construction
    // gives. The defaults other than zero matter most: newsId is -1, both overscan sizes are 1 and
    // two flags are true. A reader that cleared missing fields would lose them.
    SaveData data = Read("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
                         "<SaveData><coins><myValue>1234</myValue><salt>1000</salt></coins></SaveData>");
    EXPECT_EQ(static_cast<int32_t>(data.coins), 1850);
    EXPECT_EQ(data.newsId, -1);
    EXPECT_EQ(data.overscanPercentWidth, 1.0f);
    EXPECT_EQ(data.overscanPercentHeight, 1.0f);
    EXPECT_TRUE(data.showEnableNotificationsPopup);
    EXPECT_TRUE(data.shouldShowMultiplayerBanner);
    EXPECT_FALSE(data.notificationsEnabled);
    EXPECT_TRUE(data.levels.empty());
    EXPECT_TRUE(data.skinState.empty());
    EXPECT_EQ(data.saveDate, "");
    EXPECT_EQ(data.tutorial.state, TutorialState::GoToGame);
    EXPECT_EQ(data.batteryRefillTime, DateTime::MinValue);
    EXPECT_EQ(data.maxBattery.myValue, 0);
    EXPECT_EQ(data.maxBattery.salt, 0);

    // A record element stands for a whole value: the fields it leaves out are that record's defaults.
    SaveData partial = Read("<SaveData><carIconNotification><index>2</index></carIconNotification>"
                            "<coins><salt>5</salt></coins></SaveData>");
    EXPECT_EQ(partial.carIconNotification.index, 2);
    EXPECT_FALSE(partial.carIconNotification.show);
    // The element names no myValue, so that half is 0, and 0 XOR 5 makes the pair read as 5.
    EXPECT_EQ(partial.coins.myValue, 0);
    EXPECT_EQ(partial.coins.salt, 5);
}

TEST_F(SerializerTest, UnknownElementsAreSkipped) {
    // Places foreign content at the root, inside a record and inside a list, and adds an XML
    // comment. At the root and in the list, known elements come after the unknown ones, so a
    // reader that stopped at the first strange name would lose them.
    SaveData data =
        Read("<SaveData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
             "<fieldOfALaterBuild><nested>x</nested></fieldOfALaterBuild>"
             "<dailyBonus><currentDay>3</currentDay><streakBonus>9</streakBonus></dailyBonus>"
             "<cars><CarState>bought</CarState><Comment>x</Comment><CarState>unlocked</CarState></cars>"
             "<!-- a comment --><newsId>7</newsId><anotherFlag/></SaveData>");
    EXPECT_EQ(data.dailyBonus.currentDay, 3);
    // The foreign element takes no slot in the list: two entries remain, not three with a default
    // in the middle.
    EXPECT_EQ(data.cars, (std::vector<CarState>{CarState::bought, CarState::unlocked}));
    EXPECT_EQ(data.newsId, 7);
}

TEST_F(SerializerTest, ReadsTheLenientScalarFormsOfXmlSchema) {
    // Texts of numbers and booleans are trimmed before they are read, line breaks included. A
    // leading plus sign and an upper-case exponent are accepted, and 1 counts as true.
    SaveData data = Read("<SaveData><newsId> +12 </newsId><lastTip>\n-3\n</lastTip>"
                         "<showedLastScreen>1</showedLastScreen><gdprAccepted> true </gdprAccepted>"
                         "<overscanPercentWidth>2.5E-1</overscanPercentWidth>"
                         "<saveDate>  spaced  </saveDate></SaveData>");
    EXPECT_EQ(data.newsId, 12);
    EXPECT_EQ(data.lastTip, -3);
    EXPECT_TRUE(data.showedLastScreen);
    EXPECT_TRUE(data.gdprAccepted);
    // 0.25 is a power of two, so the float is exact and EXPECT_EQ needs no tolerance.
    EXPECT_EQ(data.overscanPercentWidth, 0.25f);
    EXPECT_EQ(data.saveDate, "  spaced  ") << "texts are kept as they are";
}

TEST_F(SerializerTest, RefusesTextThatDoesNotReadAndNamesTheElement) {
    struct Case {
        const char* xml;
        const char* message;
    };
    // A value that does not read is reported by its path, with a zero-based index for list
    // entries: the second CarState is CarState[1], while single fields carry no index. Numbers
    // must be whole and fit: 99999999999 exceeds the int32_t maximum of 2147483647, and 1.5 is not
    // cut to 1. Enum values are read by name, so CarState 1 fails. An empty newsId is an error,
    // although a missing one keeps its default.
    const Case cases[] = {
        {"", "not a well-formed XML document"},
        {"save data", "not a well-formed XML document"},
        {"<SaveData><newsId>1</newsId>", "not a well-formed XML document"},
        {"<Other><newsId>1</newsId></Other>", "root element is <Other>"},
        {"<SaveData><newsId>abc</newsId></SaveData>", "SaveData/newsId"},
        {"<SaveData><newsId></newsId></SaveData>", "SaveData/newsId"},
        {"<SaveData><newsId>99999999999</newsId></SaveData>", "SaveData/newsId"},
        {"<SaveData><newsId>1.5</newsId></SaveData>", "SaveData/newsId"},
        {"<SaveData><coins><myValue>x</myValue></coins></SaveData>", "SaveData/coins/myValue"},
        {"<SaveData><tutorial><state>Finished</state></tutorial></SaveData>", "SaveData/tutorial/state"},
        {"<SaveData><cars><CarState>bought</CarState><CarState>1</CarState></cars></SaveData>",
         "SaveData/cars/CarState[1]"},
        {"<SaveData><batteryRefillTime>yesterday</batteryRefillTime></SaveData>",
         "SaveData/batteryRefillTime"},
        {"<SaveData><showedLastScreen>yes</showedLastScreen></SaveData>", "SaveData/showedLastScreen"},
        {"<SaveData><overscanPercentWidth>1,5</overscanPercentWidth></SaveData>",
         "SaveData/overscanPercentWidth"},
        {"<SaveData><levels><SL_Level><percentCompleted>x</percentCompleted></SL_Level></levels></SaveData>",
         "SaveData/levels/SL_Level[0]/percentCompleted"},
        {"<SaveData><skinState><ArrayOfSkinState><SkinState>sold</SkinState></ArrayOfSkinState></skinState>"
         "</SaveData>",
         "SaveData/skinState/ArrayOfSkinState[0]/SkinState[0]"},
    };
    for (const Case& c : cases) {
        // One bad value fails the whole read, so the caller gets an error and not a partly filled
        // record.
        engine::Result<SaveData> read = Serializer::DeserializeObject(c.xml);
        // An ASSERT, as error() is read next. The message may hold more than the expected part,
        // hence the search.
        ASSERT_FALSE(read.ok()) << c.xml;
        EXPECT_NE(read.error().find(c.message), std::string::npos) << c.xml << "\n" << read.error();
    }
}

} // namespace
} // namespace quillory
