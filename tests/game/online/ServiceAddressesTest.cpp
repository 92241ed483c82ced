/*
 * Checks how the online service addresses are read, validated and chosen. Most tests pass JSON
 * text or an origin to ServiceAddresses and look at either the resulting fields or the error text.
 * The last one goes through Load, where a settings file, an environment variable and an override
 * set from code compete. Those sources are process-wide, so the fixture puts them back after each
 * test. One good configuration serves as the base from which the broken ones are made.
 */
#include "game/online/ServiceAddresses.h"

#include "engine/net/Url.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using quillory::ServiceAddresses;
using ::testing::HasSubstr;

namespace {

// Plain http appears here with a numeric IPv4 address, a host name and a bracketed IPv6 address,
// each meaning the local machine, while the remote hosts use https. The cases below replace exact
// pieces of this text, so a change in spelling or spacing here has to be made there too.
constexpr const char* kLocal = R"({
  "webService": "http://127.0.0.1:8080/leaderboards/",
  "connectivityProbes": ["http://localhost:8080/probe", "https://www.example.org/"],
  "gameServerProbes": [],
  "dataServer": "https://data.example.org/get_data.php",
  "news": "http://[::1]:8080/news.json",
  "analytics": "https://track.example.org/track/"
})";

class ServiceAddressesTest : public ::testing::Test {
protected:
    ServiceAddressesTest() {
        // The value is copied into a string because the pointer from getenv may stop being valid
        // once a test calls setenv on the same name.
        if (const char* config = std::getenv("QUILLORY_ONLINE_CONFIG")) {
            previousConfig = config;
        }
    }
    ~ServiceAddressesTest() override {
        ServiceAddresses::SetOriginOverride(std::nullopt);
        unsetenv("QUILLORY_SERVICE_ORIGIN");
        // The test run's own loopback addresses stay for the tests after this one.
        if (previousConfig) {
            setenv("QUILLORY_ONLINE_CONFIG", previousConfig->c_str(), 1);
        } else {
            unsetenv("QUILLORY_ONLINE_CONFIG");
        }
    }

    // Empty when the variable was not set at all, so the destructor can tell that apart from a
    // variable set to an empty text.
    std::optional<std::string> previousConfig;
};

TEST_F(ServiceAddressesTest, TheShippedAddressesAreAllHttps) {
    engine::Result<ServiceAddresses> shipped = ServiceAddresses::LoadFile(ServiceAddresses::DefaultPath());
    ASSERT_TRUE(shipped) << shipped.error();
    std::vector<std::string> all = {shipped.value().webService, shipped.value().dataServer,
                                    shipped.value().news, shipped.value().analytics};
    all.insert(all.end(), shipped.value().connectivityProbes.begin(),
               shipped.value().connectivityProbes.end());
    // An empty list would let the loop below pass without having looked at a single probe.
    EXPECT_FALSE(shipped.value().connectivityProbes.empty());
    for (const std::string& address : all) {
        // Searching backwards from position 0 can match at the very start only, so this is a
        // prefix test: the result is 0 for a match and npos otherwise.
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    }
    EXPECT_THAT(shipped.value().webService, ::testing::EndsWith("/leaderboards/"));
}

TEST_F(ServiceAddressesTest, PlainHttpIsAcceptedOnlyForThisMachine) {
    engine::Result<ServiceAddresses> local = ServiceAddresses::Parse(kLocal, "local.json");
    ASSERT_TRUE(local) << local.error();
    EXPECT_EQ(local.value().connectivityProbes.size(), 2u);
    EXPECT_EQ(local.value().news, "http://[::1]:8080/news.json");

    struct Case {
        std::string json;
        std::string error;
    };
    std::string good = kLocal;
    // Builds a copy of the good text with its first occurrence of one piece replaced. If the piece
    // is missing, find returns npos and replace throws std::out_of_range, so an outdated case
    // fails loudly instead of parsing the unchanged text.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string json = good;
        json.replace(json.find(from), from.size(), to);
        return json;
    };
    // Each edited case breaks one entry of the good text, so the expected error can come from that
    // entry alone. List entries are named with their index counted from 0: the second connectivity
    // probe is reported as connectivityProbes[1].
    for (const Case& c : std::vector<Case>{
             {with("http://127.0.0.1:8080/leaderboards/", "http://services.example.org/leaderboards/"),
              "\"webService\" must use https"},
             {with("https://www.example.org/", "http://www.example.org/"),
              "\"connectivityProbes[1]\" must use https"},
             {with("https://data.example.org/get_data.php", "ftp://data.example.org/"),
              "\"dataServer\" is not an http or https address"},
             {with("\"gameServerProbes\": []", "\"gameServerProbes\": [7]"),
              "\"gameServerProbes[0]\" is not a text"},
             {with("\"gameServerProbes\": [],", ""), "needs a list \"gameServerProbes\""},
             {with("\"https://track.example.org/track/\"", "3"), "needs a text \"analytics\""},
             {"[1, 2]", "must hold an object"},
             {"{ broken", "malformed JSON"},
         }) {
        engine::Result<ServiceAddresses> parsed = ServiceAddresses::Parse(c.json, "online.json");
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_THAT(parsed.error(), HasSubstr(c.error));
        // The second argument of Parse has to come back in the message, so the reader learns which
        // file is at fault.
        EXPECT_THAT(parsed.error(), HasSubstr("online.json"));
    }
}

TEST_F(ServiceAddressesTest, AnOriginPutsEveryServiceOnIt) {
    // The origin ends in a slash here and has none in the environment test below; both must give a
    // single slash before the path.
    engine::Result<ServiceAddresses> local = ServiceAddresses::AtOrigin("http://127.0.0.1:9000/");
    ASSERT_TRUE(local) << local.error();
    EXPECT_EQ(local.value().webService, "http://127.0.0.1:9000/leaderboards/");
    EXPECT_EQ(local.value().connectivityProbes, std::vector<std::string>{"http://127.0.0.1:9000/probe"});
    EXPECT_EQ(local.value().dataServer, "http://127.0.0.1:9000/get_data.php");
    EXPECT_EQ(local.value().news, "http://127.0.0.1:9000/news.json");
    EXPECT_EQ(local.value().analytics, "http://127.0.0.1:9000/track/");
    EXPECT_FALSE(ServiceAddresses::AtOrigin("http://services.example.org"));
    // Without a scheme the text is refused, even though the host is this machine.
    EXPECT_FALSE(ServiceAddresses::AtOrigin("127.0.0.1:9000"));
    EXPECT_TRUE(ServiceAddresses::AtOrigin("https://staging.example.org"));
}

TEST_F(ServiceAddressesTest, TheCommandLineBeatsTheEnvironmentWhichBeatsTheFile) {
    testing_support::TempDir dir;
    std::filesystem::path file = dir.Path() / "mine.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(file) << kLocal;
    setenv("QUILLORY_ONLINE_CONFIG", file.c_str(), 1);
    engine::Result<ServiceAddresses> fromFile = ServiceAddresses::Load();
    ASSERT_TRUE(fromFile) << fromFile.error();
    EXPECT_EQ(fromFile.value().webService, "http://127.0.0.1:8080/leaderboards/");

    // The file setting stays in place, so port 7001 instead of 8080 shows that the origin variable
    // wins over it.
    setenv("QUILLORY_SERVICE_ORIGIN", "http://127.0.0.1:7001", 1);
    EXPECT_EQ(ServiceAddresses::Load().value().webService, "http://127.0.0.1:7001/leaderboards/");
    ServiceAddresses::SetOriginOverride("http://localhost:7002");
    EXPECT_EQ(ServiceAddresses::Load().value().webService, "http://localhost:7002/leaderboards/");
    // An origin that would send secrets in the clear is refused, not half applied.
    ServiceAddresses::SetOriginOverride("http://services.example.org");
    // The variable still holds a usable origin on port 7001, so this also shows that Load does not
    // fall back to it when the override is refused.
    EXPECT_FALSE(ServiceAddresses::Load());

    setenv("QUILLORY_ONLINE_CONFIG", (dir.Path() / "missing.json").c_str(), 1);
    // The refused override is still set, yet the error has to name the file that could not be
    // found.
    engine::Result<ServiceAddresses> missing = ServiceAddresses::Load();
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), HasSubstr("missing.json"));
}

} // namespace
