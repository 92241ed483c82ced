// quillory_mapgen MAPS MAP_TABLE OUTPUT_DIR [TEMPLATES_DIR [CARDS_DIR]]: lays out every city map
// that MAPS (maps.json) lists and writes each as a scene, OUTPUT_DIR/NAME.json, with its street graph
// beside it (OUTPUT_DIR/NAME.streets.json), then scenes.txt listing them (the build's stamp for the
// whole set). The street props are copied from their templates in TEMPLATES_DIR (by default the
// "templates" folder beside MAP_TABLE's). With CARDS_DIR it also draws each map of the map table
// from above as CARDS_DIR/NAME.svg, the menu card's picture, and lists them in CARDS_DIR/cards.json
// under the sprite names the table gives, for quillory_uiart to rasterise.
// A level's size class is read from the map table (the LevelPreferences of MAP_TABLE, the start-up
// scene), so a map grows when the table says it is bigger. Every random choice comes from the map's
// own seed, so the same sources always give the same files.

#include "City.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace mapgen;

const SizeClass* FindSize(const std::string& name) {
    for (const SizeClass& s : kSizes) {
        if (name == s.name) {
            return &s;
        }
    }
    return nullptr;
}

// The map table: resourceName -> size class of every map in LevelPreferences.
std::optional<std::map<std::string, std::string>> ReadTable(const std::filesystem::path& file,
                                                            std::string& error) {
    std::ifstream in(file);
    const json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("objects")) {
        error = file.string() + " is not a scene";
        return std::nullopt;
    }
    for (const json& object : doc["objects"]) {
        for (const json& component : object.value("components", json::array())) {
            if (component.value("type", "") != "LevelPreferences") {
                continue;
            }
            std::map<std::string, std::string> table;
            for (const json& level : component.value("levelSettings", json::array())) {
                table[level.value("resourceName", "")] = level.value("size", "Small");
            }
            return table;
        }
    }
    error = file.string() + " has no LevelPreferences";
    return std::nullopt;
}

// The map table's menu pictures: resourceName -> sprite name, for the maps that name one.
std::map<std::string, std::string> ReadCardSprites(const std::filesystem::path& file) {
    std::ifstream in(file);
    const json doc = json::parse(in, nullptr, false);
    std::map<std::string, std::string> sprites;
    if (doc.is_discarded() || !doc.contains("objects")) {
        return sprites;
    }
    for (const json& object : doc["objects"]) {
        for (const json& component : object.value("components", json::array())) {
            if (component.value("type", "") != "LevelPreferences") {
                continue;
            }
            for (const json& level : component.value("levelSettings", json::array())) {
                const std::string sprite = level.value("sprite", "");
                if (!sprite.empty()) {
                    sprites[level.value("resourceName", "")] = sprite;
                }
            }
        }
    }
    return sprites;
}

// The size of a map card's picture in pixels.
constexpr int kCardWidth = 320;
constexpr int kCardHeight = 200;

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr,
                     "usage: quillory_mapgen MAPS MAP_TABLE OUTPUT_DIR [TEMPLATES_DIR [CARDS_DIR]]\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path out = argv[3];
    std::string error;
    const auto table = ReadTable(argv[2], error);
    if (!table) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    // The street props' templates; by default the game's, beside the map table's folder.
    const std::filesystem::path templates =
        argc >= 5 ? std::filesystem::path(argv[4])
                  : std::filesystem::path(argv[2]).parent_path().parent_path() / "templates";
    if (!LoadObstacleTemplates(templates, error)) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    std::ifstream in(source);
    const json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("maps") || !doc["maps"].is_array()) {
        std::fprintf(stderr, "mapgen: %s is not a JSON object with a \"maps\" list\n", source.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::set<std::string> written;
    std::string manifest;
    const std::optional<std::filesystem::path> cardsDir =
        argc == 6 ? std::optional<std::filesystem::path>(argv[5]) : std::nullopt;
    const std::map<std::string, std::string> cardSprites = ReadCardSprites(argv[2]);
    json cards = json::array();
    if (cardsDir) {
        std::filesystem::create_directories(*cardsDir, ec);
    }
    const json& maps = doc["maps"];
    for (size_t i = 0; i < maps.size(); ++i) {
        const json& m = maps[i];
        MapSpec spec;
        spec.scene = m.is_object() ? m.value("scene", "") : "";
        auto fail = [&](const std::string& what) {
            std::fprintf(stderr, "mapgen: %s: maps[%zu] (%s): %s\n", source.c_str(), i, spec.scene.c_str(),
                         what.c_str());
            return 1;
        };
        if (spec.scene.empty() ||
            spec.scene.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                std::string::npos) {
            return fail("scene must be a plain name");
        }
        if (!written.insert(spec.scene).second) {
            return fail("the scene is listed twice");
        }
        const auto inTable = table->find(spec.scene);
        const std::string sizeName = inTable != table->end() ? inTable->second : m.value("size", "");
        spec.size = FindSize(sizeName);
        if (!spec.size) {
            return fail("no size class (the map table has none for it and it gives no \"size\")");
        }
        spec.layout = m.value("layout", "");
        static const std::set<std::string> layouts{"grid",  "plaza",     "ring",    "diagonal",
                                                   "river", "riverEdge", "parkEdge"};
        if (!layouts.count(spec.layout)) {
            return fail("layout must be grid, plaza, ring, diagonal, river, riverEdge or parkEdge");
        }
        if (!m.contains("seed") || !m["seed"].is_number_unsigned()) {
            return fail("seed must be a whole number");
        }
        spec.seed = m["seed"].get<uint64_t>();
        spec.parks = m.value("parks", 0);
        spec.bridges = m.value("bridges", 2);

        City city;
        city.spec = spec;
        Rng rng(spec.seed);
        Layout(city, rng);
        BuildGraph(city);
        PlaceSpawn(city);
        PlacePolice(city);
        if (auto problem = PlaceRoamingTraffic(city)) {
            return fail(*problem);
        }
        PlaceTraffic(city);
        PlaceObstacles(city);
        if (auto problem = Validate(city)) {
            return fail(*problem);
        }
        if (auto problem = ValidateTraffic(city)) {
            return fail(*problem);
        }
        if (IsTeamMap(spec)) {
            if (auto problem = PlaceTeamSpawns(city)) {
                return fail(*problem);
            }
        }
        const std::string file = spec.scene + ".json";
        std::ofstream(out / file) << Scene(city).dump(1) << '\n';
        std::ofstream(out / (spec.scene + ".streets.json")) << StreetsFile(city).dump(1) << '\n';
        manifest += file + '\n';
        if (const auto sprite = cardSprites.find(spec.scene); cardsDir && sprite != cardSprites.end()) {
            std::ofstream(*cardsDir / (spec.scene + ".svg")) << CardSvg(city, kCardWidth, kCardHeight);
            cards.push_back({{"name", sprite->second},
                             {"sprite", sprite->second},
                             {"svg", spec.scene + ".svg"},
                             {"width", kCardWidth},
                             {"height", kCardHeight}});
        }
    }
    for (const auto& [scene, size] : *table) {
        if (!written.count(scene)) {
            std::fprintf(stderr, "mapgen: the map table names \"%s\", which %s does not lay out\n",
                         scene.c_str(), source.c_str());
            return 1;
        }
    }
    if (cardsDir) {
        std::ofstream(*cardsDir / "cards.json") << json{{"pictures", cards}}.dump(1) << '\n';
    }
    std::ofstream(out / "scenes.txt") << manifest;
    return 0;
}
