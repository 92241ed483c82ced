// The sprite table: the interface art drawn at build time is found by name, and a broken table is
// reported by file and entry without losing its good entries.
#include "engine/core/Log.h"
#include "engine/ui/UISprites.h"
#include "tests/engine/ui/UiFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace ui_testing;

// Looks up sprites by name in the table that UISprites holds statically, then loads small JSON
// files written to the data directory to see how faults are counted and logged. Because the table
// outlives a single test, the fixture empties it on destruction, so entries loaded by one test
// cannot answer another's lookups.
class SpriteTableTest : public UiFixture {
protected:
    ~SpriteTableTest() override { UISprites::Clear(); }
};

TEST_F(SpriteTableTest, TheInterfaceArtIsFoundByItsNames) {
    const char* powerUps[] = {"CopFreezer",  "CopTime",     "Micromachine", "BrushUP",
                              "SuperSwitch", "CashOMagnet", "Turbo",        "Invisible"};
    std::vector<std::string> icons = {"ui/coin", "ui/blueprint", "ui/battery", "ui/fuel"};
    for (const char* p : powerUps) {
        icons.push_back(std::string("ui/powerup_") + p);
    }
    for (const std::string& name : icons) {
        const Sprite* s = UISprites::Find(name);
        // An assertion, not an expectation, because the pointer is dereferenced next.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->size, Vector2(128, 128)) << name;
        EXPECT_EQ(UISprites::TextureName(s->textureId), name);
    }
    // Frames slice: their corners keep their size however far they stretch.
    for (const char* name : {"ui/panel", "ui/button", "ui/gauge", "ui/gauge_fill"}) {
        const Sprite* s = UISprites::Find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GT(s->border.x, 0.0f) << name;
        // Opposite borders together must stay below the sprite's size, or no middle would be left
        // to stretch.
        EXPECT_LT(s->border.x + s->border.z, s->size.x) << name;
        EXPECT_LT(s->border.y + s->border.w, s->size.y) << name;
    }
    EXPECT_EQ(UISprites::Find("ui/no_such_icon"), nullptr);
}

TEST_F(SpriteTableTest, ABrokenTableIsReportedByFileAndEntryAndKeepsItsGoodEntries) {
    const auto file = DataDir() / "sprites.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << R"({"sprites": [
        {"name": "good", "texture": "atlas", "size": [64, 32], "border": [4, 4, 4, 4]},
        {"name": "bad", "size": [64]},
        {"size": [10, 10]},
        {"name": "negative", "border": [-1, 0, 0, 0]}
    ]})";
    LogCapture log;
    // The result counts accepted entries; the short size, the absent name and the negative border
    // each cost only their own entry.
    EXPECT_EQ(UISprites::LoadTable(file), 1);
    ASSERT_NE(UISprites::Find("good"), nullptr);
    EXPECT_EQ(UISprites::Find("good")->size, Vector2(64, 32));
    EXPECT_EQ(UISprites::Find("bad"), nullptr);
    EXPECT_EQ(log.Count("sprites.json: sprites["), 3u);
    EXPECT_TRUE(log.Contains("sprites[1]"));

    // The array is never closed, so the file fails as a whole and yields 0.
    std::ofstream(DataDir() / "odd.json") << "[1, 2";
    EXPECT_EQ(UISprites::LoadTable(DataDir() / "odd.json"), 0);
    EXPECT_TRUE(log.Contains("odd.json"));
    EXPECT_EQ(UISprites::LoadTable(DataDir() / "missing.json"), 0);
    EXPECT_TRUE(log.Contains("missing.json"));
}

} // namespace
