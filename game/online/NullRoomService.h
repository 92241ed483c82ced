#pragma once

#include "game/online/IRoomService.h"

namespace quillory {

// No room at all: joining fails, nothing is sent or received and nothing is created, so an online
// match waits for its players (and its heads-up display) for ever, as a dormant one should.
class NullRoomService : public IRoomService {
public:
    bool JoinRoom(std::string_view roomName) override;
    void LeaveRoom() override {}
    bool InRoom() const override { return false; }
    int LocalPlayerNumber() const override { return 0; }
    int MasterPlayerNumber() const override { return 0; }
    int PlayerCount() const override { return 0; }
    int PlayerNumberAt(int index) const override;
    int SeatOf(int player) const override;
    int TeamOf(int player) const override;
    void SetLocalPlayerProperties(const EventTable& properties) override;
    const EventTable* PlayerPropertiesOf(int player) const override;
    void RaiseEvent(EventCode code, const EventTable& table, ReceiverGroup receivers) override;
    engine::GameObject* Instantiate(std::string_view templateName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation,
                                    std::span<const int> creationData) override;
    double ServerTime() const override { return 0.0; }
    void DispatchIncoming() override {}
};

} // namespace quillory
