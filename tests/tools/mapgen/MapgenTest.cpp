/*
 * Runs the map generator as a separate process and checks that equal sources give equal files,
 * that flat objects stay out of the shadow map, and that broken input ends with exit status 1 and
 * a message saying where. The tests find the generated files through scenes.txt in the output
 * folder, which lists one file name per line. Map source, map table and output folder are
 * arguments of Run, while the templates folder is a field that a test can point elsewhere before a
 * run.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Mapgen : public ::testing::Test {
protected:
    // Runs the generator; its exit status, with what it printed in `output`.
    int Run(const fs::path& maps, const fs::path& table, const fs::path& out) {
        const fs::path log = dir.Path() / "log.txt";
        const std::string command = std::string("'") + QUILLORY_MAPGEN + "' '" + maps.string() + "' '" +
                                    table.string() + "' '" + out.string() + "' '" + templates.string() +
                                    "' >'" + log.string() + "' 2>&1";
        // Both output streams went to the log, so messages on stderr are found in output too. The
        // log is overwritten by each run, so output has to be checked before the next call.
        const int status = std::system(command.c_str());
        output = ReadAll(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path Write(const std::string& name, const std::string& text) {
        // The stream closes at the end of this statement, so the file is complete when its path is
        // returned. Writing a name again replaces the old text, which lets a table of cases reuse
        // one file.
        std::ofstream(dir.Path() / name) << text;
        return dir.Path() / name;
    }

    testing_support::TempDir dir;
    std::string output;
    fs::path templates = fs::path(QUILLORY_ASSETS_DIR) / "templates";
};

TEST_F(Mapgen, TheSameSourcesGiveTheSameMaps) {
    const fs::path table = fs::path(QUILLORY_ASSETS_DIR) / "scenes" / "Loader.json";
    ASSERT_EQ(Run(QUILLORY_MAPS_SOURCE, table, dir.Path() / "a"), 0) << output;
    ASSERT_EQ(Run(QUILLORY_MAPS_SOURCE, table, dir.Path() / "b"), 0) << output;
    const std::string manifest = ReadAll(dir.Path() / "a" / "scenes.txt");
    EXPECT_EQ(manifest, ReadAll(dir.Path() / "b" / "scenes.txt"));
    std::istringstream lines(manifest);
    int maps = 0;
    // Walking the list of the first run is enough, since the two manifests were just found equal.
    // The fixed count below makes an empty manifest fail, for which this loop would compare
    // nothing.
    for (std::string file; std::getline(lines, file); ++maps) {
        EXPECT_EQ(ReadAll(dir.Path() / "a" / file), ReadAll(dir.Path() / "b" / file)) << file;
    }
    EXPECT_EQ(maps, 29);
}

// The ground and what lies flat on it stay out of the shadow map (drawing them there covered every
// texel of it for a sliver of shadow); what stands on the ground casts.
TEST_F(Mapgen, OnlyWhatStandsOnTheGroundCastsShadows) {
    const fs::path table = fs::path(QUILLORY_ASSETS_DIR) / "scenes" / "Loader.json";
    ASSERT_EQ(Run(QUILLORY_MAPS_SOURCE, table, dir.Path() / "maps"), 0) << output;
    std::istringstream lines(ReadAll(dir.Path() / "maps" / "scenes.txt"));
    for (std::string file; std::getline(lines, file);) {
        // The manifest also lists files with .streets. in their name; they are passed over before
        // the parsing, which expects a scene with an objects list.
        if (file.find(".streets.") != std::string::npos) {
            continue;
        }
        const nlohmann::json scene = nlohmann::json::parse(ReadAll(dir.Path() / "maps" / file));
        int flat = 0, standing = 0;
        // A std::function, because the lambda has to call itself by name to go down through
        // children of any depth.
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
            const std::string name = o.value("name", "");
            // rfind with position 0 can only match at the start, so this is a prefix test: Lane_2
            // is flat, Old_Lane_2 is not.
            const bool isFlat = name == "Ground" || name.rfind("Pavement_", 0) == 0 ||
                                name.rfind("Park_", 0) == 0 || name.rfind("Plaza_", 0) == 0 ||
                                name.rfind("Lane_", 0) == 0;
            for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
                if (c.value("type", "") == "MeshRenderer") {
                    // A renderer without the key counts as casting, so a flat object passes only
                    // if its scene file says false outright.
                    const bool casts = c.value("castShadows", true);
                    EXPECT_EQ(casts, !isFlat) << file << ": " << name;
                    (isFlat ? flat : standing) += 1;
                }
            }
            for (const nlohmann::json& child : o.value("children", nlohmann::json::array())) {
                walk(child);
            }
        };
        for (const nlohmann::json& o : scene.at("objects")) {
            walk(o);
        }
        // Guards against a scene that passes because it had no renderer of one kind to compare.
        EXPECT_GT(flat, 0) << file;
        EXPECT_GT(standing, 0) << file;
    }
}

// A broken entry stops the build with the file, the entry and what is wrong.
TEST_F(Mapgen, ABrokenEntryIsNamed) {
    // The table names two levels and gives a size to Level_A only. The cases lean on that: a
    // source without Level_B is incomplete, and MP_09 is in no entry, so it has no size class.
    const fs::path table = Write("Loader.json", R"({"objects": [{"components": [{"type": "LevelPreferences",
        "levelSettings": [{"resourceName": "Level_A", "size": "Small"}, {"resourceName": "Level_B"}]}]}]})");
    struct Case {
        const char* maps;
        const char* says;
    };
    const Case cases[] = {
        {R"({"maps": [{"scene": "Level_A", "layout": "grid", "seed": 1}]})",
         "the map table names \"Level_B\""},
        {R"({"maps": [{"scene": "Level_A", "layout": "maze", "seed": 1}]})",
         "maps[0] (Level_A): layout must be"},
        {R"({"maps": [{"scene": "Level_A", "layout": "grid", "seed": -4}]})",
         "maps[0] (Level_A): seed must be"},
        {R"({"maps": [{"scene": "../Level_A", "layout": "grid", "seed": 1}]})",
         "maps[0] (../Level_A): scene must be"},
        {R"({"maps": [{"scene": "MP_09", "layout": "grid", "seed": 1}]})", "maps[0] (MP_09): no size class"},
        {R"({"maps": 3})", "is not a JSON object with a \"maps\" list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maps);
        EXPECT_EQ(Run(Write("maps.json", c.maps), table, dir.Path() / "out"), 1);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // The street props are copied from their templates; without them no map is written.
    templates = dir.Path() / "no-templates";
    // This source also has the unknown layout maze, so the missing template must be reported even
    // when the map entry is wrong as well.
    EXPECT_EQ(Run(Write("maps.json", cases[1].maps), table, dir.Path() / "out"), 1);
    EXPECT_NE(output.find("Obstacle_Cone.json is not a template"), std::string::npos) << output;
}

} // namespace
