/*
 * Holds a single player name for the whole process; setting replaces it, resetting empties it, and
 * readers get a reference to that same string.
 */
#include "game/online/RoomService.h"

namespace quillory {

namespace {

std::string playerName;

} // namespace

void RoomService::SetPlayerName(const std::string& name) {
    playerName = name;
}

const std::string& RoomService::PlayerName() {
    return playerName;
}

void RoomService::Reset() {
    playerName.clear();
}

} // namespace quillory
