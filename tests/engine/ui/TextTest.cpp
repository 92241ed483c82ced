// Labels laid out through the font layer at the screen's pixel size, with terms and best fit.
#include "engine/ui/Text.h"

#include "engine/text/Localization.h"
#include "engine/text/fonts/GlyphAtlas.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <gtest/gtest.h>

namespace {

using namespace ui_testing;

// Builds labels in code, lays them out and compares two results: what the label reports through
// LastLayout, DisplayedText and its preferred sizes, and the quads that reach the draw lists. Each
// test changes a label or the language, then runs Rebuild or StepFrames before it reads the layout
// or the quads, since both come from the last run. MakeText fixes the font and GlyphQuads counts
// what was drawn. The current language is set through static calls and outlives a test, so the
// test that changes it ends by setting English again.
class TextTest : public UiFixture {
protected:
    // The rectangle goes through MakeAt, so x and y are its bottom-left corner. The font is
    // monospaced, and the width checks rely on that: a space is as wide as a letter.
    Text* MakeText(GameObject* parent, Rect r, std::string_view text) {
        auto* t = MakeAt("Label", parent, r)->AddComponent<Text>();
        t->fontFamily = "DejaVu Sans Mono";
        t->fontFace = "Book";
        t->text = std::string(text);
        return t;
    }
    // Sums over the draw lists of all canvases, so several labels in one test give one total.
    // Spaces add nothing to it, as they get no quad.
    size_t GlyphQuads() {
        size_t n = 0;
        for (const UIDrawList& list : Ui().DrawLists()) {
            for (const UIQuad& q : list.quads) {
                n += q.texture.kind == UITextureRef::Kind::GlyphPage ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(TextTest, BestFitPicksTheFontLayersSizeAtTheCanvasScale) {
    const std::string line = "GO FASTER THAN THE POLICE";
    GameObject* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    // Both screen sizes below keep the 4:3 shape of this reference, so 1600 × 1200 gives a scale
    // of 2 on either axis.
    scaler->referenceResolution = {800, 600};
    Text* label = MakeText(canvas, {10, 10, 160, 40}, line);
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 8;
    label->resizeTextMaxSize = 40;
    Font& font = *label->CurrentFont();

    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Ui().SetScreenSize({800 * scale, 600 * scale});
        Ui().Rebuild();
        // The expected size is searched for in screen pixels. At scale 2 the box is 320 × 80 and
        // the limits are 16 and 80, so the label has to scale its box and its limits before
        // fitting, not fit at scale 1 and enlarge the result.
        TextSettings pixels;
        pixels.resizeTextForBestFit = true;
        pixels.resizeTextMinSize = static_cast<int>(8 * scale);
        pixels.resizeTextMaxSize = static_cast<int>(40 * scale);
        const int expected = TextLayout::BestFitSize(font, line, pixels, {160 * scale, 40 * scale});
        EXPECT_EQ(label->LastLayout().fontSize, expected);
        // The layout's size is in pixels and resizedFontSize in canvas units: 30 pixels at scale 2
        // would read as 15.
        EXPECT_NEAR(label->resizedFontSize(), expected / scale, 0.5f);
        // Strictly between the limits, so the box decided the size and not a clamp at 8 or 40.
        EXPECT_LT(label->resizedFontSize(), 40);
        EXPECT_GT(label->resizedFontSize(), 8);
        // Every glyph lies in the label's rectangle on the screen, sampling the font's atlas.
        const Rect r(10 * scale, 10 * scale, 160 * scale, 40 * scale);
        size_t glyphs = 0;
        for (const UIQuad& q : Ui().DrawLists()[0].quads) {
            ASSERT_EQ(q.texture.kind, UITextureRef::Kind::GlyphPage);
            EXPECT_EQ(q.texture.atlas, &font.Atlas());
            // Corner 0 is the bottom left and corner 2 the top right. One pixel of slack is
            // allowed on each side.
            EXPECT_GE(q.corners[0].x, r.xMin() - 1);
            EXPECT_LE(q.corners[2].x, r.xMax() + 1);
            EXPECT_GE(q.corners[0].y, r.yMin() - 1);
            EXPECT_LE(q.corners[2].y, r.yMax() + 1);
            // Atlas rows run downwards, so the bottom edge samples the larger v.
            EXPECT_GE(q.uvs[0].y, q.uvs[3].y);
            ++glyphs;
        }
        // The line has 25 characters, which leaves 21 glyphs. The count also proves that the loop
        // above had quads to check.
        EXPECT_EQ(glyphs, line.size() - 4); // four spaces
    }
}

TEST_F(TextTest, TermsShowInTheCurrentLanguageAndAMissingTermShowsItsKey) {
    ASSERT_TRUE(Localization::LoadText(R"({"languages": [{"name": "English", "code": "en-US"},
                                                         {"name": "German", "code": "de-DE"}],
                                           "terms": {"PLAY": {"English": "PLAY", "German": "SPIELEN"}}})",
                                       "test terms"));
    Localization::SetCurrentLanguage("English");
    GameObject* canvas = MakeCanvas("Canvas");
    Text* play = MakeText(canvas, {0, 0, 300, 50}, "");
    play->term = "PLAY";
    // The frame rebuilds the draw lists, which GlyphQuads reads. The same step follows each later
    // change.
    StepFrames(1);
    EXPECT_EQ(play->DisplayedText(), "PLAY");
    EXPECT_EQ(GlyphQuads(), 4u);

    Localization::SetCurrentLanguage("German");
    StepFrames(1);
    EXPECT_EQ(play->DisplayedText(), "SPIELEN");
    // The label itself was not touched: the change of language alone has to reach it and replace
    // the four quads with seven.
    EXPECT_EQ(GlyphQuads(), 7u);

    play->term = "NO SUCH TERM";
    StepFrames(1);
    EXPECT_EQ(play->DisplayedText(), "NO SUCH TERM");
    // Twelve characters less two spaces.
    EXPECT_EQ(GlyphQuads(), 10u);
    Localization::SetCurrentLanguage("English");
}

TEST_F(TextTest, PreferredSizeFollowsTheTextAndOverflowKeepsLongLinesWhole) {
    GameObject* canvas = MakeCanvas("Canvas");
    Text* label = MakeText(canvas, {0, 0, 50, 200}, "AAAA AAAA");
    label->fontSize = 20;
    Font& font = *label->CurrentFont();
    const float advance = font.Advance(U'A', 20, FontStyle::Normal);
    // Nine advances: eight letters and the space between the words.
    EXPECT_NEAR(label->preferredWidth(), 9 * advance, 0.5f);
    // Wrapped at 5 advances the two words take two lines.
    EXPECT_GT(label->preferredHeight(5 * advance), 1.5f * label->preferredHeight(100 * advance));

    Ui().Rebuild();
    // The label is 50 wide: too narrow for nine advances, wide enough for one word of four, so the
    // line breaks at the space.
    EXPECT_EQ(label->LastLayout().lines.size(), 2u);
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
    Ui().Rebuild();
    EXPECT_EQ(label->LastLayout().lines.size(), 1u);
}

} // namespace

namespace {

TEST_F(TextTest, ColourTagsTakeEffectOnlyWhereTheTextAllowsThem) {
    GameObject* canvas = MakeCanvas("Canvas");
    Text* label = MakeText(canvas, {10, 10, 400, 40}, "<color=red>AB</color>CD");
    // Half transparent, to show that a colour tag replaces red, green and blue but keeps the
    // label's alpha.
    label->color = Color(1, 1, 1, 0.5f);
    struct Case {
        bool richText;
        std::vector<Color> glyphs;
    };
    const Color white{1, 1, 1, 0.5f};
    const Color red{1, 0, 0, 0.5f};
    // The second case lists no colours because its branch compares every glyph with white instead.
    const Case cases[] = {
        {true, {red, red, white, white}},
        // Off (the default), every character of the tags shows, in the text's colour.
        {false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.richText);
        label->richText = c.richText;
        StepFrames(1);
        std::vector<Color> glyphs;
        for (const auto& list : Ui().DrawLists()) {
            for (const auto& q : list.quads) {
                if (q.texture.kind == UITextureRef::Kind::GlyphPage) {
                    glyphs.push_back(q.color);
                }
            }
        }
        // Every placed glyph is drawn.
        ASSERT_EQ(glyphs.size(), label->LastLayout().glyphs.size());
        if (c.richText) {
            // The colours are compared in drawing order, so the quads must follow the order of the
            // letters.
            EXPECT_EQ(glyphs, c.glyphs);
            EXPECT_EQ(label->LaidOutText(), "ABCD");
        } else {
            for (const Color& g : glyphs) {
                EXPECT_EQ(g, white);
            }
            EXPECT_EQ(label->LaidOutText(), "<color=red>AB</color>CD");
        }
    }
}

} // namespace

namespace {

// A HUD's clock and shares change every second or so: once the label's buffers and the atlas have seen
// the texts, laying a changed text out again allocates nothing, wrapped, best fit or in one line.
TEST_F(TextTest, AChangedTextLaysOutWithoutAllocatingOnceWarm) {
    GameObject* canvas = MakeCanvas("Canvas");
    Text* clock = MakeText(canvas, {10, 10, 200, 40}, "02:00");
    clock->alignment = TextAnchor::MiddleCenter;
    Text* share = MakeText(canvas, {10, 60, 120, 40}, "50%");
    share->resizeTextForBestFit = true;
    share->resizeTextMinSize = 8;
    share->resizeTextMaxSize = 30;
    Text* wrapped = MakeText(canvas, {10, 110, 60, 200}, "");
    // The texts are built before counting starts, so creating them does not show up as an
    // allocation of the layout.
    const std::vector<std::string> clocks = {"01:59", "01:58", "01:07", "00:00"};
    const std::vector<std::string> shares = {"49%", "100%", "7%", "0%"};
    const std::vector<std::string> lines = {"TEAM 1 WINS", "A B C D E F", "TEAM 2", "GO\nGO\nGO"};
    auto frame = [&](size_t i) {
        clock->text = clocks[i % clocks.size()];
        share->text = shares[i % shares.size()];
        wrapped->text = lines[i % lines.size()];
        StepFrames(1);
    };
    // Eight frames show each of the four texts twice, so buffers and atlas have met them all
    // before the count begins.
    for (size_t i = 0; i < 8; ++i) {
        frame(i);
    }
    const size_t glyphsBefore = GlyphQuads();
    const uint64_t before = testing_support::HeapAllocations();
    for (size_t i = 0; i < 40; ++i) {
        frame(i);
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    // The frames did lay the texts out again: the last one shows its own glyphs, not the warm-up's.
    EXPECT_EQ(clock->LastLayout().glyphs.size(), 5u);
    EXPECT_EQ(share->LastLayout().glyphs.size(), 2u);
    EXPECT_EQ(wrapped->LastLayout().lines.size(), 3u);
    // The last frame has i = 39 and the last warm-up frame i = 7. Both leave 3 when divided by 4,
    // so the same three texts are on screen and the totals must match.
    EXPECT_EQ(GlyphQuads(), glyphsBefore);
}

} // namespace
