#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"

namespace quillory {

// The shared low-fuel icon of a team HUD: one flag for every car, moved by each car's own report,
// and a loop that blinks the icon red and warns once a second while the flag is set. Shared by
// the local and the online team HUD; the HUD runs Loop as its routine.
class FuelWarning {
public:
    static constexpr float LOW_FUEL = 0.27f;

    engine::Ref<engine::ui::Image> fuelIcon;
    bool lowFuel = false;
    bool fuelWarningActive = false;

    static void Describe(engine::FieldList<FuelWarning>& f);

    // One car's fuel fraction: below the limit sets the flag, above it clears it.
    void Report(float fraction);
    // Ends when fuelWarningActive is cleared; idles while the match is paused.
    engine::Routine Loop();
};

} // namespace quillory
