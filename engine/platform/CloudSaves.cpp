#include "engine/platform/CloudSaves.h"

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/crypto/Base64.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr int kFormat = 1;

struct PendingRequest {
    // The engine generation the request was made in; it finishes only there.
    uint64_t generation = 0;
    std::function<void()> finish;
};

struct RequestQueue {
    std::vector<PendingRequest> pending;
    bool hooked = false;
    uint64_t hookGeneration = 0;
    CloudSaves* installed = nullptr;
};

RequestQueue& Queue() {
    static RequestQueue queue;
    return queue;
}

void Enqueue(std::function<void()> finish) {
    RequestQueue& queue = Queue();
    const uint64_t generation = Engine::Generation();
    if (Engine* engine = Engine::Current(); engine && (!queue.hooked || queue.hookGeneration != generation)) {
        // Platform answers arrive with the next frame's platform events.
        engine->AddHook(EnginePhase::Input, [] { CloudSaves::FinishPending(); });
        queue.hooked = true;
        queue.hookGeneration = generation;
    }
    queue.pending.push_back({generation, std::move(finish)});
}

std::string Sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

Result<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Error("cannot open " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return Error("cannot read " + file.string());
    }
    return text.str();
}

// Reads the envelope of a saved game; every way it can be wrong is an error naming the file.
Result<SavedGame> ParseSavedGame(const std::string& name, const std::filesystem::path& file,
                                 std::string_view text) {
    auto damaged = [&](std::string_view why) {
        return Result<SavedGame>::Fail(
            fmt::format("the saved game \"{}\" is damaged ({}): {}", name, file.string(), why));
    };
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return damaged("not a saved-game document");
    }
    auto field = [&root](const char* key) -> const nlohmann::json* {
        auto it = root.find(key);
        return it == root.end() ? nullptr : &*it;
    };
    const nlohmann::json* format = field("format");
    if (!format || !format->is_number_integer() || format->get<int64_t>() != kFormat) {
        return damaged("unknown format");
    }
    const nlohmann::json* storedName = field("name");
    const nlohmann::json* description = field("description");
    const nlohmann::json* playedTicks = field("playedTimeTicks");
    const nlohmann::json* modified = field("modified");
    const nlohmann::json* size = field("size");
    const nlohmann::json* sha256 = field("sha256");
    const nlohmann::json* data = field("data");
    if (!storedName || !storedName->is_string() || !description || !description->is_string() ||
        !playedTicks || !playedTicks->is_number_integer() || !modified || !modified->is_string() || !size ||
        !size->is_number_unsigned() || !sha256 || !sha256->is_string() || !data || !data->is_string()) {
        return damaged("a field is missing or of the wrong type");
    }
    if (storedName->get<std::string>() != name) {
        return damaged("it holds the saved game \"" + storedName->get<std::string>() + "\"");
    }
    Result<DateTime> when = DateTime::FromXmlString(modified->get<std::string>());
    if (!when) {
        return damaged("bad write time: " + when.error());
    }
    Result<std::vector<uint8_t>> bytes = Base64::Decode(data->get<std::string>());
    if (!bytes) {
        return damaged("the data does not decode: " + bytes.error());
    }
    std::string content(bytes.value().begin(), bytes.value().end());
    if (content.size() != size->get<uint64_t>()) {
        return damaged(
            fmt::format("{} bytes of data where {} were written", content.size(), size->get<uint64_t>()));
    }
    if (Sha256Hex(content) != sha256->get<std::string>()) {
        return damaged("the data does not match its checksum");
    }
    SavedGame game;
    game.name = name;
    game.data = std::move(content);
    game.description = description->get<std::string>();
    game.playedTime = TimeSpan(playedTicks->get<int64_t>());
    game.modified = when.value();
    return game;
}

} // namespace

void CloudSaves::Read(const std::string& name, ReadDone done) {
    Enqueue([name, done = std::move(done)] {
        Result<SavedGame> result =
            IsValidName(name) ? Active().ReadGame(name)
                              : Result<SavedGame>::Fail(fmt::format("\"{}\" is not a saved-game name", name));
        if (done) {
            done(std::move(result));
        }
    });
}

void CloudSaves::Write(const std::string& name, SavedGameUpdate update, WriteDone done) {
    Enqueue([name, update = std::move(update), done = std::move(done)] {
        Result<SavedGame> result =
            IsValidName(name) ? Active().WriteGame(name, update)
                              : Result<SavedGame>::Fail(fmt::format("\"{}\" is not a saved-game name", name));
        if (done) {
            done(std::move(result));
        }
    });
}

bool CloudSaves::IsValidName(std::string_view name) {
    return IsPlainFileName(name, 64);
}

size_t CloudSaves::PendingCount() {
    return Queue().pending.size();
}

void CloudSaves::FinishPending() {
    // Requests made by the callbacks below wait for the next call, as they would for the next frame.
    std::vector<PendingRequest> batch = std::exchange(Queue().pending, {});
    size_t dropped = 0;
    for (PendingRequest& request : batch) {
        if (request.generation != Engine::Generation()) {
            ++dropped;
            continue;
        }
        request.finish();
    }
    if (dropped > 0) {
        Log::Warning("CloudSaves: {} request(s) of an engine that has since shut down were dropped", dropped);
    }
}

CloudSaves& CloudSaves::Active() {
    if (CloudSaves* installed = Queue().installed) {
        return *installed;
    }
    static LocalCloudSaves local;
    return local;
}

CloudSaves* CloudSaves::Install(CloudSaves* service) {
    return std::exchange(Queue().installed, service);
}

std::filesystem::path LocalCloudSaves::Folder() {
    return Paths::DataDir() / "cloud";
}

std::filesystem::path LocalCloudSaves::FileFor(const std::string& name) {
    return Folder() / (name + ".json");
}

Result<SavedGame> LocalCloudSaves::ReadGame(const std::string& name) {
    const std::filesystem::path file = FileFor(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return Error(fmt::format("there is no saved game \"{}\" ({})", name, file.string()));
    }
    Result<std::string> text = ReadWholeFile(file);
    if (!text) {
        return Error(fmt::format("the saved game \"{}\" cannot be read: {}", name, text.error()));
    }
    return ParseSavedGame(name, file, text.value());
}

Result<SavedGame> LocalCloudSaves::WriteGame(const std::string& name, const SavedGameUpdate& update) {
    const std::filesystem::path file = FileFor(name);
    TimeSpan playedBefore;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        Result<SavedGame> previous = ReadGame(name);
        if (previous) {
            playedBefore = previous.value().playedTime;
        } else {
            // A damaged copy must not stop the player from saving; it only loses its played time.
            Log::Warning("CloudSaves: {}; it is replaced", previous.error());
        }
    }
    std::filesystem::create_directories(Folder(), ec);
    if (ec) {
        return Error(fmt::format("cannot create the cloud folder {}: {}", Folder().string(), ec.message()));
    }

    SavedGame game;
    game.name = name;
    game.data = update.data;
    game.description = update.description;
    game.playedTime = playedBefore + update.addedPlayTime;
    game.modified = DateTime::UtcNow();

    nlohmann::ordered_json root;
    root["format"] = kFormat;
    root["name"] = game.name;
    root["description"] = game.description;
    root["playedTimeTicks"] = game.playedTime.Ticks();
    root["modified"] = game.modified.ToXmlString();
    root["size"] = static_cast<uint64_t>(game.data.size());
    root["sha256"] = Sha256Hex(game.data);
    root["data"] = Base64::Encode(std::string_view(game.data));
    // A description that is not UTF-8 is written with replacement characters rather than refused.
    const std::string text =
        root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (Result<void> written = WriteFileAtomically(file, text); !written) {
        return Error(fmt::format("the saved game \"{}\" was not written: {}", name, written.error()));
    }
    return game;
}

} // namespace engine
