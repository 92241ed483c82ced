#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <vector>

namespace quillory {

// Shows, hides and colours parts of a control by its toggle's state; OnValueChanged is bound to the
// toggle's value-changed call in scene data.
class UiToggle : public engine::Component {
public:
    struct ToggleTextColor {
        engine::Ref<engine::ui::Text> text;
        engine::Color color = engine::Color::white;
        static void Describe(engine::FieldList<ToggleTextColor>& f);
    };
    struct ToggleImageColor {
        engine::Ref<engine::ui::Image> image;
        engine::Color color = engine::Color::white;
        static void Describe(engine::FieldList<ToggleImageColor>& f);
    };

    engine::Ref<engine::ui::Toggle> toggle;
    std::vector<engine::Ref<engine::GameObject>> visibleAtToggleOn;
    std::vector<engine::Ref<engine::GameObject>> visibleAtToggleOff;
    std::vector<ToggleTextColor> textColorAtToggleOn;
    std::vector<ToggleTextColor> textColorAtToggleOff;
    std::vector<ToggleImageColor> imageColorAtToggleOn;
    std::vector<ToggleImageColor> imageColorAtToggleOff;

    void Start() override;
    void OnValueChanged();

    static void Describe(engine::FieldList<UiToggle>& f);
};

} // namespace quillory
