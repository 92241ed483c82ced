/*
 * Queues saved-game requests and finishes them on a later frame, through the installed service or
 * a folder of JSON files. Open, Read and Commit copy what they need into a closure, Request adds
 * the name check, and Enqueue stores it with the current engine generation. An input-phase hook
 * calls FinishPending, which runs the closures of the living generation and drops the rest. The
 * service is looked up while a closure runs, so a request goes to the one installed at that
 * moment, not when it was made. The queue and the installed pointer are one shared static without
 * a lock, so use stays on one thread.
 */
#include "engine/platform/CloudSaves.h"

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/crypto/Base64.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Written into each file and compared on reading. Changing it makes files already on disk fail to
// read, and OpenGame then opens them as empty.
constexpr int kFormat = 1;

struct PendingRequest {
    // The engine generation the request was made in; it finishes only there.
    uint64_t generation = 0;
    // Holds the whole request: name check, work and callback. Destroying it without running it
    // drops the callback uncalled.
    std::function<void()> finish;
};

struct RequestQueue {
    std::vector<PendingRequest> pending;
    bool hooked = false;
    // A different current generation means the hook went to an earlier engine, so the new one
    // needs its own.
    uint64_t hookGeneration = 0;
    // Not owned: it must stay alive until another Install replaces it.
    CloudSaves* installed = nullptr;
};

RequestQueue& Queue() {
    static RequestQueue queue;
    return queue;
}

// Without a current engine the request is still queued, but nothing is hooked, so it waits for a
// direct FinishPending call.
void Enqueue(std::function<void()> finish) {
    RequestQueue& queue = Queue();
    const uint64_t generation = Engine::Generation();
    // One hook per engine: with two, FinishPending would run twice a frame, and requests made by
    // callbacks of the first run would finish in that same frame.
    if (Engine* engine = Engine::Current(); engine && (!queue.hooked || queue.hookGeneration != generation)) {
        // Platform answers arrive with the next frame's platform events.
        engine->AddHook(EnginePhase::Input, [] { CloudSaves::FinishPending(); });
        queue.hooked = true;
        queue.hookGeneration = generation;
    }
    queue.pending.push_back({generation, std::move(finish)});
}

// Gives 64 lowercase hex digits, or an empty string when the digest cannot be computed.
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
        // The high half of the byte comes first: 0x3C becomes "3c".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

// Reads the envelope of a saved game; every way it can be wrong is an error naming the file.
Result<SavedGame> ParseSavedGame(const std::string& name, const std::filesystem::path& file,
                                 std::string_view text) {
    auto damaged = [&](std::string_view why) {
        return Result<SavedGame>::Fail(
            fmt::format("the saved game \"{}\" is damaged ({}): {}", name, file.string(), why));
    };
    Result<nlohmann::json> parsed = ParseJson(text, file.string());
    if (!parsed || !parsed.value().is_object()) {
        return damaged("not a saved-game document");
    }
    const nlohmann::json& root = parsed.value();
    // A missing key comes back as a null pointer that the checks below can test; operator[] on a
    // const object needs the key to exist.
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
    // Types are checked before any value is taken, because get throws on a wrong type. The size
    // must be unsigned, so a negative one is refused here.
    if (!storedName || !storedName->is_string() || !description || !description->is_string() ||
        !playedTicks || !playedTicks->is_number_integer() || !modified || !modified->is_string() || !size ||
        !size->is_number_unsigned() || !sha256 || !sha256->is_string() || !data || !data->is_string()) {
        return damaged("a field is missing or of the wrong type");
    }
    // Catches a file copied or renamed by hand: slot1.json copied to slot2.json still names slot1
    // inside.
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
    // Tested before the checksum so that missing data is reported with both byte counts, such as
    // 90 where 100 were written.
    if (content.size() != size->get<uint64_t>()) {
        return damaged(
            fmt::format("{} bytes of data where {} were written", content.size(), size->get<uint64_t>()));
    }
    // The checksum covers the decoded data only, not the description or the times. The texts are
    // compared exactly, so the stored digits must be lowercase.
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

// The saved game a commit leaves behind, stamped now.
SavedGame Committed(const std::string& name, const SavedGameCommit& commit) {
    SavedGame game;
    game.name = name;
    game.data = commit.data;
    game.description = commit.description;
    game.playedTime = commit.playedTime;
    // This runs when the request finishes, so the stamp is the time of the write and not of the
    // Commit call.
    game.modified = DateTime::UtcNow();
    return game;
}

} // namespace

namespace {

// Runs one request on its frame, refusing a name that could leave the cloud's folder.
void Request(const std::string& name, std::function<Result<SavedGame>()> work, CloudSaves::Done done) {
    // Everything is captured by value because the caller's objects may be gone by then. A bad name
    // is refused here too, not in the call itself, so the caller gets every answer the same way.
    // With an empty callback the work is still done.
    Enqueue([name, work = std::move(work), done = std::move(done)] {
        Result<SavedGame> result =
            CloudSaves::IsValidName(name)
                ? work()
                : Result<SavedGame>::Fail(fmt::format("\"{}\" is not a saved-game name", name));
        if (done) {
            done(std::move(result));
        }
    });
}

} // namespace

void CloudSaves::Open(const std::string& name, SavedGameSource source, ConflictResolution strategy,
                      Done done) {
    (void)source;
    Request(
        name, [name, strategy] { return Active().OpenGame(name, strategy); }, std::move(done));
}

void CloudSaves::Read(const SavedGame& opened, Done done) {
    // Only the name is carried over. The data already in opened is not used; the service reads it
    // again.
    const std::string name = opened.name;
    Request(
        name, [name] { return Active().ReadGame(name); }, std::move(done));
}

void CloudSaves::Commit(const SavedGame& opened, SavedGameCommit commit, Done done) {
    const std::string name = opened.name;
    Request(
        name, [name, commit = std::move(commit)] { return Active().CommitGame(name, commit); },
        std::move(done));
}

// Keeps the best index so far. With played times of 10, 30 and 30 hours and the third written
// last, kept goes from 0 to 1 to 2. A full tie keeps the earlier index. An empty list gives 0,
// which is no valid index, so callers check first.
size_t CloudSaves::Resolve(const std::vector<SavedGame>& versions, ConflictResolution strategy) {
    (void)strategy;
    size_t kept = 0;
    for (size_t i = 1; i < versions.size(); ++i) {
        const SavedGame& a = versions[i];
        const SavedGame& b = versions[kept];
        if (a.playedTime > b.playedTime || (a.playedTime == b.playedTime && a.modified > b.modified)) {
            kept = i;
        }
    }
    return kept;
}

bool CloudSaves::IsValidName(std::string_view name) {
    // The name becomes a file name in FileFor, hence the rule for plain file names.
    return IsPlainFileName(name, 64);
}

size_t CloudSaves::PendingCount() {
    // Counts requests of engines that are gone as well, until the next FinishPending drops them.
    return Queue().pending.size();
}

void CloudSaves::FinishPending() {
    // Requests made by the callbacks below wait for the next call, as they would for the next frame.
    std::vector<PendingRequest> batch = std::exchange(Queue().pending, {});
    size_t dropped = 0;
    for (PendingRequest& request : batch) {
        // A dropped request is destroyed with the batch, so its callback is never told.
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

// Returning the previous service lets a caller put it back afterwards. Requests already queued go
// to the new service.
CloudSaves* CloudSaves::Install(CloudSaves* service) {
    return std::exchange(Queue().installed, service);
}

std::filesystem::path LocalCloudSaves::Folder() {
    return Paths::DataDir() / "cloud";
}

std::filesystem::path LocalCloudSaves::FileFor(const std::string& name) {
    // The extension is appended, not replaced, so the name "a.b" gives "a.b.json". The name must
    // have passed IsValidName.
    return Folder() / (name + ".json");
}

Result<SavedGame> LocalCloudSaves::OpenGame(const std::string& name, ConflictResolution strategy) {
    (void)strategy;
    std::error_code ec;
    // With an error code exists does not throw; a failed check counts as absent and opens a fresh
    // game.
    if (!std::filesystem::exists(FileFor(name), ec)) {
        SavedGame fresh;
        fresh.name = name;
        return fresh;
    }
    // Any failure to read ends as a fresh game, also a directory standing where the file should
    // be.
    Result<SavedGame> game = ReadGame(name);
    if (!game) {
        // A damaged copy must not stop the player from saving; it only loses its played time.
        Log::Warning("CloudSaves: {}; the next commit replaces it", game.error());
        SavedGame fresh;
        fresh.name = name;
        return fresh;
    }
    return game;
}

Result<SavedGame> LocalCloudSaves::ReadGame(const std::string& name) {
    const std::filesystem::path file = FileFor(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return Error(fmt::format("there is no saved game \"{}\" ({})", name, file.string()));
    }
    Result<std::string> text = ReadFile(file);
    if (!text) {
        return Error(fmt::format("the saved game \"{}\" cannot be read: {}", name, text.error()));
    }
    return ParseSavedGame(name, file, text.value());
}

Result<SavedGame> LocalCloudSaves::CommitGame(const std::string& name, const SavedGameCommit& commit) {
    const std::filesystem::path file = FileFor(name);
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    // The return value of create_directories is also false when the folder is already there, so
    // only the error code tells a failure.
    if (ec) {
        return Error(fmt::format("cannot create the cloud folder {}: {}", Folder().string(), ec.message()));
    }

    SavedGame game = Committed(name, commit);

    // The ordered type keeps the fields in the order set here, with the long data last.
    nlohmann::ordered_json root;
    root["format"] = kFormat;
    root["name"] = game.name;
    root["description"] = game.description;
    root["playedTimeTicks"] = game.playedTime.Ticks();
    root["modified"] = game.modified.ToXmlString();
    // Size and checksum are taken from the raw bytes before Base64, as ParseSavedGame compares
    // them after decoding.
    root["size"] = static_cast<uint64_t>(game.data.size());
    root["sha256"] = Sha256Hex(game.data);
    root["data"] = Base64::Encode(std::string_view(game.data));
    // A description that is not UTF-8 is written with replacement characters rather than refused.
    const std::string text =
        root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (Result<void> written = WriteFileAtomically(file, text); !written) {
        return Error(fmt::format("the saved game \"{}\" was not written: {}", name, written.error()));
    }
    // Carries the description as it was given, even where the file holds replacement characters.
    return game;
}

// --- the scripted cloud ---

Result<SavedGame> ScriptedCloudSaves::OpenGame(const std::string& name, ConflictResolution strategy) {
    // Counted and recorded before the error test, so failing opens show up too.
    ++opens;
    lastStrategy = strategy;
    if (!openError.empty()) {
        return Error(openError);
    }
    // Looking up a new name inserts an empty list, which is why ReadGame tests for an empty list
    // as well as a missing one.
    std::vector<SavedGame>& kept = versions[name];
    if (kept.empty()) {
        SavedGame fresh;
        fresh.name = name;
        return fresh;
    }
    // Copied out first, because the assignment to kept below destroys the versions it came from.
    // The name is set since versions filled in by hand may lack it.
    SavedGame winner = kept[Resolve(kept, strategy)];
    winner.name = name;
    kept = {winner};
    return winner;
}

Result<SavedGame> ScriptedCloudSaves::ReadGame(const std::string& name) {
    if (!readError.empty()) {
        return Error(readError);
    }
    auto it = versions.find(name);
    if (it == versions.end() || it->second.empty()) {
        return Error(fmt::format("there is no saved game \"{}\"", name));
    }
    // No conflict is resolved here: before an open, this is simply the first version listed.
    return it->second.front();
}

Result<SavedGame> ScriptedCloudSaves::CommitGame(const std::string& name, const SavedGameCommit& commit) {
    ++commits;
    if (!commitError.empty()) {
        return Error(commitError);
    }
    SavedGame game = Committed(name, commit);
    // Replaces the whole list, so a commit also ends a conflict.
    versions[name] = {game};
    return game;
}

} // namespace engine
