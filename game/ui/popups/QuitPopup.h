#pragma once

#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// Asks before quitting the game; the settings hub saves on the way out.
class QuitPopup : public PopupTemplate {
public:
    static void Describe(engine::FieldList<QuitPopup>& f);
    void ExecuteQuit();
    void Hide() override;
};

} // namespace quillory
