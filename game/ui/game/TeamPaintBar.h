#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quillory {

class HudNumberTexts;

// The team paint bar of a team HUD: the colour team's share fills it from the left, the grey
// team's is the rest; the divider line and icon sit at the border and each share's text in the
// middle of its part. Shared by the local and the online team HUD.
class TeamPaintBar {
public:
    engine::Ref<engine::ui::Text> paintText1;
    engine::Ref<engine::ui::Text> paintText2;
    engine::Ref<engine::ui::RectTransform> paintLine;
    engine::Ref<engine::ui::RectTransform> paintRectTransform;
    engine::Ref<engine::ui::RectTransform> paintIconRectTransform;
    engine::Ref<engine::ui::RectTransform> paintText1RectTransform;
    engine::Ref<engine::ui::RectTransform> paintText2RectTransform;
    engine::Ref<engine::ui::Image> paintProgressBar;

    static void Describe(engine::FieldList<TeamPaintBar>& f);

    // percent: the colour team's share, 0..100 (outside it is clamped).
    void SetPaint(float percent, const HudNumberTexts& texts);
    // Draws the last share again once the bar's laid-out width differs from the one it was drawn
    // at (the first layout comes after the HUD's start).
    void Refresh(const HudNumberTexts& texts);

private:
    float drawnPercent = 50.0f;
    float drawnWidth = -1.0f;
};

} // namespace quillory
