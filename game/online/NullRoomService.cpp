/*
 * Keeps one process-wide pointer to the room service in use, and a do-nothing service that stands
 * in whenever none is installed, so code that calls Current never has to test for null.
 */
#include "game/online/NullRoomService.h"

namespace quillory {

namespace {

NullRoomService noRoom;
IRoomService* installed = nullptr;

} // namespace

IRoomService& IRoomService::Current() {
    return installed ? *installed : noRoom;
}

// Swaps in a service and returns the one before it, or null if the fallback was serving. Nothing
// is deleted here. Passing null brings the fallback back.
IRoomService* IRoomService::Install(IRoomService* service) {
    IRoomService* previous = installed;
    installed = service;
    return previous;
}

bool NullRoomService::JoinRoom(std::string_view roomName) {
    (void)roomName;
    return false;
}

int NullRoomService::PlayerNumberAt(int index) const {
    (void)index;
    return 0;
}

// Zero could be read as a real seat, so having none is -1.
int NullRoomService::SeatOf(int player) const {
    (void)player;
    return -1;
}

int NullRoomService::TeamOf(int player) const {
    (void)player;
    return 0;
}

void NullRoomService::SetLocalPlayerProperties(const EventTable& properties) {
    (void)properties;
}

const EventTable* NullRoomService::PlayerPropertiesOf(int player) const {
    (void)player;
    return nullptr;
}

void NullRoomService::RaiseEvent(EventCode code, const EventTable& table, ReceiverGroup receivers) {
    (void)code;
    (void)table;
    (void)receivers;
}

engine::GameObject* NullRoomService::Instantiate(std::string_view templateName,
                                                 const engine::Vector3& position,
                                                 const engine::Quaternion& rotation,
                                                 std::span<const int> creationData) {
    (void)templateName;
    (void)position;
    (void)rotation;
    (void)creationData;
    return nullptr;
}

} // namespace quillory
