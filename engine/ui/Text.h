#pragma once

#include "engine/text/RichText.h"
#include "engine/text/fonts/TextLayout.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace engine::ui {

// A label, laid out by the font layer in the element's rectangle. Authored fields, beside the graphic's:
//   text                 ""   shown as it stands when no term is set
//   term                 ""   a localisation term, shown in the current language (its key when missing)
//   fontFamily           ""   an installed family; empty for the interface's default font
//   fontFace             ""   the face within it ("Bold"); empty for the default font's face
//   fontSize             14   canvas units
//   fontStyle            "Normal" | "Bold" | "Italic" | "BoldAndItalic"
//   lineSpacing          1
//   alignment            "UpperLeft" … "LowerRight"
//   horizontalOverflow   "Wrap" | "Overflow"
//   verticalOverflow     "Truncate" | "Overflow"
//   resizeTextForBestFit false, with resizeTextMinSize 10 and resizeTextMaxSize 40
//   richText             false  colour tags ("<color=red>…</color>", RichText) take effect; off, a
//                               text shows every character as it stands. Turn it on only for authored
//                               texts and the game's own formats, never where outside text (a
//                               nickname, a board line) is shown.
// The language's font settings replace the font and scale the size. Glyphs are rendered at the
// screen's pixel size, so text stays sharp at any canvas scale.
class Text : public Graphic {
public:
    std::string text;
    std::string term;
    std::string fontFamily;
    std::string fontFace;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool richText = false;

    // What is shown: the term's translation, or the text.
    const std::string& DisplayedText();
    // What is laid out: the displayed text, without its colour tags when richText is on.
    const std::string& LaidOutText();
    // The size best fit chose in the latest layout, in canvas units (fontSize without best fit).
    int resizedFontSize() const { return lastFontSize; }
    // The latest layout, in screen pixels from the rectangle's top-left corner.
    const TextLayoutResult& LastLayout() const { return layout; }
    // The font it shows now.
    Font* CurrentFont();

    float preferredWidth();
    float preferredHeight(float width);

    void Populate(const GraphicBuild& build) override;
    Vector2 PreferredSize(float width) override;

    static void Describe(FieldList<Text>& f);

private:
    TextSettings SettingsAt(float pixelsPerUnit, int size) const;
    void ResolveFont();

    std::shared_ptr<Font> font;
    std::string resolvedFamily;
    std::string resolvedFace;
    int fontChoiceSize = 0;
    uint64_t fontGeneration = 0;
    bool fontResolved = false;

    std::string shown;
    // The displayed text's tags, parsed once per change.
    RichText rich;
    std::string richSource;
    bool richParsed = false;
    std::string shownTerm;
    uint64_t shownGeneration = 0;
    bool shownResolved = false;

    // The latest layout and what it was built from.
    TextLayoutResult layout;
    std::string layoutText;
    TextSettings layoutSettings;
    Vector2 layoutSize;
    const Font* layoutFont = nullptr;
    int lastFontSize = 0;
    bool hasLayout = false;
};

} // namespace engine::ui
