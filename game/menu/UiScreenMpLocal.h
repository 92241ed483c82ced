#pragma once

#include "engine/core/FieldList.h"
#include "game/menu/UiScreenMpMain.h"

namespace quillory {

// The league hub's twin for local play: the same screen, except that it never sets the room
// service's player name. No menu slot opens it.
class UiScreenMpLocal : public UiScreenMpMain {
public:
    static void Describe(engine::FieldList<UiScreenMpLocal>& f);

protected:
    bool SetsRoomPlayerName() const override { return false; }
};

} // namespace quillory
