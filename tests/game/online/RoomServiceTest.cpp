/*
 * Tests the loopback room, which plays a multiplayer room inside one process, and the null service
 * that has no room. Peers are driven through the Peer calls, and what they do is queued until a
 * later frame's DispatchIncoming hands it to the local listeners. The fixture's listeners write
 * everything into one record, so a test sends, calls Frame and compares. The tests cover
 * numbering, receivers, the change of master, properties and created objects, and which service is
 * current.
 */
#include "engine/core/GameObject.h"
#include "game/online/IRoomService.h"
#include "game/online/LoopbackRoomService.h"
#include "game/online/NullRoomService.h"
#include "tests/game/GameFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using quillory::EventCode;
using quillory::EventTable;
using quillory::IRoomService;
using quillory::LoopbackRoomService;
using quillory::ReceiverGroup;

namespace {

// What reached the local device, in order.
struct Heard {
    std::vector<std::tuple<int, int, int>> events; // code, sender, the table's "n"
    std::vector<int> left;
    std::vector<int> masters;
    std::vector<std::pair<int, bool>> properties;       // player, "oof"
    std::vector<std::pair<int, std::vector<int>>> made; // owner, creation data
};

class RoomServiceTest : public testing_support::GameFixture {
protected:
    RoomServiceTest() {
        room.onEvent.Add([this](uint8_t code, const EventTable& table, int sender) {
            // The sent tables carry a number under "n" that tells the events apart; -1 marks a
            // table without one.
            const int* n = table.Find<int>("n", static_cast<EventCode>(code));
            heard.events.emplace_back(code, sender, n ? *n : -1);
        });
        room.onPlayerLeft.Add([this](int player) { heard.left.push_back(player); });
        room.onMasterChanged.Add([this](int player) { heard.masters.push_back(player); });
        room.onPlayerPropertiesChanged.Add([this](int player, const EventTable& table) {
            const bool* oof = table.Find<bool>(quillory::PlayerProperties::OutOfFuel, EventCode::GoToGame);
            heard.properties.emplace_back(player, oof && *oof);
        });
        room.onInstantiated.Add([this](int owner, engine::GameObject*, std::span<const int> data) {
            // The span is copied, because the record is read after the callback has returned.
            heard.made.emplace_back(owner, std::vector<int>(data.begin(), data.end()));
        });
    }

    static EventTable Numbered(int n) {
        EventTable table;
        table.Set("n", n);
        return table;
    }
    // One frame: what was sent in it is due from the next one.
    void Frame() {
        // The step has to come before the dispatch: a dispatch in the sending frame delivers
        // nothing.
        StepFrames(1);
        room.DispatchIncoming();
    }

    // The local device takes seat 2, which SeatOf shows once it has joined as player 1.
    LoopbackRoomService room{2, 1};
    Heard heard;
};

TEST_F(RoomServiceTest, PeersAreNumberedInJoiningOrderAndTheLowestIsMasterUntilOneIsChosen) {
    EXPECT_FALSE(room.InRoom());
    // Player numbers start at 1, so 0 means that the device is in no room.
    EXPECT_EQ(room.LocalPlayerNumber(), 0);
    ASSERT_TRUE(room.JoinRoom("r"));
    // A peer is added with its seat and then its team; the returned number depends on joining
    // order alone, not on the seat.
    const int a = room.AddPeer(0, 1);
    const int b = room.AddPeer(3, 2);
    EXPECT_EQ(room.LocalPlayerNumber(), 1);
    EXPECT_EQ(std::vector<int>({a, b}), std::vector<int>({2, 3}));
    EXPECT_EQ(room.PlayerCount(), 3);
    // The index counts from 0, so 2 is the third player, and an index past the end gives 0, which
    // is no player's number.
    EXPECT_EQ(room.PlayerNumberAt(2), b);
    EXPECT_EQ(room.PlayerNumberAt(3), 0);
    EXPECT_EQ(room.SeatOf(1), 2);
    EXPECT_EQ(room.SeatOf(b), 3);
    EXPECT_EQ(room.TeamOf(b), 2);
    EXPECT_EQ(room.SeatOf(99), -1);
    EXPECT_TRUE(room.IsMasterClient());
    // A chosen master replaces the lowest-number rule, so player 3 leads although players 1 and 2
    // are present.
    room.SetMaster(b);
    EXPECT_EQ(room.MasterPlayerNumber(), b);
    EXPECT_FALSE(room.IsMasterClient());
}

TEST_F(RoomServiceTest, EventsArriveNextFrameInOrderWithTheSendersNumberAndOnlyToTheirReceivers) {
    ASSERT_TRUE(room.JoinRoom("r"));
    const int peer = room.AddPeer(0, 1);
    // With no receiver group given, a peer's event reaches the local device.
    room.PeerRaiseEvent(peer, EventCode::RequestStartGame, Numbered(1));
    room.RaiseEvent(EventCode::RequestInitGame, Numbered(2), ReceiverGroup::All);
    room.RaiseEvent(EventCode::RequestInitGame, Numbered(3), ReceiverGroup::Others);
    // The local device is master: what is meant for the master comes back to it.
    room.RaiseEvent(EventCode::RequestInitGame, Numbered(4), ReceiverGroup::MasterClient);
    room.PeerRaiseEvent(peer, EventCode::RequestEndGame, Numbered(5), ReceiverGroup::MasterClient);
    // Dispatching in the same frame must leave the queue waiting.
    room.DispatchIncoming();
    EXPECT_TRUE(heard.events.empty()) << "nothing arrives in the frame it was sent";

    Frame();
    using E = std::tuple<int, int, int>;
    // Number 3 is missing because Others leaves out the sender. The rest keep the order in which
    // they were sent, with local and peer events mixed.
    EXPECT_EQ(heard.events, (std::vector<E>{{6, peer, 1}, {1, 1, 2}, {1, 1, 4}, {27, peer, 5}}));
    // Only the local device's three sends are recorded here, including the one it did not hear
    // itself.
    ASSERT_EQ(room.SentEvents().size(), 3u);
    EXPECT_EQ(room.SentEvents()[1].receivers, ReceiverGroup::Others);

    // Not master any more: an event for the master passes the local device by.
    heard.events.clear();
    room.SetMaster(peer);
    room.PeerRaiseEvent(peer, EventCode::RequestEndGame, Numbered(6), ReceiverGroup::MasterClient);
    room.RaiseEvent(EventCode::RequestInitGame, Numbered(7), ReceiverGroup::MasterClient);
    Frame();
    EXPECT_TRUE(heard.events.empty());

    // What a listener sends while it hears waits for a later frame.
    int sentFromListener = 0;
    room.onEvent.Add([&](uint8_t, const EventTable&, int) {
        // Only the first event triggers a send. Without the counter the listener would answer its
        // own event again in each following frame.
        if (sentFromListener++ == 0) {
            room.RaiseEvent(EventCode::RequestInitGame, Numbered(9), ReceiverGroup::All);
        }
    });
    room.PeerRaiseEvent(peer, EventCode::RequestStartGame, Numbered(8));
    Frame();
    // Number 9 was sent during this dispatch and is still missing, so a dispatch does not deliver
    // what its own listeners add.
    EXPECT_EQ(heard.events, (std::vector<E>{{6, peer, 8}}));
    Frame();
    EXPECT_EQ(heard.events.back(), E(1, 1, 9));
}

TEST_F(RoomServiceTest, ALeaveIsNoticedNextFrameAndTheMasterPassesToTheLowestNumberLeft) {
    // Added before the local device joins, so this peer gets number 1 and is master, and the local
    // device becomes player 2.
    const int first = room.AddPeer(0, 1);
    ASSERT_TRUE(room.JoinRoom("r"));
    const int third = room.AddPeer(3, 2);
    EXPECT_EQ(room.MasterPlayerNumber(), first);
    room.PeerLeaves(first);
    // The leaving peer still counts until the notice is delivered.
    EXPECT_EQ(room.PlayerCount(), 3);
    Frame();
    EXPECT_EQ(heard.left, std::vector<int>{first});
    EXPECT_EQ(heard.masters, std::vector<int>{room.LocalPlayerNumber()});
    EXPECT_TRUE(room.IsMasterClient());
    EXPECT_EQ(room.SeatOf(first), -1);
    // A player who is gone sends nothing more; a non-master leaving changes no master.
    room.PeerRaiseEvent(first, EventCode::RequestEndGame, Numbered(1));
    room.PeerLeaves(third);
    Frame();
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(heard.left, std::vector<int>({first, third}));
    EXPECT_EQ(heard.masters.size(), 1u);

    // Leaving drops what was on its way.
    room.AddPeer(1, 1);
    // The new peer is number 4 although 1 and 3 have left, since numbers are not handed out again
    // within the room.
    room.PeerRaiseEvent(4, EventCode::RequestStartGame, Numbered(2));
    room.LeaveRoom();
    Frame();
    EXPECT_TRUE(heard.events.empty());
    // Leaving also discards the peers, so their properties can no longer be looked up.
    EXPECT_EQ(room.PlayerPropertiesOf(4), nullptr);
}

TEST_F(RoomServiceTest, PropertiesAndObjectsReachTheLocalDeviceUnderTheirOwnersNumbers) {
    WriteTemplate("Thing", R"({"objects": [{"name": "Thing", "components": []}]})");
    ASSERT_TRUE(room.JoinRoom("r"));
    const int peer = room.AddPeer(1, 1);
    EventTable oof;
    oof.Set(quillory::PlayerProperties::OutOfFuel, true);
    room.PeerSetProperties(peer, oof);
    // The local device's own properties apply at once and are not announced to its own listeners.
    room.SetLocalPlayerProperties(oof);
    // The object exists as soon as the call returns; only the notice about it waits for the next
    // frame.
    engine::GameObject* theirs =
        room.PeerInstantiate(peer, "Thing", engine::Vector3(1, 0, 2), engine::Quaternion::identity, {1});
    ASSERT_NE(theirs, nullptr);
    const std::array<int, 1> mine{2};
    EXPECT_NE(room.Instantiate("Thing", engine::Vector3::zero, engine::Quaternion::identity, mine), nullptr);
    ASSERT_NE(room.PlayerPropertiesOf(1), nullptr);
    EXPECT_TRUE(room.PlayerPropertiesOf(1)->Has("oof"));
    EXPECT_FALSE(room.PlayerPropertiesOf(peer)->Has("oof")) << "a peer's properties arrive with the delivery";
    Frame();
    EXPECT_EQ(heard.properties, (std::vector<std::pair<int, bool>>{{peer, true}}));
    EXPECT_TRUE(room.PlayerPropertiesOf(peer)->Has("oof"));
    // Only the peer's object is announced: the local one is this device's own.
    ASSERT_EQ(heard.made.size(), 1u);
    EXPECT_EQ(heard.made[0], (std::pair<int, std::vector<int>>{peer, {1}}));

    // An object gone before its notice is not announced.
    engine::GameObject* gone =
        room.PeerInstantiate(peer, "Thing", engine::Vector3::zero, engine::Quaternion::identity, {3});
    // Destroyed at once, while the notice is still queued, so the delivery finds no object and
    // leaves the notice out.
    engine::Object::DestroyImmediate(gone);
    Frame();
    EXPECT_EQ(heard.made.size(), 1u);
}

TEST_F(RoomServiceTest, WithNoRoomNothingIsJoinedSentOrMadeAndTheInstalledServiceIsCurrent) {
    quillory::NullRoomService none;
    EXPECT_FALSE(none.JoinRoom("r"));
    EXPECT_FALSE(none.InRoom());
    EXPECT_FALSE(none.IsMasterClient());
    EXPECT_EQ(none.SeatOf(1), -1);
    EXPECT_EQ(none.PlayerPropertiesOf(1), nullptr);
    WriteTemplate("Thing", R"({"objects": [{"name": "Thing", "components": []}]})");
    // The template exists, so the null result comes from the missing room and not from a missing
    // template.
    EXPECT_EQ(none.Instantiate("Thing", engine::Vector3::zero, engine::Quaternion::identity, {}), nullptr);

    // Before joining the loopback room sends and makes nothing either.
    room.RaiseEvent(EventCode::RequestInitGame, Numbered(1), ReceiverGroup::All);
    EXPECT_EQ(room.Instantiate("Thing", engine::Vector3::zero, engine::Quaternion::identity, {}), nullptr);
    EXPECT_TRUE(room.SentEvents().empty());

    IRoomService* before = IRoomService::Install(&room);
    EXPECT_EQ(&IRoomService::Current(), &room);
    // Installing null does not leave the game without a service: Current still answers, with one
    // that is in no room.
    IRoomService::Install(nullptr);
    EXPECT_FALSE(IRoomService::Current().InRoom());
    EXPECT_NE(&IRoomService::Current(), &room);
    // The room belongs to this fixture and goes away with it, so the service from before has to be
    // put back.
    IRoomService::Install(before);
}

} // namespace
