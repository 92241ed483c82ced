/*
 * Checks that settings are enciphered on their way into a SettingsStore and deciphered on the way
 * out, under keys that are enciphered too. Strings come back as a Result that can carry an error,
 * while the int, bool and float readers sit on the same text and turn a failure into zero or
 * false. A default is handled as text as well and is compared with the stored value before
 * deciphering. Writing changes the open store; keeping the change across a reopen takes a separate
 * Flush.
 */
#include "game/settings/EncipheredSettings.h"

#include "game/settings/AESKrypto.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace quillory {
namespace {

class EncipheredSettingsTest : public ::testing::Test {
protected:
    std::string StoredKey(std::string_view key) { return EncipheredSettings::StoredKey(key).value(); }

    engine::SettingsStore store = engine::SettingsStore::OpenInMemory();
    // Built on the store above, so the order of these two members matters: the store has to be
    // constructed first.
    EncipheredSettings settings{store};
};

TEST_F(EncipheredSettingsTest, StoresKeyAndValueEnciphered) {
    ASSERT_TRUE(settings.SetStringValue("savedata", "<SaveData />").ok());
    EXPECT_FALSE(store.HasKey("savedata"));
    const std::string key = StoredKey("savedata");
    // Enciphering the same text twice gives the same result. The lookup depends on that, since the
    // enciphered key is the name the entry is found under.
    EXPECT_EQ(key, AESKrypto().Encrypt("savedata").value());
    EXPECT_EQ(store.GetString(key), AESKrypto().Encrypt("<SaveData />").value());

    engine::Result<std::string> read = settings.GetStringValue("savedata", true, "-1");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), "<SaveData />");
}

TEST_F(EncipheredSettingsTest, AReadEqualToTheDefaultIsReturnedWithoutDeciphering) {
    // Absent: the store hands back the default, which is not Base64 and would not decipher.
    engine::Result<std::string> absent = settings.GetStringValue("savedata", true, "-1");
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_EQ(absent.value(), "-1");

    // Present but stored as the default text itself: still returned as it is.
    store.SetString(StoredKey("savedata"), "-1");
    EXPECT_EQ(settings.GetStringValue("savedata", true, "-1").value(), "-1");

    // The comparison is ordinal: anything else is deciphered, and that fails here.
    for (const char* stored : {"-1 ", "garbage", "AAAA"}) {
        store.SetString(StoredKey("savedata"), stored);
        // "-1 " differs from the default by one trailing blank, which is enough to send it to the
        // decipher step and fail.
        EXPECT_FALSE(settings.GetStringValue("savedata", true, "-1").ok()) << stored;
    }
}

TEST_F(EncipheredSettingsTest, WithoutADefaultAnAbsentEntryReadsEmpty) {
    // With false as the second argument the default text plays no part, so the absent entry reads
    // as empty and not as "ignored".
    engine::Result<std::string> absent = settings.GetStringValue("nickname", false, "ignored");
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_EQ(absent.value(), "");
    ASSERT_TRUE(settings.SetStringValue("nickname", "Ada").ok());
    EXPECT_EQ(settings.GetStringValue("nickname").value(), "Ada");
}

TEST_F(EncipheredSettingsTest, TypedValuesUseTheirTextForms) {
    ASSERT_TRUE(settings.SetIntValue("int", -12).ok());
    ASSERT_TRUE(settings.SetBoolValue("yes", true).ok());
    ASSERT_TRUE(settings.SetBoolValue("no", false).ok());
    ASSERT_TRUE(settings.SetFloatValue("float", 0.1f).ok());
    EXPECT_EQ(settings.GetStringValue("int").value(), "-12");
    EXPECT_EQ(settings.GetStringValue("yes").value(), "True");
    EXPECT_EQ(settings.GetStringValue("no").value(), "False");
    EXPECT_EQ(settings.GetStringValue("float").value(), "0.1");
    EXPECT_EQ(settings.GetIntValue("int"), -12);
    EXPECT_TRUE(settings.GetBoolValue("yes"));
    EXPECT_FALSE(settings.GetBoolValue("no"));
    // Exact comparison is intended: the text "0.1" must parse back to the very float that was
    // written.
    EXPECT_EQ(settings.GetFloatValue("float"), 0.1f);

    for (const char* text : {"true", "TRUE", " True "}) {
        ASSERT_TRUE(settings.SetStringValue("flag", text).ok());
        // Reading a flag ignores letter case and surrounding blanks, although writing produces
        // just "True" and "False".
        EXPECT_TRUE(settings.GetBoolValue("flag")) << text;
    }
    // The defaults are texts too, parsed like stored ones.
    EXPECT_EQ(settings.GetIntValue("absent", true, "5"), 5);
    EXPECT_TRUE(settings.GetBoolValue("absent", true, "true"));
    EXPECT_EQ(settings.GetFloatValue("absent", true, "2.5"), 2.5f);
}

TEST_F(EncipheredSettingsTest, TextThatDoesNotParseGivesZeroFalseAndZero) {
    ASSERT_TRUE(settings.SetStringValue("text", "12abc").ok());
    // The whole text has to be a number; the leading 12 is not taken. A caller cannot tell this 0
    // from a stored 0.
    EXPECT_EQ(settings.GetIntValue("text"), 0);
    EXPECT_FALSE(settings.GetBoolValue("text"));
    EXPECT_EQ(settings.GetFloatValue("text"), 0.0f);
    EXPECT_EQ(settings.GetIntValue("absent"), 0);
    // So does a stored value that does not decipher.
    store.SetString(StoredKey("damaged"), "AAAA");
    EXPECT_EQ(settings.GetIntValue("damaged"), 0);
    EXPECT_FALSE(settings.GetBoolValue("damaged"));
}

TEST(EncipheredSettingsDurability, SettingDoesNotFlush) {
    testing_support::TempDir dir;
    const std::filesystem::path path = dir.Path() / "settings.db";
    {
        // The inner scopes close the store before it is opened again, so each later read sees what
        // reached the file.
        engine::SettingsStore store = engine::SettingsStore::Open(path).value();
        ASSERT_TRUE(EncipheredSettings(store).SetStringValue("savedata", "unflushed").ok());
    }
    {
        engine::SettingsStore store = engine::SettingsStore::Open(path).value();
        // Reading the default back shows that the first write was lost when its store closed
        // without a flush.
        EXPECT_EQ(EncipheredSettings(store).GetStringValue("savedata", true, "-1").value(), "-1");
        ASSERT_TRUE(EncipheredSettings(store).SetStringValue("savedata", "flushed").ok());
        ASSERT_TRUE(store.Flush().ok());
    }
    engine::SettingsStore store = engine::SettingsStore::Open(path).value();
    EXPECT_EQ(EncipheredSettings(store).GetStringValue("savedata", true, "-1").value(), "flushed");
}

} // namespace
} // namespace quillory
