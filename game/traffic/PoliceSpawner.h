#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/TemplateRef.h"

#include <vector>

namespace quillory {

// The police of a level: when the level starts it places `count` police cars, each from a template
// drawn among policePrefabs, at as many of its child spawn points drawn at random, so they are
// scene objects like any other by the time the round starts. A level without spawn points, without
// templates or without a navigation mesh plays without police and says so once.
//
// Authored fields: policePrefabs (template names), count.
class PoliceSpawner : public engine::Component {
public:
    std::vector<engine::TemplateRef> policePrefabs;
    int count = 0;

    static void Describe(engine::FieldList<PoliceSpawner>& f);
    void Start() override;
};

} // namespace quillory
