#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector4.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::ui {

// A sprite: a rectangle of a texture, with the borders a sliced image keeps unstretched.
struct Sprite {
    std::string name;
    std::string texture;    // the texture's name, for the renderer
    uint32_t textureId = 0; // what draw lists carry for it
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    Vector2 size{100.0f, 100.0f}; // pixels
    Vector4 border;               // left, bottom, right, top in pixels
    float pixelsPerUnit = 100.0f;
};

// The sprites and textures images name, process-wide. The art loader registers them; an image that
// names an unknown one is reported once by name and shows plain colour. The interface art drawn at
// build time (tools/uiart: "ui/coin", "ui/panel" …) is added from its sprite table the first time a
// name is not found.
class UISprites {
public:
    // Adds every sprite of a table ({"sprites": [{"name", "texture", "size": [w, h], "border": [l, b,
    // r, t], "pixelsPerUnit"}]}); returns how many. A file that cannot be read or an entry that is
    // malformed is reported naming the file and the entry, and skipped.
    static int LoadTable(const std::filesystem::path& file);
    // Adds or replaces a sprite; its textureId is filled in from the texture's name.
    static uint32_t Add(Sprite sprite);
    // Null for an unknown name.
    static const Sprite* Find(std::string_view name);
    static const Sprite* Get(uint32_t spriteId);
    // The id of a texture by name, added when new; 0 is never used.
    static uint32_t TextureId(std::string_view texture);
    static std::string_view TextureName(uint32_t textureId);
    static uint32_t SpriteId(std::string_view name);
    static void Clear();
    // Rises whenever a sprite is added or replaced or the table is cleared, so a name's id can be
    // kept until then.
    static uint64_t Generation();
};

} // namespace engine::ui
