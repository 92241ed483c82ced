// The text widgets as a screen shows them: typing letter by letter, best fit, per-language sizes,
// toasts, and glyphs rendered ahead of use.
#include "game/ui/UiTextWidgets.h"

#include "engine/core/GameObject.h"
#include "engine/text/Localization.h"
#include "engine/text/fonts/Font.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/text/fonts/GlyphAtlas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/FontCacheManager.h"
#include "tests/support/EngineFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillory {
namespace {

using engine::GameObject;
using engine::ui::Text;

// Frames pass only when a test calls StepFrames, so every wait below can be counted in frames
// instead of measured on a clock.
class UiTextWidgetsTest : public testing_support::EngineFixture {
protected:
    // The rectangle is added and sized before the Text, so a widget that measures the label finds
    // its final size from the first frame on. The caller borrows the pointer; the component stays
    // with its GameObject.
    Text* MakeText(const std::string& content, engine::Vector2 size = {200, 40}) {
        GameObject* go = GameObject::Create("Label");
        go->AddComponent<engine::ui::RectTransform>()->sizeDelta = size;
        Text* text = go->AddComponent<Text>();
        text->text = content;
        return text;
    }
};

TEST_F(UiTextWidgetsTest, TheTypeWriterWritesALetterEveryPauseAndAllAtOnceWhenAsked) {
    Text* text = MakeText("AB C");
    auto* writer = text->gameObject->AddComponent<TypeWriter>();
    // The label must be handed over before the first frame, because that frame already replaces
    // the full string with its first letter.
    writer->text = text;
    StepFrames(1);
    EXPECT_EQ(text->text, "A");
    // A wait of 0.2 s ends in the first frame past it, the 13th at 60 frames per second.
    StepFrames(12);
    EXPECT_EQ(text->text, "A");
    StepFrames(1);
    EXPECT_EQ(text->text, "AB");
    // A space costs a full pause like any letter: 13 frames give "AB " and 13 more give the C.
    StepFrames(13);
    EXPECT_EQ(text->text, "AB ");
    StepFrames(13);
    EXPECT_EQ(text->text, "AB C");

    // Each of these three characters takes three bytes in UTF-8, so a writer that advanced by
    // bytes would show a broken character here instead of the first whole one.
    Text* other = MakeText("名前は");
    auto* second = other->gameObject->AddComponent<TypeWriter>();
    second->text = other;
    StepFrames(1);
    EXPECT_EQ(other->text, "名");
    // The result is read one pause later. In those 13 frames ordinary typing would have reached
    // only the second character, so the full string shows that the request took effect.
    second->SetInstaText();
    StepFrames(13);
    EXPECT_EQ(other->text, "名前は");
}

TEST_F(UiTextWidgetsTest, BestFitTakesTheLargestSizeThatFitsWithinItsLimits) {
    Text* text = MakeText("Ready", {400, 60});
    text->resizeTextMinSize = 10;
    text->resizeTextMaxSize = 80;
    text->fontSize = 12;
    auto* fit = text->gameObject->AddComponent<UiTextBestFit>();
    StepFrames(1);
    const int grown = text->fontSize;
    EXPECT_GT(grown, 12);
    EXPECT_LE(text->preferredHeight(400), 60.0f);
    // One size up must overflow the 60 units of height. That shows the chosen size is the largest
    // that fits and not just one that does. The size is then put back to what the widget chose.
    text->fontSize = grown + 1;
    EXPECT_GT(text->preferredHeight(400), 60.0f);
    text->fontSize = grown;

    // A taller rectangle lets it grow; a text too long even at the minimum stays at the minimum.
    text->text = "A very long sentence that cannot fit into a short box no matter what size it takes";
    text->GetComponent<engine::ui::RectTransform>()->sizeDelta = {60, 8};
    StepFrames(1);
    EXPECT_EQ(text->fontSize, 10);
    // The count is taken after the refit for the new text and rectangle. The idle frames must not
    // raise it, so fitting is not repeated while its inputs stay the same.
    const int resizes = fit->resizeCount;
    StepFrames(3); // nothing changed since
    EXPECT_EQ(fit->resizeCount, resizes);
}

TEST_F(UiTextWidgetsTest, ALanguageMissingFromTheSizeListKeepsTheAuthoredSize) {
    Text* text = MakeText("Hi");
    text->fontSize = 30;
    auto* sizer = text->gameObject->AddComponent<UiLanguageFontSizer>();
    // The two lists are matched by index: German takes 24 and Japanese 36.
    sizer->languages = {"German", "Japanese"};
    sizer->fontSizes = {24, 36};
    EXPECT_EQ(sizer->GetFontSize("Japanese"), 36);
    // Zero means that the language has no entry. ApplyFontSize must not pass it on to the label as
    // a size.
    EXPECT_EQ(sizer->GetFontSize("Korean"), 0);

    ASSERT_TRUE(
        engine::Localization::LoadFile(std::filesystem::path(QUILLORY_ASSETS_DIR) / "text" / "terms.json"));
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("Japanese"));
    sizer->ApplyFontSize();
    EXPECT_EQ(text->fontSize, 36);
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("Korean"));
    // The label holds 36 at this point, so the 30 can only come from a size remembered before the
    // Japanese one was applied.
    sizer->ApplyFontSize();
    EXPECT_EQ(text->fontSize, 30);
    // The language is set through static calls and not on an object of this test, so it is put
    // back for whatever runs next.
    ASSERT_TRUE(engine::Localization::SetCurrentLanguage("English"));
}

TEST_F(UiTextWidgetsTest, AToastHoldsForItsDelayThenFadesInHalfASecond) {
    Text* text = MakeText("");
    auto* group = text->gameObject->AddComponent<engine::ui::CanvasGroup>();
    group->alpha = 0.0f;
    auto* toast = text->gameObject->AddComponent<UiQuickPopUp>();
    toast->text = text;
    toast->canvasGroup = group;
    StepFrames(1);
    toast->Show("NO INTERNET", 1.5f);
    EXPECT_EQ(text->text, "NO INTERNET");
    // 89 frames are 1.48 s, just short of the 1.5 s hold, so the fade must not have started.
    StepFrames(89);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    // That makes 121 frames, or 2.02 s, just past the hold of 1.5 s plus the fade of 0.5 s.
    StepFrames(32);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    toast->Show("CANNOT CONNECT", 5.0f);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    // Hide ends a 5 s toast within the call: no frame is stepped before alpha is read as 0.
    toast->Hide();
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
}

TEST_F(UiTextWidgetsTest, TheFontCacheRendersEveryRegisteredTextIntoTheAtlasEachTime) {
    GameObject* go = GameObject::Create("FontCache");
    auto* cache = go->AddComponent<FontCacheManager>();
    cache->CacheAllFonts();
    EXPECT_EQ(cache->lastRequests, 0);

    const engine::FontSettings& settings = engine::FontSettings::Shared();
    std::shared_ptr<engine::Font> font =
        engine::Font::Get(settings.ForCurrentLanguage(settings.DefaultFont(), 1000).font);
    ASSERT_NE(font, nullptr);
    // Glyphs are looked up by character and size. Finding none now shows that the later hit at
    // size 37 comes from CacheAllFonts.
    EXPECT_EQ(font->Atlas().Find(U'Q', 37), nullptr);
    cache->AddText(37, "Quick");
    Text* text = MakeText("Zebra");
    text->fontSize = 41;
    // This form takes the string and size from the label, and its glyphs are looked for in the
    // label's own font. The form above is given a size and a string, and its glyphs are looked for
    // in the default font.
    cache->AddText(text);
    cache->CacheAllFonts();
    EXPECT_EQ(cache->lastRequests, 2);
    EXPECT_NE(font->Atlas().Find(U'Q', 37), nullptr);
    EXPECT_NE(text->CurrentFont()->Atlas().Find(U'Z', 41), nullptr);
    // Registrations survive a pass, and the count is per call: the second pass asks for both texts
    // again and reports 2, not 4.
    cache->CacheAllFonts();
    EXPECT_EQ(cache->lastRequests, 2);
}

} // namespace
} // namespace quillory
