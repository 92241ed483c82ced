#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class GlyphAtlas;

// The style a text asks for on top of its font; faces without a bold or italic design get a
// synthesised one.
enum class FontStyle : uint8_t { Normal, Bold, Italic, BoldAndItalic };

// A font as authored: an installed family found by name ("Comfortaa"), the face's style within it
// ("Bold", "Regular"), and families asked in turn for characters the first lacks.
struct FontDesc {
    std::string family;
    std::string style = "Regular";
    std::vector<std::string> fallbacks;

    bool operator==(const FontDesc&) const = default;
};

// Vertical metrics at one pixel size, in pixels: the baseline sits `ascent` below a line's top,
// `descent` is the depth below the baseline (positive) and `lineHeight` the distance between baselines.
struct FontMetrics {
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineHeight = 0.0f;
};

// A rasterised glyph: grey-scale coverage, rows from top to bottom. `left` and `top` place the bitmap
// from the pen position on the baseline (`top` up); `advance` moves the pen.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    float advance = 0.0f;
    // No face of the font has the character: this is the primary face's missing-glyph box.
    bool missing = false;
    std::vector<uint8_t> pixels;
};

// One font: a primary face and its fallback faces, at any pixel size. Fonts found by family through the
// system's font configuration. A family that is not installed is replaced by the closest installed face
// with one warning, so a text always shows something. Main thread only.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The font for the description, loaded once and shared; the same description returns the same font.
    static std::shared_ptr<Font> Get(const FontDesc& desc);
    // Forgets the shared fonts (their users keep theirs).
    static void ClearCache();

    // A fresh font, not shared.
    static std::shared_ptr<Font> Load(const FontDesc& desc);
    // A font from a file, with fallback families; a file that cannot be read is replaced by the system's
    // default face with one warning.
    static std::shared_ptr<Font> LoadFile(const std::filesystem::path& file,
                                          const std::vector<std::string>& fallbacks = {});

    // "Comfortaa Bold (+2 fallbacks)": for log lines.
    std::string Name() const;
    // The files of the faces in the order they are asked, primary first.
    std::vector<std::filesystem::path> Files() const;
    // Families the description named that are not installed (each was logged once).
    const std::vector<std::string>& MissingFamilies() const { return missing; }

    FontMetrics Metrics(int sizePx);
    // Some face of the font has the character.
    bool HasCharacter(char32_t c);
    // The pen advance of the character, without rasterising it. Cached.
    float Advance(char32_t c, int sizePx, FontStyle style);
    // Kerning to add between two characters drawn in this order; 0 unless one face holds both and has
    // kerning.
    float Kerning(char32_t left, char32_t right, int sizePx);
    GlyphBitmap Render(char32_t c, int sizePx, FontStyle style);

    // The glyph atlas the font renders into ahead of use.
    GlyphAtlas& Atlas();
    // Renders the characters of the text at the size and style into the atlas, so that a text that
    // appears later finds them ready.
    void RequestCharacters(std::string_view utf8, int sizePx, FontStyle style = FontStyle::Normal);

    // Sizes outside this range are clamped, so a wild authored size cannot ask for a huge bitmap.
    static constexpr int kMaxSize = 512;
    static int ClampSize(int sizePx);

    struct Face;

private:
    Font();
    struct Resolved {
        int face = -1;
        uint32_t glyph = 0;
        bool missing = true;
    };
    Resolved Resolve(char32_t c);
    Face* SizedFace(int face, int sizePx);
    bool LoadGlyph(char32_t c, const Resolved& r, int sizePx, FontStyle style);

    std::vector<std::shared_ptr<Face>> faces;
    std::vector<std::string> missing;
    std::string name;
    std::unordered_map<char32_t, Resolved> resolved;
    std::unordered_map<uint64_t, float> advances;
    std::unordered_map<int, FontMetrics> metrics;
    // Kerning in ems by character pair; scaling it to a size needs no face resize.
    std::unordered_map<uint64_t, float> kerning;
    std::unique_ptr<GlyphAtlas> atlas;
};

} // namespace engine
