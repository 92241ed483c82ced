#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace quillory {

// Destroys its object on the first frame after timeToLive seconds have passed.
class SelfDestruct : public engine::Component {
public:
    float timeToLive = 3;
    float timer = 0;

    static void Describe(engine::FieldList<SelfDestruct>& f);
    void Update() override;
};

} // namespace quillory
