/*
 * Keeps one process-wide registry that maps sprite and texture names to small ids and ids back to
 * their data. Add is the way in for sprites, from callers as well as from LoadTable, and it
 * registers the texture too. Lookups by name go through SpriteId, which loads the interface's
 * sprite table on the first miss. Ids count from 1, so 0 can mean unknown, and they stay the same
 * until Clear. Nothing here takes a lock.
 */
#include "engine/ui/UISprites.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <deque>
#include <map>
#include <nlohmann/json.hpp>

namespace engine::ui {

namespace {

// An id is a position in its deque plus one, so entries are only appended or overwritten in place,
// never erased singly. The maps compare with std::less<>, which lets find take a string_view
// without building a string.
struct Table {
    std::deque<Sprite> sprites; // index + 1 is the sprite id; a deque keeps handed-out pointers valid
    std::map<std::string, uint32_t, std::less<>> spriteIds;
    std::deque<std::string> textures;
    std::map<std::string, uint32_t, std::less<>> textureIds;
    // Set before the load is tried, so a missing or broken table is reported once and not at each
    // unknown name.
    bool artLoaded = false;
};

Table& table() {
    static Table t;
    return t;
}

// Kept outside Table so that Clear, which replaces the whole table, cannot set it back and make an
// old cached id look current.
uint64_t& generation() {
    static uint64_t g = 1;
    return g;
}

} // namespace

uint32_t UISprites::TextureId(std::string_view texture) {
    Table& t = table();
    auto it = t.textureIds.find(texture);
    if (it != t.textureIds.end()) {
        return it->second;
    }
    t.textures.emplace_back(texture);
    const auto id = static_cast<uint32_t>(t.textures.size());
    t.textureIds.emplace(std::string(texture), id);
    return id;
}

// The view points into the stored string, so it holds until Clear. An id out of range, 0 included,
// gives an empty view.
std::string_view UISprites::TextureName(uint32_t textureId) {
    const Table& t = table();
    return textureId >= 1 && textureId <= t.textures.size() ? std::string_view(t.textures[textureId - 1])
                                                            : std::string_view();
}

// A known name keeps its id and address: if "coin" has id 1, adding it again overwrites sprites[0]
// and returns 1, and pointers from Find then see the new contents.
uint32_t UISprites::Add(Sprite sprite) {
    Table& t = table();
    ++generation();
    sprite.textureId = TextureId(sprite.texture.empty() ? sprite.name : sprite.texture);
    auto it = t.spriteIds.find(sprite.name);
    if (it != t.spriteIds.end()) {
        t.sprites[it->second - 1] = std::move(sprite);
        return it->second;
    }
    // Copied first, because the push_back below moves the sprite's strings away.
    std::string name = sprite.name;
    t.sprites.push_back(std::move(sprite));
    const auto id = static_cast<uint32_t>(t.sprites.size());
    t.spriteIds.emplace(std::move(name), id);
    return id;
}

// Returns 0 for a name still unknown after the one load. That load can raise the generation, so
// this lookup may outdate ids cached elsewhere.
uint32_t UISprites::SpriteId(std::string_view name) {
    Table& t = table();
    auto it = t.spriteIds.find(name);
    if (it == t.spriteIds.end() && !t.artLoaded) {
        t.artLoaded = true;
        if (Result<std::filesystem::path> file = Paths::Find("ui", "sprites.json")) {
            LoadTable(file.value());
        } else {
            Log::Error("UI: the sprite table is missing, so its images show plain colour: {}", file.error());
        }
        // The iterator from before the load is still the end, so the name is looked up again.
        it = t.spriteIds.find(name);
    }
    return it == t.spriteIds.end() ? 0 : it->second;
}

int UISprites::LoadTable(const std::filesystem::path& file) {
    Result<nlohmann::json> read = ReadJsonFile(file);
    if (!read) {
        Log::Error("UI: the sprite table cannot be read, so its images show plain colour: {}", read.error());
        return 0;
    }
    const nlohmann::json& doc = read.value();
    if (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_array()) {
        Log::Error("UI: {}: expected an object with a \"sprites\" list", file.string());
        return 0;
    }
    int added = 0;
    const auto& list = doc["sprites"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        // A missing key succeeds and leaves out at its default. On false, out may be half written,
        // but the caller then drops the whole entry.
        auto numbers = [&](const char* key, size_t count, float* out) {
            auto it = e.find(key);
            if (it == e.end()) {
                return true;
            }
            if (!it->is_array() || it->size() != count) {
                return false;
            }
            for (size_t k = 0; k < count; ++k) {
                if (!(*it)[k].is_number() || !((*it)[k].get<double>() >= 0.0)) {
                    return false;
                }
                out[k] = (*it)[k].get<float>();
            }
            return true;
        };
        Sprite s;
        float size[2] = {100.0f, 100.0f}, border[4] = {0, 0, 0, 0}, ppu = 100.0f;
        // The order of the tests matters: on a const json object, operator[] needs the key to
        // exist, so contains comes first, and is_string comes before get, which throws on another
        // type.
        const bool ok = e.is_object() && e.contains("name") && e["name"].is_string() &&
                        !e["name"].get<std::string>().empty() &&
                        (!e.contains("texture") || e["texture"].is_string()) && numbers("size", 2, size) &&
                        numbers("border", 4, border) && numbers("pixelsPerUnit", 1, &ppu) && ppu > 0.0f;
        if (!ok) {
            Log::Error(
                "UI: {}: sprites[{}]: needs a name, and size, border and pixelsPerUnit as non-negative "
                "numbers; skipped",
                file.string(), i);
            continue;
        }
        s.name = e["name"].get<std::string>();
        s.texture = e.value("texture", s.name);
        s.size = {size[0], size[1]};
        s.border = {border[0], border[1], border[2], border[3]};
        s.pixelsPerUnit = ppu;
        Add(std::move(s));
        // Counts entries, not distinct names: two entries with one name add 2, though the second
        // replaces the first.
        ++added;
    }
    return added;
}

const Sprite* UISprites::Find(std::string_view name) {
    return Get(SpriteId(name));
}

// The pointer survives later additions, as the deque does not move its elements, but not Clear.
const Sprite* UISprites::Get(uint32_t spriteId) {
    const Table& t = table();
    return spriteId >= 1 && spriteId <= t.sprites.size() ? &t.sprites[spriteId - 1] : nullptr;
}

// Also resets artLoaded, so the next unknown name reads the sprite table again. Sprite pointers
// and ids handed out earlier must be dropped.
void UISprites::Clear() {
    table() = Table{};
    ++generation();
}

uint64_t UISprites::Generation() {
    return generation();
}

} // namespace engine::ui
