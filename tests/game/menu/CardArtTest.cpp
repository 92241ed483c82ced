// The card pictures the menu's tables name are drawn at build time: every map card from its layout,
// every car and skin card and swatch from the car's drawing in its skin colours.
#include "engine/core/Paths.h"
#include "engine/ui/UISprites.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

// Collects the sprite names of the maps and cars from the loader scene, looks each up in the
// sprite table and compares the generated PNG files byte for byte. Contents go into sets, where
// equal pictures collapse, so a set smaller than its list of names means a shared picture. Maps
// are compared with all other maps, cars just among their own looks. A file that cannot be opened
// reads as an empty string, which is why existence is asserted before the bytes are taken.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CardArtTest, EveryPictureTheMapAndCarTablesNameIsDrawnAndEachLookHasItsOwn) {
    std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/Loader.json");
    const nlohmann::json loader = nlohmann::json::parse(in);
    std::vector<std::string> maps;
    std::vector<std::vector<std::string>> looks; // per car: own look, then its skins
    for (const auto& object : loader["objects"]) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component["type"] == "LevelPreferences") {
                for (const auto& level : component["levelSettings"]) {
                    maps.push_back(level["sprite"]);
                }
            } else if (component["type"] == "CarPreferences") {
                for (const auto& car : component["carSettings"]) {
                    // Cards and swatches share one list, so a car with two skins gives six names
                    // that must all differ. The car's own picture comes first and labels a
                    // failure.
                    std::vector<std::string> names{car["uiSprite"], car["skinRectSprite"]};
                    for (const auto& skin : car["skinSettings"]) {
                        names.push_back(skin["uiSprite"]);
                        names.push_back(skin["skinRectSprite"]);
                    }
                    looks.push_back(names);
                }
            }
        }
    }
    // Without these counts, a renamed component type would leave the lists empty and the loops
    // below would pass with nothing checked.
    ASSERT_EQ(maps.size(), 24u);
    ASSERT_EQ(looks.size(), 12u);
    engine::ui::UISprites::Clear();
    // An empty path means the name is not in the table, which keeps that failure apart from a
    // listed picture whose file is missing.
    auto texture = [](const std::string& sprite) {
        const engine::ui::Sprite* found = engine::ui::UISprites::Find(sprite);
        return found ? engine::Paths::GeneratedDir() / "textures" / (found->texture + ".png")
                     : std::filesystem::path();
    };
    (void)engine::ui::UISprites::SpriteId("ui/coin"); // reads the generated sprite table
    std::set<std::string> mapPictures;
    for (const std::string& map : maps) {
        const auto file = texture(map);
        ASSERT_FALSE(file.empty()) << map << " is not in the sprite table";
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        mapPictures.insert(Bytes(file));
    }
    EXPECT_EQ(mapPictures.size(), maps.size()) << "every map has a picture of its own layout";
    for (const auto& names : looks) {
        // Started anew for each car, so two different cars with the same swatch do not fail.
        std::set<std::string> pictures;
        for (const std::string& name : names) {
            const auto file = texture(name);
            ASSERT_FALSE(file.empty()) << name << " is not in the sprite table";
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            pictures.insert(Bytes(file));
        }
        EXPECT_EQ(pictures.size(), names.size()) << names[0] << ": a look shares its picture with another";
    }
}

} // namespace
