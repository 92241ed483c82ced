#pragma once

#include <string>

namespace quillory {

// The room-based match service, of which the game only sets the player's name for now: team
// play, which would use the rooms, is not in the game yet. It keeps the name it was given.
class RoomService {
public:
    static void SetPlayerName(const std::string& name);
    static const std::string& PlayerName();
    static void Reset();
};

} // namespace quillory
