/*
 * Turns Bullet's contact manifolds into a sorted list of touching shape pairs and into enter, stay
 * and exit events. CollectContacts notes which objects are awake, has FindPoints measure the
 * contact points, merges them with pairs carried over between resting objects, and compares the
 * result with the list from the last collection. Both lists must stay sorted by key, since the
 * merge and the comparison walk them side by side. Buffers are reused between calls to avoid
 * allocating.
 */
#include "engine/physics/detail/PhysicsWorldImpl.h"

#include <algorithm>

namespace engine {

using namespace bullet;

namespace {

// Asleep now, asleep at the last collection, and not placed since.
bool Quiet(const btCollisionObject* o, const ObjectInfo* info, uint64_t collect) {
    // At collection 10, an object last awake at 9 fails the test (10 < 10) and one last awake at 8
    // passes, so contacts are measured once more after it falls asleep. A posedBefore of 10 means
    // it was placed after collection 9.
    return !o->isActive() && info->awakeAt + 1 < collect && info->body->posedBefore != collect;
}
// A trigger has a Bullet object of its own, while a solid shape goes by the state of its whole
// body.
bool Quiet(const ShapeRec& s, uint64_t collect) {
    return s.desc.isTrigger ? Quiet(s.triggerObject.get(), &s.triggerInfo, collect)
                            : Quiet(s.body->body.get(), &s.body->info, collect);
}

} // namespace

// Removes the shape's pairs without upsetting the order of the rest. The caller gets the last
// known contact data, or nothing if ended is null.
void PhysicsWorld::Impl::EndContactsOf(PhysicsShapeId id, std::vector<PhysicsContact>* ended) {
    std::erase_if(touching, [&](const std::pair<ContactKey, PhysicsContact>& t) {
        if (t.first.first != id && t.first.second != id) {
            return false;
        }
        if (ended) {
            ended->push_back(t.second);
        }
        return true;
    });
}

void PhysicsWorld::Impl::FindPoints(const btPersistentManifold* m, const ObjectInfo* ia, const ObjectInfo* ib,
                                    bool asleep) {
    // Bullet measured the points before it moved the bodies; touching means touching now.
    const btTransform& t0 = m->getBody0()->getWorldTransform();
    const btTransform& t1 = m->getBody1()->getWorldTransform();
    for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        btVector3 onA = t0(pt.m_localPointA);
        btVector3 onB = t1(pt.m_localPointB);
        // The normal points from B to A, so a gap is positive and an overlap negative: with the
        // normal up, A's point at 0.98 and B's at 1.0 give -0.02.
        btScalar distance = (onA - onB).dot(pt.m_normalWorldOnB);
        if (distance > kContactOffset) {
            continue;
        }
        ShapeRec* sa = ShapeAt(ia, pt.m_index0);
        ShapeRec* sb = ShapeAt(ib, pt.m_index1);
        // The body masks cover all their solids together, so an allowed pair of bodies can still
        // contain two shapes that should not meet.
        if (!sa || !sb || !ChildPairAllowed(sa->shape.get(), sb->shape.get())) {
            continue;
        }
        // The lower id goes first, giving a pair the same key whichever way round Bullet holds it.
        // The normal flips with the swap and so still points from the second shape to the first.
        bool swapped = sa->id > sb->id;
        if (swapped) {
            std::swap(sa, sb);
        }
        btVector3 normal = swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        found.push_back({{sa->id, sb->id},
                         sa,
                         sb,
                         asleep,
                         {FromBt((onA + onB) * btScalar(0.5)), FromBt(normal), distance}});
    }
}

// Call once the step has moved the bodies. The number taken here is what Quiet and posedBefore
// compare against, so each collection needs its own.
void PhysicsWorld::Impl::CollectContacts() {
    const uint64_t collect = collects++;
    for (BodyRec* b : moving) {
        if (b->body->isActive()) {
            b->info.awakeAt = collect;
        }
        for (ShapeRec* t : b->triggers) {
            if (t->triggerObject->isActive()) {
                t->triggerInfo.awakeAt = collect;
            }
        }
    }
    found.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const ObjectInfo* ia = InfoOf(m->getBody0());
        const ObjectInfo* ib = InfoOf(m->getBody1());
        if (!PairAllowed(ia, ib)) {
            continue;
        }
        // Neither side can have changed, so measuring is skipped; the pair is carried over from
        // touching instead.
        if (Quiet(m->getBody0(), ia, collect) && Quiet(m->getBody1(), ib, collect)) {
            continue;
        }
        FindPoints(m, ia, ib, !m->getBody0()->isActive() && !m->getBody1()->isActive());
    }
    // Last step's pairs between quiet objects, in key order as touching keeps them.
    carried.clear();
    for (size_t k = 0; k < touching.size(); ++k) {
        const ShapeRec* sa = Shape(touching[k].first.first);
        const ShapeRec* sb = Shape(touching[k].first.second);
        if (sa && sb && Quiet(*sa, collect) && Quiet(*sb, collect)) {
            carried.push_back(k);
        }
    }
    // By pair, and within a pair in the order Bullet gave the points; the points stay put.
    byPair.resize(found.size());
    for (size_t k = 0; k < found.size(); ++k) {
        byPair[k] = {found[k].key.first, found[k].key.second, static_cast<uint32_t>(k)};
    }
    std::sort(byPair.begin(), byPair.end());
    size_t pairs = 0;
    // Hands out the entries of collected in turn, reusing old ones. Adding an entry may move the
    // others, so a returned reference is good only until the next call.
    auto nextSlot = [&]() -> std::pair<ContactKey, PhysicsContact>& {
        if (pairs == collected.size()) {
            collected.emplace_back();
            collectedAsleep.push_back(false);
            // A new slot takes the room of one dropped earlier, so a changing number of pairs
            // does not allocate a step.
            std::vector<PhysicsContactPoint>& points = collected.back().second.points;
            if (!sparePoints.empty()) {
                points = std::move(sparePoints.back());
                sparePoints.pop_back();
            } else {
                points.reserve(kPointRoom);
            }
        }
        collectedAsleep[pairs] = false;
        return collected[pairs++];
    };
    size_t q = 0;
    for (size_t k = 0; k < byPair.size() || q < carried.size();) {
        // Takes whichever key is lower. With (1,2) and (5,6) carried and (3,4) and (5,6) measured,
        // the order is (1,2), (3,4), (5,6); on a tie the fresh measurement wins and the carried
        // one is skipped.
        const bool measured =
            q == carried.size() ||
            (k < byPair.size() && !(touching[carried[q]].first < found[byPair[k].index].key));
        if (!measured) {
            // Its pair stays asleep and sends no event, so last step's entry is not read again.
            auto& [key, c] = nextSlot();
            collectedAsleep[pairs - 1] = true;
            key = touching[carried[q]].first;
            std::swap(c, touching[carried[q]].second);
            ++q;
            continue;
        }
        const FoundPoint& first = found[byPair[k].index];
        if (q < carried.size() && touching[carried[q]].first == first.key) {
            ++q;
        }
        auto& [key, c] = nextSlot();
        key = first.key;
        c.shapeA = first.a->id;
        c.shapeB = first.b->id;
        c.ownerA = first.a->owner;
        c.ownerB = first.b->owner;
        c.trigger = first.a->desc.isTrigger || first.b->desc.isTrigger;
        // Velocity of B as seen from A, from the stored startVelocity rather than the current one,
        // which the solver may already have changed.
        c.relativeVelocity = FromBt(first.b->body->startVelocity - first.a->body->startVelocity);
        c.points.clear();
        for (; k < byPair.size() && found[byPair[k].index].key == key; ++k) {
            const FoundPoint& f = found[byPair[k].index];
            if (f.asleep) {
                collectedAsleep[pairs - 1] = true;
            }
            if (!c.trigger) {
                c.points.push_back(f.point);
            }
        }
    }
    // Saves the point buffers of unused slots before the resize destroys them.
    for (size_t k = pairs; k < collected.size(); ++k) {
        sparePoints.push_back(std::move(collected[k].second.points));
    }
    collected.resize(pairs);
    eventCount = 0;
    // Old events are overwritten in place, so only the first eventCount entries belong to this
    // collection.
    auto emit = [&](PhysicsContactPhase phase, const PhysicsContact& contact) {
        if (eventCount == events.size()) {
            events.emplace_back();
            events.back().contact.points.reserve(kPointRoom);
        }
        events[eventCount].phase = phase;
        events[eventCount].contact = contact;
        ++eventCount;
    };
    // Walks both sorted lists together. Going from (1,2), (3,4) to (1,2), (5,6) gives a stay for
    // (1,2), unless asleep, then an exit for (3,4) and an enter for (5,6).
    auto was = touching.begin();
    for (size_t k = 0; k < collected.size(); ++k) {
        const auto& [key, contact] = collected[k];
        while (was != touching.end() && was->first < key) {
            emit(PhysicsContactPhase::Exit, was->second);
            ++was;
        }
        bool stays = was != touching.end() && was->first == key;
        // Bodies at rest go on touching without a word until something wakes them.
        if (!stays || !collectedAsleep[k]) {
            emit(stays ? PhysicsContactPhase::Stay : PhysicsContactPhase::Enter, contact);
        }
        if (stays) {
            ++was;
        }
    }
    for (; was != touching.end(); ++was) {
        emit(PhysicsContactPhase::Exit, was->second);
    }
    // This step's pairs are the touching ones now; last step's list keeps its room for the next.
    std::swap(touching, collected);
}

} // namespace engine
