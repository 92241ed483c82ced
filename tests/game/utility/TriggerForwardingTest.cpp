/*
 * Moves cars into and out of a trigger volume and checks which methods the two forwarding
 * components call on the volume and the objects above it. Building creates the hierarchy and sets
 * the volume that Forwarder and Upsender attach to, so it has to run first; Car, Enter and Leave
 * then produce the contacts. Receivers append a line for each call to one shared list, and the
 * tests compare that whole list, so order and repeats count as much as content.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/utility/ColliderSendMessage.h"
#include "game/utility/OnTriggerUpsender.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;
using quillory::ColliderSendMessage;
using quillory::OnTriggerUpsender;

// The list is a static that outlives a single test. The fixture's constructor empties it, and
// loops over cases have to empty it again for each case.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Writes "<object>.<method>" for every message it takes, with the argument's object name when
// one comes along.
class ForwardReceiver : public engine::Component {
public:
    void Hit() { Note("Hit"); }
    void Alt() { Note("Alt"); }
    void Decolorize() { Note("Decolorize"); }
    void Took(engine::Collider* c) {
        // A forwarder may send the message without a collider. The pointer is then null and is
        // noted as "none", which lets tests tell the two forms apart.
        Note(std::string("Took ") + (c && c->gameObject ? c->gameObject->name : "none"));
    }
    static void Describe(engine::FieldList<ForwardReceiver>& f) {
        // Forwarders hold method names as plain strings; these entries tie each string to the
        // member it runs.
        f.Method("Hit", &ForwardReceiver::Hit)
            .Method("Alt", &ForwardReceiver::Alt)
            .Method("Decolorize", &ForwardReceiver::Decolorize)
            .Method("Took", &ForwardReceiver::Took);
    }

private:
    void Note(const std::string& what) { Calls().push_back(gameObject->name + "." + what); }
};
ENGINE_COMPONENT(ForwardReceiver);

using Lines = std::vector<std::string>;

// A building with a receiver and, under it, a trigger volume at the origin; cars are kinematic
// boxes that drive into it and out again.
class TriggerForwardingTest : public physics_testing::PhysicsFixture {
protected:
    TriggerForwardingTest() { Calls().clear(); }

    GameObject* Building(bool withReceiver = true) {
        GameObject* building = GameObject::Create("Building");
        if (withReceiver) {
            building->AddComponent<ForwardReceiver>();
        }
        volume = Box("Footprint", {0, 0, 0}, physics_testing::Body::None, {2, 2, 2}, true);
        // A message starts at the volume and climbs through its parents, so this link is what
        // brings it to the receiver on the building.
        volume->transform->SetParent(building->transform);
        return building;
    }

    // The two methods have different names, so the recorded line shows which of the two tags
    // matched. Without an alternative argument that filter stays empty and matches nothing.
    ColliderSendMessage* Forwarder(const std::string& filter, const std::string& alternative = "") {
        auto* f = volume->AddComponent<ColliderSendMessage>();
        f->filterCollider = filter;
        f->callMethodName = "Hit";
        f->alternativeFilterCollider = alternative;
        f->alternativeCallMethodName = "Alt";
        return f;
    }

    // Authored on the inactive volume, so that its creation sees the names as a scene gives them.
    OnTriggerUpsender* Upsender(const std::vector<std::string>& tags, const std::string& enterName,
                                const std::string& exitName) {
        volume->SetActive(false);
        auto* up = volume->AddComponent<OnTriggerUpsender>();
        up->validCollisionTags = tags;
        up->onTriggerEnterMethodName = enterName;
        up->onTriggerExitMethodName = exitName;
        // Creation looks at the method names and switches off a direction whose name is empty, so
        // tags and names must be set before the volume becomes active again.
        volume->SetActive(true);
        return up;
    }

    GameObject* Car(const std::string& name, const std::string& tag) {
        GameObject* car = Box(name, {10, 0, 0}, physics_testing::Body::Kinematic);
        car->tag = tag;
        // One frame passes with the car well away from the volume, so that the later move is a
        // change from apart to touching.
        StepFrames(1);
        return car;
    }

    void Enter(GameObject* car) {
        // The car is put straight at the centre of the volume, with no travel in between; the
        // contact is reported during the steps that follow.
        car->transform->SetPosition({0, 0, 0});
        StepFrames(2);
    }
    void Leave(GameObject* car) {
        car->transform->SetPosition({10, 0, 0});
        StepFrames(2);
    }

    // Replaced by each call to Building. Forwarder and Upsender use it without a null check.
    GameObject* volume = nullptr;
};

// One forwarder set-up and one car tag. An empty expected list also means that the forwarder's
// single shot is left unspent.
struct MatchCase {
    const char* name;
    std::string filter;
    std::string alternative;
    std::string carTag;
    Lines expected;
};

TEST_F(TriggerForwardingTest, TheMainTagWinsAndTheAlternativeIsTriedOnlyWithoutIt) {
    // Where both filters equal the car's tag, only the main method runs, not both. An empty filter
    // is no wildcard: with both empty, an untagged car sends nothing, and an empty main filter
    // still lets the alternative match.
    const std::vector<MatchCase> cases = {
        {"main tag", "ObjectCollider", "", "ObjectCollider", {"Building.Hit"}},
        {"alternative tag", "ObjectCollider", "EnemyObjectCollider", "EnemyObjectCollider", {"Building.Alt"}},
        {"main over alternative", "ObjectCollider", "ObjectCollider", "ObjectCollider", {"Building.Hit"}},
        {"other tag", "ObjectCollider", "EnemyObjectCollider", "Civil", {}},
        {"both tags empty", "", "", "Untagged", {}},
        {"alternative alone", "", "EnemyObjectCollider", "EnemyObjectCollider", {"Building.Alt"}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        GameObject* building = Building();
        ColliderSendMessage* f = Forwarder(c.filter, c.alternative);
        GameObject* car = Car("Car", c.carTag);
        Enter(car);
        EXPECT_EQ(Calls(), c.expected);
        // Without alwaysOn, a match clears isActive, so it stays true exactly in the cases that
        // send nothing.
        EXPECT_EQ(f->isActive, c.expected.empty());
        // The car still stands at the origin, where the next case puts its volume. Left in place,
        // either object could add contacts to that case.
        GameObject::DestroyImmediate(car);
        GameObject::DestroyImmediate(building);
        StepFrames(1);
    }
}

TEST_F(TriggerForwardingTest, EveryComponentOnTheVolumeAndItsParentsThatHasTheMethodIsCalled) {
    GameObject* district = GameObject::Create("District");
    district->AddComponent<ForwardReceiver>();
    GameObject* building = Building();
    building->transform->SetParent(district->transform);
    volume->AddComponent<ForwardReceiver>();
    Forwarder("ObjectCollider");
    Enter(Car("Car", "ObjectCollider"));
    // The order is from the volume itself up to the root, and the climb does not stop at the first
    // object that has the method.
    EXPECT_EQ(Calls(), (Lines{"Footprint.Hit", "Building.Hit", "District.Hit"}));
}

TEST_F(TriggerForwardingTest, AMessageNobodyTakesIsIgnoredAndStillUsesTheOneShot) {
    Building(false);
    ColliderSendMessage* f = Forwarder("ObjectCollider");
    f->deactivateOnHit = true;
    GameObject* car = Car("Car", "ObjectCollider");
    Enter(car);
    EXPECT_TRUE(Calls().empty());
    // The tag match alone spends the shot and switches off the car's collider, whether or not a
    // receiver answered.
    EXPECT_FALSE(f->isActive);
    EXPECT_FALSE(car->GetComponent<engine::BoxCollider>()->enabled);
}

TEST_F(TriggerForwardingTest, WithoutAlwaysOnOnlyTheFirstCarSendsAndDeactivateOnHitSwitchesOffItsCollider) {
    Building();
    ColliderSendMessage* f = Forwarder("ObjectCollider");
    f->deactivateOnHit = true;
    GameObject* first = Car("First", "ObjectCollider");
    GameObject* second = Car("Second", "ObjectCollider");
    Enter(first);
    EXPECT_FALSE(first->GetComponent<engine::BoxCollider>()->enabled);
    // The second car matches the filter on both entries, but the first car has spent the shot. It
    // therefore sends nothing and keeps its collider.
    Enter(second);
    Leave(second);
    Enter(second);
    EXPECT_EQ(Calls(), (Lines{"Building.Hit"}));
    EXPECT_TRUE(second->GetComponent<engine::BoxCollider>()->enabled);
}

TEST_F(TriggerForwardingTest, AlwaysOnSendsOnEveryContactAndNeverSwitchesOffTheCollider) {
    Building();
    ColliderSendMessage* f = Forwarder("ObjectCollider", "EnemyObjectCollider");
    f->deactivateOnHit = true;
    // This overrides both one-shot effects: matches go on sending after the first, and
    // deactivateOnHit no longer touches the car's collider.
    f->SetAlwaysOn(true);
    GameObject* car = Car("Car", "ObjectCollider");
    GameObject* police = Car("Police", "EnemyObjectCollider");
    Enter(car);
    Leave(car);
    Enter(police);
    // The police car is still inside at this point, which must not keep the returning car from
    // sending.
    Enter(car);
    EXPECT_EQ(Calls(), (Lines{"Building.Hit", "Building.Alt", "Building.Hit"}));
    EXPECT_TRUE(car->GetComponent<engine::BoxCollider>()->enabled);
    EXPECT_TRUE(police->GetComponent<engine::BoxCollider>()->enabled);
}

TEST_F(TriggerForwardingTest, ADisabledForwarderSendsNothingAndKeepsItsShotForLater) {
    Building();
    ColliderSendMessage* f = Forwarder("ObjectCollider");
    f->deactivateOnHit = true;
    f->enabled = false;
    GameObject* car = Car("Car", "ObjectCollider");
    Enter(car);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(f->isActive);
    EXPECT_TRUE(car->GetComponent<engine::BoxCollider>()->enabled);
    // The car has to leave before the forwarder is enabled, so that the next entry is a new
    // contact.
    Leave(car);
    f->enabled = true;
    Enter(car);
    EXPECT_EQ(Calls(), (Lines{"Building.Hit"}));
}

TEST_F(TriggerForwardingTest, AReceiverTakingTheColliderGetsNoneFromThisForwarder) {
    Building();
    ColliderSendMessage* f = Forwarder("ObjectCollider");
    f->deactivateOnHit = true;
    // This method accepts a collider, yet the forwarder passes none, so the receiver sees null.
    // The match still counts as a hit and switches off the car's collider.
    f->callMethodName = "Took";
    GameObject* car = Car("Car", "ObjectCollider");
    Enter(car);
    EXPECT_EQ(Calls(), (Lines{"Building.Took none"}));
    EXPECT_FALSE(car->GetComponent<engine::BoxCollider>()->enabled);
}

TEST_F(TriggerForwardingTest, ATeamMatchTurnsEveryForwarderAlwaysOnWithTheGreyingMessage) {
    Building();
    ColliderSendMessage* f = Forwarder("ObjectCollider");
    f->alternativeFilterCollider.clear();
    f->alternativeCallMethodName.clear();
    // The forwarder starts with no alternative and its shot already spent, so the sends below work
    // only if the set-up fills in the names and gets past the cleared flag.
    f->isActive = false;
    GameObject* asleep = GameObject::Create("Asleep");
    auto* inactive = asleep->AddComponent<ColliderSendMessage>();
    // The set-up must also reach forwarders on inactive objects, which the loop below checks.
    asleep->SetActive(false);

    ColliderSendMessage::SetUpAllForTeamMatch();
    for (ColliderSendMessage* each : {f, inactive}) {
        EXPECT_TRUE(each->alwaysOn);
        EXPECT_EQ(each->alternativeCallMethodName, "Decolorize");
        EXPECT_EQ(each->alternativeFilterCollider, "EnemyTeamObjectCollider");
    }
    GameObject* grey = Car("Grey", "EnemyTeamObjectCollider");
    GameObject* colour = Car("Colour", "ObjectCollider");
    Enter(grey);
    Enter(colour);
    Leave(grey);
    Enter(grey);
    // The grey car sends on both of its entries, and the coloured one between them still gets the
    // main method.
    EXPECT_EQ(Calls(), (Lines{"Building.Decolorize", "Building.Hit", "Building.Decolorize"}));
}

TEST_F(TriggerForwardingTest, ForwardersAreAuthoredInScenesWithTheirFields) {
    ASSERT_TRUE(LoadSceneJson("Forwarders", R"({"objects": [
      {"name": "Plain", "components": [{"type": "ColliderSendMessage"}, {"type": "OnTriggerUpsender"}]},
      {"name": "Authored", "components": [
        {"type": "ColliderSendMessage", "filterCollider": "ObjectCollider",
         "alternativeFilterCollider": "EnemyObjectCollider", "callMethodName": "Colorize",
         "alternativeCallMethodName": "Decolorize", "deactivateOnHit": true, "alwaysOn": true,
         "isActive": false},
        {"type": "OnTriggerUpsender", "validCollisionTags": ["Player", "Enemy"],
         "onTriggerEnterMethodName": "StartFollowing", "onTriggerExitMethodName": "StopFollowing",
         "sendObjectReference": true, "onEnterActive": false, "onExitActive": true}]}
    ]})"));
    // No step runs after the load: the fields, and the switches that creation derives from them,
    // are already settled when the load returns. This object gives no fields, so the checks show
    // the defaults.
    auto* plain = GameObject::Find("Plain")->GetComponent<ColliderSendMessage>();
    EXPECT_TRUE(plain->filterCollider.empty() && plain->alternativeFilterCollider.empty());
    EXPECT_TRUE(plain->callMethodName.empty() && plain->alternativeCallMethodName.empty());
    EXPECT_FALSE(plain->deactivateOnHit);
    EXPECT_FALSE(plain->alwaysOn);
    EXPECT_TRUE(plain->isActive);
    auto* plainUp = GameObject::Find("Plain")->GetComponent<OnTriggerUpsender>();
    EXPECT_TRUE(plainUp->validCollisionTags.empty());
    EXPECT_FALSE(plainUp->sendObjectReference);
    // Both names empty: both directions off from creation.
    EXPECT_FALSE(plainUp->onEnterActive);
    EXPECT_FALSE(plainUp->onExitActive);

    // Each of these values differs from its default, so a field that was not read from the scene
    // would show up here.
    auto* authored = GameObject::Find("Authored")->GetComponent<ColliderSendMessage>();
    EXPECT_EQ(authored->filterCollider, "ObjectCollider");
    EXPECT_EQ(authored->alternativeFilterCollider, "EnemyObjectCollider");
    EXPECT_EQ(authored->callMethodName, "Colorize");
    EXPECT_EQ(authored->alternativeCallMethodName, "Decolorize");
    EXPECT_TRUE(authored->deactivateOnHit);
    EXPECT_TRUE(authored->alwaysOn);
    EXPECT_FALSE(authored->isActive);
    auto* up = GameObject::Find("Authored")->GetComponent<OnTriggerUpsender>();
    EXPECT_EQ(up->validCollisionTags, (Lines{"Player", "Enemy"}));
    EXPECT_EQ(up->onTriggerEnterMethodName, "StartFollowing");
    EXPECT_EQ(up->onTriggerExitMethodName, "StopFollowing");
    EXPECT_TRUE(up->sendObjectReference);
    // The enter name is not empty, yet the flag stays false: creation can switch a direction off
    // but does not switch an authored one back on.
    EXPECT_FALSE(up->onEnterActive);
    EXPECT_TRUE(up->onExitActive);
}

// The expected lines cover one entry followed by one exit, in that order.
struct UpsenderCase {
    const char* name;
    std::vector<std::string> tags;
    std::string enterName;
    std::string exitName;
    bool sendObjectReference;
    Lines expected;
};

TEST_F(TriggerForwardingTest, AnUpsenderForwardsEnterAndExitForEachListedTagTheColliderCarries) {
    // A message goes out for each matching list entry, not once per contact: with Player listed
    // twice, one entry gives two Hit lines. An empty tag list matches nothing rather than
    // everything.
    const std::vector<UpsenderCase> cases = {
        {"enter and exit", {"Player"}, "Hit", "Alt", false, {"Building.Hit", "Building.Alt"}},
        {"with the collider", {"Player"}, "Took", "Took", true, {"Building.Took Car", "Building.Took Car"}},
        {"without the collider", {"Player"}, "Took", "", false, {"Building.Took none"}},
        {"empty exit name", {"Player"}, "Hit", "", false, {"Building.Hit"}},
        {"empty enter name", {"Player"}, "", "Alt", false, {"Building.Alt"}},
        {"tag listed twice",
         {"Player", "Enemy", "Player"},
         "Hit",
         "",
         false,
         {"Building.Hit", "Building.Hit"}},
        {"tag not listed", {"Enemy", "Civil"}, "Hit", "Alt", false, {}},
        {"no tags", {}, "Hit", "Alt", false, {}},
    };
    for (const UpsenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        GameObject* building = Building();
        OnTriggerUpsender* up = Upsender(c.tags, c.enterName, c.exitName);
        // Unlike the method names, this can be set after creation, since it takes effect when a
        // message is sent.
        up->sendObjectReference = c.sendObjectReference;
        GameObject* car = Car("Car", "Player");
        Enter(car);
        Leave(car);
        EXPECT_EQ(Calls(), c.expected);
        // Removed at once so that neither the old car nor the old volume meets those of the next
        // case.
        GameObject::DestroyImmediate(car);
        GameObject::DestroyImmediate(building);
        StepFrames(1);
    }
}

TEST_F(TriggerForwardingTest, ADisabledUpsenderForwardsNothing) {
    Building();
    OnTriggerUpsender* up = Upsender({"Player"}, "Hit", "Alt");
    // Disabled only after creation has accepted both names, so the silence on entry and exit comes
    // from this flag alone.
    up->enabled = false;
    GameObject* car = Car("Car", "Player");
    Enter(car);
    Leave(car);
    EXPECT_TRUE(Calls().empty());
}

} // namespace
