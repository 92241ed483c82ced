#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <string>

namespace quillory {

// Loads levelToLoad (a scene name) on top of the open scenes when it starts.
class LoadLevelAdditive : public engine::Component {
public:
    std::string levelToLoad;

    static void Describe(engine::FieldList<LoadLevelAdditive>& f);
    void Start() override;
};

} // namespace quillory
