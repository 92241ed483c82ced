#pragma once

#include "engine/core/Event.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "game/core/EventCode.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace engine {
class GameObject;
}

namespace quillory {

// Who an event goes to: everyone else in the room, everyone including the sender, or the room's
// master alone.
enum class ReceiverGroup { Others, All, MasterClient };

// A room of an online team match, as the match sees it: the room's players by number (positive,
// given by the room; 0 means none), its master, the seat (0..3) and team the room gave each
// player, per-player properties, numbered events with their tables, objects created for every
// device with creation data, a clock shared by the room, and notices of players leaving.
//
// Nothing arrives by itself: DispatchIncoming hands what came in to the listeners below, and the
// match calls it once a frame. Events arrive as (code, table, sender's number).
class IRoomService {
public:
    virtual ~IRoomService() = default;

    // False when no room can be had; the match then waits as it would for its players.
    virtual bool JoinRoom(std::string_view roomName) = 0;
    virtual void LeaveRoom() = 0;
    virtual bool InRoom() const = 0;

    virtual int LocalPlayerNumber() const = 0;
    virtual int MasterPlayerNumber() const = 0;
    bool IsMasterClient() const { return InRoom() && LocalPlayerNumber() == MasterPlayerNumber(); }
    // The players in the room, the local one included, by index 0..PlayerCount()-1.
    virtual int PlayerCount() const = 0;
    virtual int PlayerNumberAt(int index) const = 0;

    // The seat 0..3 the room gave that player, or -1; its team (1 colour, 2 grey), or 0.
    virtual int SeatOf(int player) const = 0;
    virtual int TeamOf(int player) const = 0;

    // The local player's properties become these; the others learn of it through
    // onPlayerPropertiesChanged.
    virtual void SetLocalPlayerProperties(const EventTable& properties) = 0;
    // Nullptr for a player who is not in the room.
    virtual const EventTable* PlayerPropertiesOf(int player) const = 0;

    virtual void RaiseEvent(EventCode code, const EventTable& table, ReceiverGroup receivers) = 0;

    // Creates the template here and on every other device, where it arrives through onInstantiated
    // with the same creation data. Nullptr when the service creates nothing.
    virtual engine::GameObject* Instantiate(std::string_view templateName, const engine::Vector3& position,
                                            const engine::Quaternion& rotation,
                                            std::span<const int> creationData) = 0;

    // Seconds on the room's shared clock.
    virtual double ServerTime() const = 0;

    virtual void DispatchIncoming() = 0;

    // (code, table, sender's number).
    engine::Event<uint8_t, const EventTable&, int> onEvent;
    // (player, the properties that changed).
    engine::Event<int, const EventTable&> onPlayerPropertiesChanged;
    engine::Event<int> onPlayerLeft;
    // The new master's number.
    engine::Event<int> onMasterChanged;
    // (owner, the object made here for it, its creation data).
    engine::Event<int, engine::GameObject*, std::span<const int>> onInstantiated;

    // The service the game uses: the one installed, else a service with no room.
    static IRoomService& Current();
    // Returns the one installed before; nullptr goes back to the service with no room.
    static IRoomService* Install(IRoomService* service);
};

} // namespace quillory
