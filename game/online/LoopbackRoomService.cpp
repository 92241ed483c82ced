/*
 * Simulates a multiplayer room within the process, with scripted peers in place of remote players.
 * Events the local player raises to itself and the Peer calls become Delivery entries in one
 * queue, which DispatchIncoming empties into the callbacks from the next frame on. It must
 * therefore be called regularly, or nothing arrives. The players list holds the local player and
 * the peers in order of joining, and the master is derived from it on demand.
 */
#include "game/online/LoopbackRoomService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace quillory {

LoopbackRoomService::LoopbackRoomService(int localSeat, int localTeam)
    : localSeat(localSeat), localTeam(localTeam) {}

// Joining again while in the room keeps the number; joining after LeaveRoom takes a fresh one, as
// nextNumber only rises. Peers added before the join have lower numbers, so one of them is master
// unless another player is chosen.
bool LoopbackRoomService::JoinRoom(std::string_view roomName) {
    (void)roomName;
    if (inRoom) {
        return true;
    }
    inRoom = true;
    localNumber = nextNumber++;
    players.push_back({localNumber, localSeat, localTeam, {}});
    return true;
}

void LoopbackRoomService::LeaveRoom() {
    if (!inRoom) {
        return;
    }
    inRoom = false;
    // What was on its way to this device is lost with the room.
    queue.clear();
    // Only the local player is removed; the peers stay in the list and are there again at the next
    // join.
    std::erase_if(players, [this](const Player& p) { return p.number == localNumber; });
}

// A chosen master counts only while it is in the list; otherwise the lowest number is master. With
// players 2, 3 and 5 that is 2, after SetMaster(3) it is 3, and once 3 has left it is 2 again.
int LoopbackRoomService::MasterPlayerNumber() const {
    if (!inRoom || players.empty()) {
        return 0;
    }
    if (chosenMaster != 0 && Find(chosenMaster)) {
        return chosenMaster;
    }
    int lowest = players.front().number;
    for (const Player& p : players) {
        lowest = std::min(lowest, p.number);
    }
    return lowest;
}

int LoopbackRoomService::PlayerCount() const {
    return inRoom ? static_cast<int>(players.size()) : 0;
}

// The index follows the order of joining and runs from 0 to PlayerCount() - 1. A result of 0 means
// no player.
int LoopbackRoomService::PlayerNumberAt(int index) const {
    if (!inRoom || index < 0 || index >= static_cast<int>(players.size())) {
        return 0;
    }
    return players[static_cast<size_t>(index)].number;
}

// An unknown player gives seat -1, but team 0 in TeamOf. Neither asks for inRoom, so peers can be
// looked up before the join.
int LoopbackRoomService::SeatOf(int player) const {
    const Player* p = Find(player);
    return p ? p->seat : -1;
}

int LoopbackRoomService::TeamOf(int player) const {
    const Player* p = Find(player);
    return p ? p->team : 0;
}

// Takes effect at once and raises no onPlayerPropertiesChanged, unlike PeerSetProperties, which
// goes through the queue.
void LoopbackRoomService::SetLocalPlayerProperties(const EventTable& properties) {
    if (Player* self = inRoom ? Find(localNumber) : nullptr) {
        self->properties = properties;
    }
}

// The pointer leads into the players list, so it must not be kept across a join, a leave or
// AddPeer.
const EventTable* LoopbackRoomService::PlayerPropertiesOf(int player) const {
    const Player* p = inRoom ? Find(player) : nullptr;
    return p ? &p->properties : nullptr;
}

void LoopbackRoomService::RaiseEvent(EventCode code, const EventTable& table, ReceiverGroup receivers) {
    if (!inRoom) {
        return;
    }
    // Records each event raised in the room, including those for other players, which go no
    // further than this list.
    sent.push_back({code, table, receivers});
    const bool backHere =
        receivers == ReceiverGroup::All || (receivers == ReceiverGroup::MasterClient && IsMasterClient());
    if (backHere) {
        Delivery delivery;
        delivery.sender = localNumber;
        delivery.code = EventByte(code);
        delivery.table = table;
        Queue(std::move(delivery));
    }
}

// The caller gets the object directly, so no onInstantiated is raised for it.
engine::GameObject* LoopbackRoomService::Instantiate(std::string_view templateName,
                                                     const engine::Vector3& position,
                                                     const engine::Quaternion& rotation,
                                                     std::span<const int> creationData) {
    (void)creationData;
    if (!inRoom) {
        return nullptr;
    }
    return engine::Object::Instantiate(templateName, position, rotation);
}

// The time set last plus the real time since then: set to 100 at 20 s after startup, it reads
// 103.5 at 23.5 s.
double LoopbackRoomService::ServerTime() const {
    return clockBase + (engine::Time::realtimeSinceStartupAsDouble - clockSetAt);
}

void LoopbackRoomService::SetServerTime(double seconds) {
    clockBase = seconds;
    clockSetAt = engine::Time::realtimeSinceStartupAsDouble;
}

void LoopbackRoomService::DispatchIncoming() {
    // Taken out first: a listener may send, and what it sends waits for a later frame.
    due.clear();
    // Frame stamps never fall along the queue, so the first entry from the current frame ends the
    // loop. What is queued in frame 10 arrives in frame 11 at the earliest.
    while (!queue.empty() && queue.front().frame < engine::Time::frameCount) {
        due.push_back(std::move(queue.front()));
        queue.pop_front();
    }
    for (const Delivery& delivery : due) {
        // A callback may leave the room; the rest of the batch is then dropped, just as LeaveRoom
        // drops the queue.
        if (!inRoom) {
            break;
        }
        Deliver(delivery);
    }
    due.clear();
}

void LoopbackRoomService::Deliver(const Delivery& delivery) {
    switch (delivery.kind) {
    case Delivery::Kind::Event:
        onEvent.Invoke(delivery.code, delivery.table, delivery.sender);
        break;
    case Delivery::Kind::Properties:
        if (Player* p = Find(delivery.sender)) {
            p->properties = delivery.table;
            onPlayerPropertiesChanged.Invoke(delivery.sender, p->properties);
        }
        break;
    case Delivery::Kind::Left: {
        // Read before the removal, since afterwards the leaver can no longer be master. Listeners
        // hear of the departure first and then of the new master; the number is asked for again
        // because a callback may have left the room, which makes it 0.
        const int master = MasterPlayerNumber();
        RemovePlayer(delivery.sender);
        onPlayerLeft.Invoke(delivery.sender);
        if (delivery.sender == master && MasterPlayerNumber() != 0) {
            onMasterChanged.Invoke(MasterPlayerNumber());
        }
        break;
    }
    case Delivery::Kind::Instantiated:
        // An object destroyed before its notice arrived announces nothing.
        if (engine::GameObject* object = delivery.object.Get()) {
            onInstantiated.Invoke(delivery.sender, object, std::span<const int>(delivery.creationData));
        }
        break;
    }
}

// The peer is in the list at once, and no callback announces it.
int LoopbackRoomService::AddPeer(int seat, int team) {
    const int number = nextNumber++;
    players.push_back({number, seat, team, {}});
    return number;
}

void LoopbackRoomService::PeerRaiseEvent(int peer, EventCode code, const EventTable& table,
                                         ReceiverGroup receivers) {
    if (!Find(peer)) {
        engine::Log::Warning("loopback room: player {} is not in the room; its event {} is dropped", peer,
                             static_cast<int>(code));
        return;
    }
    // Whether the local player is master is decided at sending, not at delivery. The other
    // receiver groups include the local player, because the peer is the sender.
    if (receivers == ReceiverGroup::MasterClient && !IsMasterClient()) {
        return;
    }
    Delivery delivery;
    delivery.sender = peer;
    delivery.code = EventByte(code);
    delivery.table = table;
    Queue(std::move(delivery));
}

void LoopbackRoomService::PeerSetProperties(int peer, const EventTable& properties) {
    if (!Find(peer)) {
        return;
    }
    Delivery delivery;
    delivery.kind = Delivery::Kind::Properties;
    delivery.sender = peer;
    delivery.table = properties;
    Queue(std::move(delivery));
}

// The object exists as soon as this returns, while onInstantiated follows with a later dispatch.
engine::GameObject* LoopbackRoomService::PeerInstantiate(int peer, std::string_view templateName,
                                                         const engine::Vector3& position,
                                                         const engine::Quaternion& rotation,
                                                         std::vector<int> creationData) {
    if (!Find(peer)) {
        return nullptr;
    }
    engine::GameObject* object = engine::Object::Instantiate(templateName, position, rotation);
    if (!object) {
        return nullptr;
    }
    Delivery delivery;
    delivery.kind = Delivery::Kind::Instantiated;
    delivery.sender = peer;
    delivery.object = object;
    delivery.creationData = std::move(creationData);
    Queue(std::move(delivery));
    return object;
}

// The peer stays in the list, and stays master if it was, until the notice is delivered, so events
// it sent earlier still arrive before it goes. The local player leaves through LeaveRoom instead.
void LoopbackRoomService::PeerLeaves(int peer) {
    if (!Find(peer) || peer == localNumber) {
        return;
    }
    Delivery delivery;
    delivery.kind = Delivery::Kind::Left;
    delivery.sender = peer;
    Queue(std::move(delivery));
}

// Raises no onMasterChanged and does not check the number: one not in the list has no effect while
// it is absent, and 0 returns to the lowest-number rule.
void LoopbackRoomService::SetMaster(int player) {
    chosenMaster = player;
}

LoopbackRoomService::Player* LoopbackRoomService::Find(int player) {
    for (Player& p : players) {
        if (p.number == player) {
            return &p;
        }
    }
    return nullptr;
}

const LoopbackRoomService::Player* LoopbackRoomService::Find(int player) const {
    for (const Player& p : players) {
        if (p.number == player) {
            return &p;
        }
    }
    return nullptr;
}

// Stamps the frame here for every kind of delivery, which keeps the stamps in queue order as
// DispatchIncoming needs.
void LoopbackRoomService::Queue(Delivery delivery) {
    delivery.frame = engine::Time::frameCount;
    queue.push_back(std::move(delivery));
}

void LoopbackRoomService::RemovePlayer(int player) {
    std::erase_if(players, [player](const Player& p) { return p.number == player; });
    if (chosenMaster == player) {
        chosenMaster = 0;
    }
}

} // namespace quillory
