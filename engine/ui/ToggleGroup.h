#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <vector>

namespace engine::ui {

class Toggle;

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff). Authored fields:
//   allowSwitchOff false   whether the on toggle may be turned off, leaving none on
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

    // Toggles call these.
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    // Turns the first toggle on when none is and switching off is not allowed.
    void EnsureValidState();

    void Start() override;

    static void Describe(FieldList<ToggleGroup>& f);

private:
    std::vector<Toggle*> toggles;
};

} // namespace engine::ui
