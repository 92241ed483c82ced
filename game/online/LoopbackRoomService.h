#pragma once

#include "engine/core/Ref.h"
#include "game/online/IRoomService.h"

#include <deque>
#include <vector>

namespace engine {
class GameObject;
}

namespace quillory {

// A room inside this process, for tests and tools: the local device and scripted peers. A peer
// raises events, sets properties, creates objects and leaves under its own number; whatever is
// sent is delivered on the first DispatchIncoming of a later frame, in the order it was sent, as
// a real room would deliver it next frame at the soonest. What the local device raises is kept
// for inspection; an event for All (or for the master, when the local device is master) also
// comes back to it. Player numbers count from 1 in joining order; the master is the lowest number
// in the room unless SetMaster chose one, and passes to the lowest remaining when it leaves.
class LoopbackRoomService : public IRoomService {
public:
    struct SentEvent {
        EventCode code = EventCode::GoToGame;
        EventTable table;
        ReceiverGroup receivers = ReceiverGroup::Others;
    };

    // The local device takes that seat and team when it joins.
    explicit LoopbackRoomService(int localSeat = 0, int localTeam = 1);

    bool JoinRoom(std::string_view roomName) override;
    void LeaveRoom() override;
    bool InRoom() const override { return inRoom; }
    int LocalPlayerNumber() const override { return inRoom ? localNumber : 0; }
    int MasterPlayerNumber() const override;
    int PlayerCount() const override;
    int PlayerNumberAt(int index) const override;
    int SeatOf(int player) const override;
    int TeamOf(int player) const override;
    void SetLocalPlayerProperties(const EventTable& properties) override;
    const EventTable* PlayerPropertiesOf(int player) const override;
    void RaiseEvent(EventCode code, const EventTable& table, ReceiverGroup receivers) override;
    engine::GameObject* Instantiate(std::string_view templateName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation,
                                    std::span<const int> creationData) override;
    double ServerTime() const override;
    void DispatchIncoming() override;

    // A peer joins now in that seat and team; its number.
    int AddPeer(int seat, int team);
    // What a peer sends. Its receivers decide whether the local device gets it.
    void PeerRaiseEvent(int peer, EventCode code, const EventTable& table,
                        ReceiverGroup receivers = ReceiverGroup::Others);
    void PeerSetProperties(int peer, const EventTable& properties);
    // The peer's copy of its object is made here now; the notice comes with the next delivery.
    engine::GameObject* PeerInstantiate(int peer, std::string_view templateName,
                                        const engine::Vector3& position, const engine::Quaternion& rotation,
                                        std::vector<int> creationData);
    void PeerLeaves(int peer);
    void SetMaster(int player);
    // The shared clock reads seconds from now on.
    void SetServerTime(double seconds);

    const std::vector<SentEvent>& SentEvents() const { return sent; }
    void ClearSent() { sent.clear(); }

private:
    struct Player {
        int number = 0;
        int seat = -1;
        int team = 0;
        EventTable properties;
    };
    struct Delivery {
        enum class Kind { Event, Properties, Left, Instantiated };
        Kind kind = Kind::Event;
        int frame = 0;
        int sender = 0;
        uint8_t code = 0;
        EventTable table;
        engine::Ref<engine::GameObject> object;
        std::vector<int> creationData;
    };

    Player* Find(int player);
    const Player* Find(int player) const;
    void Queue(Delivery delivery);
    void Deliver(const Delivery& delivery);
    void RemovePlayer(int player);

    std::vector<Player> players;
    std::deque<Delivery> queue;
    std::vector<Delivery> due;
    std::vector<SentEvent> sent;
    int localSeat;
    int localTeam;
    int localNumber = 0;
    int nextNumber = 1;
    int chosenMaster = 0;
    bool inRoom = false;
    double clockBase = 0.0;
    double clockSetAt = 0.0;
};

} // namespace quillory
