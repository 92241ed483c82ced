// The upgrade list's and the news tab's templates name only pictures the art tool draws and terms
// the table translates into every language, so nothing draws as plain colour or shows its key.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

nlohmann::json Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    return nlohmann::json::parse(in, nullptr, false);
}

// Every value of these keys anywhere below the node, with the key it came from.
void Collect(const nlohmann::json& node, std::set<std::string>& sprites, std::set<std::string>& terms) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "sprite" && it->is_string() && !it->get<std::string>().empty()) {
                sprites.insert(it->get<std::string>());
            } else if (it.key() == "term" && it->is_string() && !it->get<std::string>().empty()) {
                terms.insert(it->get<std::string>());
            } else if (it.key() == "localizedTips" && it->is_array()) {
                for (const auto& tip : *it) {
                    terms.insert(tip.get<std::string>());
                }
            } else if (it->is_string() && it->get<std::string>().rfind("ui/", 0) == 0) {
                // Picture fields of the screens (the upgrade list's power-up sprites).
                sprites.insert(it->get<std::string>());
            }
            Collect(*it, sprites, terms);
        }
    } else if (node.is_array()) {
        for (const auto& child : node) {
            Collect(child, sprites, terms);
        }
    }
}

TEST(MenuTemplatesArtTest, EveryPictureIsDrawnAndEveryTermTranslated) {
    const std::filesystem::path assets(QUILLORY_ASSETS_DIR);
    const std::filesystem::path tools = assets / ".." / "tools" / "uiart";
    std::set<std::string> drawn;
    const nlohmann::json art = Read(tools / "uiart.json");
    for (const auto& picture : art["pictures"]) {
        drawn.insert("ui/" + picture["name"].get<std::string>());
    }
    ASSERT_FALSE(drawn.empty());
    const nlohmann::json table = Read(assets / "text" / "terms.json");
    std::set<std::string> languages;
    for (const auto& language : table["languages"]) {
        languages.insert(language["name"].get<std::string>());
    }
    ASSERT_EQ(languages.size(), 12u);

    for (const char* name : {"MenuAchievements", "MenuAchievementItem", "MenuNewsTab", "MenuStoreMapItem"}) {
        SCOPED_TRACE(name);
        std::set<std::string> sprites, terms;
        Collect(Read(assets / "templates" / (std::string(name) + ".json")), sprites, terms);
        EXPECT_FALSE(sprites.empty());
        for (const std::string& sprite : sprites) {
            EXPECT_TRUE(drawn.count(sprite)) << sprite << " is not drawn by tools/uiart";
        }
        for (const std::string& term : terms) {
            ASSERT_TRUE(table["terms"].contains(term)) << term;
            for (const std::string& language : languages) {
                const auto& entry = table["terms"][term];
                EXPECT_TRUE(entry.contains(language) && !entry[language].get<std::string>().empty())
                    << term << " in " << language;
            }
        }
    }
}

} // namespace
