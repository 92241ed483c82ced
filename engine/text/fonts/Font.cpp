/*
 * Loads fonts through FreeType and answers for single characters: which face has the glyph, how
 * wide it is, how it kerns and what its pixels are. A font is an ordered list of faces, the
 * primary first and its fallbacks after; Resolve picks the first face that has a character, and
 * the measuring and drawing methods build on its choice. Faces are shared between fonts, and each
 * holds one current pixel size and one loaded glyph. So SizedFace and LoadGlyph must run before a
 * glyph is read, and the result must be used before the next load on that face. Lookups and
 * measurements are cached per font; Render's bitmaps are not.
 */
#include "engine/text/fonts/Font.h"

#include "engine/core/Log.h"
#include "engine/text/fonts/FontMatch.h"
#include "engine/text/fonts/GlyphAtlas.h"
#include "engine/text/fonts/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <map>
#include <utility>

namespace engine {

// Owns the FreeType face and releases it with the last font that holds it.
struct Font::Face {
    FT_Face face = nullptr;
    std::filesystem::path file;
    std::string family;
    std::string style;
    // The pixel size last set on the face, -1 before the first; whichever font set it, SizedFace
    // compares against it.
    int size = -1;
    bool kerning = false;
    bool bold = false;
    bool italic = false;

    ~Face() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
};

namespace {

// Starts FreeType once. A failed start is remembered as null and not tried again, and OpenFace
// then fails for each face not already open.
FT_Library Library() {
    // One library for the process; faces outlive any single font through the face cache.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            Log::Error("Font: FreeType could not start; texts will show nothing");
            return static_cast<FT_Library>(nullptr);
        }
        return lib;
    }();
    return library;
}

// Faces are shared between fonts: the CJK fallbacks are large and every language's font asks for them.
std::map<std::pair<std::string, int>, std::weak_ptr<Font::Face>>& FaceCache() {
    // Weak pointers, so the cache does not keep a face alive; once the last font lets go, the next
    // request opens the file again.
    static std::map<std::pair<std::string, int>, std::weak_ptr<Font::Face>> cache;
    return cache;
}

// Returns null and sets the error text on failure. Failures are not cached: the lookup leaves an
// empty entry, and the next call tries the file again.
std::shared_ptr<Font::Face> OpenFace(const std::filesystem::path& file, int index, std::string* error) {
    auto key = std::make_pair(file.string(), index);
    if (auto cached = FaceCache()[key].lock()) {
        return cached;
    }
    FT_Library lib = Library();
    if (lib == nullptr) {
        *error = "FreeType is not available";
        return nullptr;
    }
    auto face = std::make_shared<Font::Face>();
    const FT_Error status = FT_New_Face(lib, key.first.c_str(), index, &face->face);
    if (status != 0 || face->face == nullptr) {
        // Keeps the destructor from releasing a face that was never opened.
        face->face = nullptr;
        const char* text = FT_Error_String(status);
        *error = text != nullptr ? text : "not a font file";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face->face)) {
        *error = "not a scalable font";
        return nullptr;
    }
    face->file = file;
    face->family = face->face->family_name != nullptr ? face->face->family_name : "";
    face->style = face->face->style_name != nullptr ? face->face->style_name : "";
    face->kerning = FT_HAS_KERNING(face->face);
    face->bold = (face->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    face->italic = (face->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FaceCache()[key] = face;
    return face;
}

std::map<std::string, std::shared_ptr<Font>>& SharedFonts() {
    static std::map<std::string, std::shared_ptr<Font>> fonts;
    return fonts;
}

// Style and fallback order are part of the key, so the same families in another order make a
// separate font.
std::string DescKey(const FontDesc& desc) {
    std::string key = desc.family + '\n' + desc.style;
    for (const auto& f : desc.fallbacks) {
        key += '\n' + f;
    }
    return key;
}

// Packs the character into bits 0 to 20, enough for U+10FFFF, the size from bit 21 and the style
// from bit 32. The size must therefore stay below 2048 or it would run into the style. 'A' at 16
// pixels gives 0x2000041 before the style is added.
uint64_t GlyphKey(char32_t c, int size, FontStyle style) {
    return static_cast<uint64_t>(c) | (static_cast<uint64_t>(size) << 21) |
           (static_cast<uint64_t>(style) << 32);
}

bool WantsBold(FontStyle s) {
    return s == FontStyle::Bold || s == FontStyle::BoldAndItalic;
}
bool WantsItalic(FontStyle s) {
    return s == FontStyle::Italic || s == FontStyle::BoldAndItalic;
}

} // namespace

Font::Font() = default;
Font::~Font() = default;

int Font::ClampSize(int sizePx) {
    return std::clamp(sizePx, 1, kMaxSize);
}

// Fonts that found no face are kept too, so a font installed later is picked up only after
// ClearCache.
std::shared_ptr<Font> Font::Get(const FontDesc& desc) {
    auto& fonts = SharedFonts();
    const std::string key = DescKey(desc);
    auto it = fonts.find(key);
    if (it != fonts.end()) {
        return it->second;
    }
    auto font = Load(desc);
    fonts.emplace(key, font);
    return font;
}

// Drops only the shared references: fonts still held elsewhere live on, while the next Get loads a
// new one.
void Font::ClearCache() {
    SharedFonts().clear();
}

// Returns a font even when nothing could be opened; its face list is then empty. The order of
// opening is the order Resolve searches, and if the primary fails, the first fallback that opens
// becomes face 0 and supplies the metrics.
std::shared_ptr<Font> Font::Load(const FontDesc& desc) {
    std::shared_ptr<Font> font(new Font());
    std::string error;
    if (auto m = MatchFontFamily(desc.family, desc.style)) {
        if (!m->exactFamily) {
            Log::Warning("Font: family \"{}\" is not installed; using \"{}\" ({}) instead", desc.family,
                         m->family, m->file.string());
            font->missing.push_back(desc.family);
        }
        if (auto face = OpenFace(m->file, m->index, &error)) {
            font->faces.push_back(std::move(face));
        } else {
            Log::Error("Font: cannot load {} for \"{}\" ({}); its texts will show nothing", m->file.string(),
                       desc.family, error);
        }
    } else {
        Log::Error("Font: no installed font can stand in for \"{}\"; its texts will show nothing",
                   desc.family);
    }
    for (const auto& family : desc.fallbacks) {
        // The primary's style, so a bold font gets the bold design of its fallbacks where there is one.
        auto m = MatchFontFamily(family, desc.style);
        if (!m || !m->exactFamily) {
            Log::Warning("Font: fallback family \"{}\" of \"{}\" is not installed; skipped", family,
                         desc.family);
            font->missing.push_back(family);
            continue;
        }
        if (auto face = OpenFace(m->file, m->index, &error)) {
            font->faces.push_back(std::move(face));
        } else {
            Log::Warning("Font: cannot load {} for fallback \"{}\" ({}); skipped", m->file.string(), family,
                         error);
        }
    }
    font->name = desc.family + (desc.style.empty() ? "" : " " + desc.style);
    if (!desc.fallbacks.empty()) {
        // Counts the fallbacks asked for, including any that were skipped.
        font->name += " (+" + std::to_string(desc.fallbacks.size()) + " fallbacks)";
    }
    return font;
}

std::shared_ptr<Font> Font::LoadFile(const std::filesystem::path& file,
                                     const std::vector<std::string>& fallbacks) {
    std::string error;
    if (OpenFace(file, 0, &error) == nullptr) {
        // The configuration's default family is whatever the machine reads best with.
        auto m = MatchFontFamily("sans-serif", "");
        const std::string instead = m ? m->family : std::string("sans-serif");
        Log::Warning("Font: cannot load {} ({}); using \"{}\" instead", file.string(), error, instead);
        FontDesc desc{instead, "", fallbacks};
        auto font = Load(desc);
        // Goes in front of the families that Load itself found missing.
        font->missing.insert(font->missing.begin(), file.string());
        return font;
    }
    std::shared_ptr<Font> font(new Font());
    font->faces.push_back(OpenFace(file, 0, &error));
    for (const auto& family : fallbacks) {
        // A file comes with no requested style, so its fallbacks are matched without one.
        auto m = MatchFontFamily(family, "");
        std::shared_ptr<Face> face;
        if (m && m->exactFamily) {
            face = OpenFace(m->file, m->index, &error);
        }
        if (face == nullptr) {
            Log::Warning("Font: fallback family \"{}\" of {} is not installed; skipped", family,
                         file.string());
            font->missing.push_back(family);
            continue;
        }
        font->faces.push_back(std::move(face));
    }
    font->name = file.filename().string();
    return font;
}

std::string Font::Name() const {
    return name;
}

std::vector<std::filesystem::path> Font::Files() const {
    std::vector<std::filesystem::path> files;
    for (const auto& f : faces) {
        files.push_back(f->file);
    }
    return files;
}

// Needs a valid face index. Another font or another size may have used the face since, so each
// glyph load passes through here; the stored size saves setting the same one twice.
Font::Face* Font::SizedFace(int face, int sizePx) {
    Face* f = faces[static_cast<size_t>(face)].get();
    if (f->size != sizePx) {
        if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(sizePx)) != 0) {
            return nullptr;
        }
        f->size = sizePx;
    }
    return f;
}

FontMetrics Font::Metrics(int sizePx) {
    sizePx = ClampSize(sizePx);
    auto it = metrics.find(sizePx);
    if (it != metrics.end()) {
        return it->second;
    }
    const auto s = static_cast<float>(sizePx);
    // An estimate from the size alone, kept when there is no face or the size cannot be set.
    FontMetrics out{s * 0.8f, s * 0.2f, s};
    if (Face* f = faces.empty() ? nullptr : SizedFace(0, sizePx)) {
        const FT_Size_Metrics& m = f->face->size->metrics;
        // FreeType gives these in 1/64 pixel, with the descender negative below the baseline.
        // Ascender 960, descender -250 and height 1152 give 15, 4 and 18; the line height is then
        // raised to 19 so that ascent and descent fit.
        out.ascent = std::ceil(static_cast<float>(m.ascender) / 64.0f);
        out.descent = std::ceil(static_cast<float>(-m.descender) / 64.0f);
        out.lineHeight = std::max(std::ceil(static_cast<float>(m.height) / 64.0f), out.ascent + out.descent);
    }
    metrics.emplace(sizePx, out);
    return out;
}

// Maps a character to a face and glyph index, independent of size and style. Failed searches are
// cached as well, so the faces are searched once per character.
Font::Resolved Font::Resolve(char32_t c) {
    auto it = resolved.find(c);
    if (it != resolved.end()) {
        return it->second;
    }
    Resolved r;
    for (size_t i = 0; i < faces.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(faces[i]->face, c);
        if (glyph != 0) {
            r = {static_cast<int>(i), glyph, false};
            break;
        }
    }
    // Borrows the replacement character's glyph but stays marked as missing, so HasCharacter still
    // says no. The test on the character ends the recursion when no face has the replacement
    // either.
    if (r.missing && c != kReplacementCharacter) {
        r = Resolve(kReplacementCharacter);
        r.missing = true;
    }
    if (r.face < 0 && !faces.empty()) {
        // The primary face's own missing-glyph box.
        r = {0, 0, true};
    }
    resolved.emplace(c, r);
    return r;
}

bool Font::HasCharacter(char32_t c) {
    return !Resolve(c).missing;
}

// Leaves the glyph in the face's own slot, where Advance and Render read it. False means the slot
// must not be used.
bool Font::LoadGlyph(char32_t c, const Resolved& r, int sizePx, FontStyle style) {
    if (r.face < 0) {
        return false;
    }
    Face* f = SizedFace(r.face, sizePx);
    if (f == nullptr) {
        return false;
    }
    // Light hinting keeps Latin and Cyrillic stems on the pixel grid; CJK glyphs render unhinted, because
    // hinting their dense strokes triples the cost of a glyph and gains little at interface sizes.
    const FT_Int32 hinting = IsCjkCharacter(c) ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Glyph(f->face, r.glyph, FT_LOAD_NO_BITMAP | hinting) != 0) {
        return false;
    }
    if (f->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        // Without an outline the glyph is used as loaded, with no slant or weight added.
        return true;
    }
    // Slant and weight are made up only where the face's design lacks them; an italic face would
    // otherwise be slanted twice.
    if (WantsItalic(style) && !f->italic) {
        FT_GlyphSlot_Oblique(f->face->glyph);
    }
    if (WantsBold(style) && !f->bold) {
        FT_GlyphSlot_Embolden(f->face->glyph);
    }
    return true;
}

float Font::Advance(char32_t c, int sizePx, FontStyle style) {
    sizePx = ClampSize(sizePx);
    const uint64_t key = GlyphKey(c, sizePx, style);
    auto it = advances.find(key);
    if (it != advances.end()) {
        return it->second;
    }
    float advance = 0.0f;
    const Resolved r = Resolve(c);
    if (LoadGlyph(c, r, sizePx, style)) {
        // From 1/64 pixel to pixels: 704 becomes 11. Read after the style was applied, since added
        // weight can widen a glyph. If the load fails, the cached width is 0.
        advance = static_cast<float>(faces[static_cast<size_t>(r.face)]->face->glyph->advance.x) / 64.0f;
    }
    advances.emplace(key, advance);
    return advance;
}

// Caches the distance in ems, so one entry per ordered pair serves all sizes. With 2048 units per
// em, -128 units is -0.0625 em, or -2 pixels at size 32. Characters from different faces get no
// kerning.
float Font::Kerning(char32_t left, char32_t right, int sizePx) {
    const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto it = kerning.find(key);
    if (it == kerning.end()) {
        float ems = 0.0f;
        const Resolved a = Resolve(left);
        const Resolved b = Resolve(right);
        if (a.face >= 0 && a.face == b.face && faces[static_cast<size_t>(a.face)]->kerning) {
            FT_Vector delta{0, 0};
            // Unscaled values are in font units and do not depend on the face's current size, so
            // SizedFace is not needed.
            if (FT_Get_Kerning(faces[static_cast<size_t>(a.face)]->face, a.glyph, b.glyph,
                               FT_KERNING_UNSCALED, &delta) == 0) {
                ems = static_cast<float>(delta.x) /
                      static_cast<float>(faces[static_cast<size_t>(a.face)]->face->units_per_EM);
            }
        }
        it = kerning.emplace(key, ems).first;
    }
    return it->second * static_cast<float>(ClampSize(sizePx));
}

// A glyph that cannot be loaded gives an empty bitmap with only the missing mark set; one that
// loads but cannot be drawn keeps its advance too.
GlyphBitmap Font::Render(char32_t c, int sizePx, FontStyle style) {
    sizePx = ClampSize(sizePx);
    GlyphBitmap out;
    const Resolved r = Resolve(c);
    out.missing = r.missing;
    if (!LoadGlyph(c, r, sizePx, style)) {
        return out;
    }
    FT_GlyphSlot slot = faces[static_cast<size_t>(r.face)]->face->glyph;
    out.advance = static_cast<float>(slot->advance.x) / 64.0f;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return out;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Zero-filled, so a pixel mode the loop does not handle comes out blank.
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    // Rows may be padded, so the source steps by pitch while the copy is packed at exactly width
    // bytes per row.
    const int pitch = std::abs(bitmap.pitch);
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch stores the rows bottom-up.
        const int row = bitmap.pitch >= 0 ? y : out.height - 1 - y;
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * pitch;
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
        for (int x = 0; x < out.width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit per pixel, highest bit first: x = 10 reads byte 1 with mask 0x20.
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                dst[x] = src[x];
            }
        }
    }
    return out;
}

// Built on first use, so a font that is only measured never makes one.
GlyphAtlas& Font::Atlas() {
    if (atlas == nullptr) {
        atlas = std::make_unique<GlyphAtlas>(*this);
    }
    return *atlas;
}

void Font::RequestCharacters(std::string_view utf8, int sizePx, FontStyle style) {
    Atlas().RequestCharacters(utf8, sizePx, style);
}

} // namespace engine
