#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <string>

namespace quillory {

// A language button: its click switches the game's texts to Language (a language of the terms table).
class SetLanguage : public engine::Component {
public:
    std::string Language;

    static void Describe(engine::FieldList<SetLanguage>& f);

    void ApplyLanguage();
};

} // namespace quillory
