/*
 * Starts the car generator as a separate process on a JSON source and checks its exit status and
 * printed messages. The shipped source has to pass first, because each failing case is that same
 * source with one thing damaged. Source, log and output tree share one temporary folder per test,
 * and Run leaves the printed text in output for the checks after it.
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
using json = nlohmann::ordered_json;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Cargen : public ::testing::Test {
protected:
    Cargen() {
        for (const char* folder : {"templates", "materials", "meshes", "scenes"}) {
            fs::create_directories(dir.Path() / "out" / folder);
        }
    }
    // Runs the generator on source; its exit status, with what it printed in `output`.
    int Run(const json& source) {
        const fs::path cars = dir.Path() / "cars.json";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the generator opens it.
        std::ofstream(cars) << source.dump(1);
        const fs::path log = dir.Path() / "log.txt";
        const std::string command = std::string("'") + QUILLORY_CARGEN + "' '" + cars.string() + "' '" +
                                    (dir.Path() / "out").string() + "' >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        output = ReadAll(log);
        // std::system returns a wait status, not an exit code. If the shell did not end normally
        // the result is -1, which matches neither the 0 nor the 1 expected below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testing_support::TempDir dir;
    std::string output;
};

// A broken effect or mesh stops the build with the entry and what is wrong, and writes no car.
TEST_F(Cargen, ABrokenEffectOrMeshIsNamed) {
    const json shipped = json::parse(ReadAll(QUILLORY_CARS_SOURCE));
    ASSERT_EQ(Run(shipped), 0) << output;
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"no ref", [](json& d) { d["effects"][0].erase("ref"); }, "effects/Magnet: missing \"ref\""},
        {"a short position",
         [](json& d) {
             d["effects"][0]["at"] = json::array({0, 1});
         },
         "effects/Magnet: \"at\" must be three numbers"},
        {"a position in words", [](json& d) { d["effects"][0]["at"] = "tail"; },
         "effects/Magnet: \"at\" must be three numbers"},
        {"an unknown look", [](json& d) { d["effects"][3]["like"] = "TurboX"; },
         "\"like\" names no earlier effect \"TurboX\""},
        {"a flat dome", [](json& d) { d["meshes"]["CarShield"]["segments"] = 2; },
         "meshes/CarShield: a dome needs 3 segments"},
        {"no scaler", [](json& d) { d.erase("bodyScaler"); }, "missing \"bodyScaler\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not pile up from one case to the next.
        json source = shipped;
        c.damage(source);
        // The good run at the top may have left cars here. Emptying the folder first makes the
        // check below speak for this run alone.
        fs::remove_all(dir.Path() / "out" / "templates");
        fs::create_directories(dir.Path() / "out" / "templates");
        EXPECT_EQ(Run(source), 1);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_TRUE(fs::is_empty(dir.Path() / "out" / "templates"));
    }
}

} // namespace
