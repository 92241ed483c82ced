#include "engine/ui/UISprites.h"

#include <deque>
#include <map>

namespace engine::ui {

namespace {

struct Table {
    std::deque<Sprite> sprites; // index + 1 is the sprite id; a deque keeps handed-out pointers valid
    std::map<std::string, uint32_t, std::less<>> spriteIds;
    std::deque<std::string> textures;
    std::map<std::string, uint32_t, std::less<>> textureIds;
};

Table& table() {
    static Table t;
    return t;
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

std::string_view UISprites::TextureName(uint32_t textureId) {
    const Table& t = table();
    return textureId >= 1 && textureId <= t.textures.size() ? std::string_view(t.textures[textureId - 1])
                                                            : std::string_view();
}

uint32_t UISprites::Add(Sprite sprite) {
    Table& t = table();
    sprite.textureId = TextureId(sprite.texture.empty() ? sprite.name : sprite.texture);
    auto it = t.spriteIds.find(sprite.name);
    if (it != t.spriteIds.end()) {
        t.sprites[it->second - 1] = std::move(sprite);
        return it->second;
    }
    std::string name = sprite.name;
    t.sprites.push_back(std::move(sprite));
    const auto id = static_cast<uint32_t>(t.sprites.size());
    t.spriteIds.emplace(std::move(name), id);
    return id;
}

uint32_t UISprites::SpriteId(std::string_view name) {
    const Table& t = table();
    auto it = t.spriteIds.find(name);
    return it == t.spriteIds.end() ? 0 : it->second;
}

const Sprite* UISprites::Find(std::string_view name) {
    return Get(SpriteId(name));
}

const Sprite* UISprites::Get(uint32_t spriteId) {
    const Table& t = table();
    return spriteId >= 1 && spriteId <= t.sprites.size() ? &t.sprites[spriteId - 1] : nullptr;
}

void UISprites::Clear() {
    table() = Table{};
}

} // namespace engine::ui
