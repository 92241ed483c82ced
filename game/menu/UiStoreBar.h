#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "game/core/Screens.h"

namespace quillory {

// The store's tab bar under the top bar: shown on the store screens, told which tab is current.
class UiStoreBar : public engine::Component {
public:
    Screens currentTab = Screens::None;

    static void Describe(engine::FieldList<UiStoreBar>& f);

    bool visibility() const;
    void SetVisibility(bool visible);
    // The screen the hub has just shown.
    virtual void Init(Screens screen) { currentTab = screen; }
};

} // namespace quillory
