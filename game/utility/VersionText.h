#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Text;
}

namespace quillory {

// The label that shows the build's version on debug screens; nothing writes it while the game runs.
class VersionText : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _text;

    static void Describe(engine::FieldList<VersionText>& f);
};

} // namespace quillory
