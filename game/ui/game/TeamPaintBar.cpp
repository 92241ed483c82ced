/*
 * Turns one percentage into the whole look of a two-sided bar: two number texts, a fill amount and
 * the horizontal places of divider, icon and texts. SetPaint does all the drawing and remembers
 * the share and bar width it used. Refresh compares that width with the current one and repeats
 * the drawing when layout has changed it.
 */
#include "game/ui/game/TeamPaintBar.h"

#include "game/ui/game/HudNumberTexts.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

void SetText(const engine::Ref<engine::ui::Text>& ref, const std::string& value) {
    if (engine::ui::Text* text = ref.Get()) {
        text->term.clear();
        text->text = value;
    }
}

void SetAnchoredX(const engine::Ref<engine::ui::RectTransform>& ref, float x) {
    if (engine::ui::RectTransform* rt = ref.Get()) {
        rt->anchoredPosition.x = x;
    }
}

} // namespace

void TeamPaintBar::Describe(engine::FieldList<TeamPaintBar>& f) {
    f.Field("paintText1", &TeamPaintBar::paintText1)
        .Field("paintText2", &TeamPaintBar::paintText2)
        .Field("paintLine", &TeamPaintBar::paintLine)
        .Field("paintRectTransform", &TeamPaintBar::paintRectTransform)
        .Field("paintIconRectTransform", &TeamPaintBar::paintIconRectTransform)
        .Field("paintText1RectTransform", &TeamPaintBar::paintText1RectTransform)
        .Field("paintText2RectTransform", &TeamPaintBar::paintText2RectTransform)
        .Field("paintProgressBar", &TeamPaintBar::paintProgressBar);
}

void TeamPaintBar::SetPaint(float percent, const HudNumberTexts& texts) {
    // A share that is not a number (a broken report) draws as an even split, not as garbage.
    if (!std::isfinite(percent)) {
        // Has to come before the clamp, which lets NaN through, and before the cast to int, which
        // is undefined for NaN.
        percent = 50.0f;
    }
    percent = std::clamp(percent, 0.0f, 100.0f);
    // The second text is 100 minus the truncated first, so the two add up to 100: 62.7 gives 62
    // and 38, while the fill stays at 0.627.
    const int i = static_cast<int>(percent);
    SetText(paintText1, texts.Percent(i));
    SetText(paintText2, texts.Percent(100 - i));
    const float fill = percent / 100.0f;
    if (engine::ui::Image* bar = paintProgressBar.Get()) {
        bar->fillAmount = fill;
    }
    // The texts and the divider keep clear of the bar's rounded ends.
    const float c = std::clamp(fill, 0.1f, 0.9f);
    const engine::ui::RectTransform* bar = paintRectTransform.Get();
    const float w = bar ? bar->rect().width : 0.0f;
    drawnPercent = percent;
    drawnWidth = w;
    SetAnchoredX(paintLine, c * w);
    SetAnchoredX(paintIconRectTransform, c * w);
    SetAnchoredX(paintText1RectTransform, c * w * 0.5f);
    SetAnchoredX(paintText2RectTransform, c * w + (1.0f - c) * w * 0.5f);
}

void TeamPaintBar::Refresh(const HudNumberTexts& texts) {
    const engine::ui::RectTransform* bar = paintRectTransform.Get();
    // The width starts at -1, so the first Refresh with a laid-out bar draws even if SetPaint has
    // not run, using the even split.
    if (bar && bar->rect().width != drawnWidth) {
        SetPaint(drawnPercent, texts);
    }
}

} // namespace quillory
