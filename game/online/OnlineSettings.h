#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace quillory {

// Online settings carried by a scene; here the multiplayer version the battery popup compares.
class OnlineSettings : public engine::Component {
public:
    int mpVersionAndroid = 0;

    static void Describe(engine::FieldList<OnlineSettings>& f) {
        f.Field("mpVersionAndroid", &OnlineSettings::mpVersionAndroid);
    }
};

} // namespace quillory
