/*
 * Resolves a clip's curves to transforms and components once, then writes their values for
 * whatever clip time is asked. The constructor fills a flat list of channels, one per usable
 * curve, and a list of targets, each owning a contiguous slice of the channels plus flags for what
 * that slice drives. Apply walks the targets twice, first for transform and component values, then
 * for activity. It keeps no play position, so times may come in any order. Channels point into the
 * clip, which the shared pointer held here keeps alive.
 */
#include "engine/animation/ClipBinding.h"

#include "engine/core/Log.h"

#include <map>

namespace engine {

ClipBinding::ClipBinding(std::shared_ptr<const AnimationClip> clip, GameObject& root)
    : clipRef(std::move(clip)) {
    // Curves grouped by the object they drive, so each transform is read and written once.
    std::map<Transform*, std::vector<const ClipCurve*>> byTarget;
    // The map sorts by pointer value, which can differ from run to run; this list keeps the order
    // in which the clip first names each object, and Apply follows it.
    std::vector<Transform*> order;
    for (const ClipCurve& c : clipRef->curves) {
        Transform* t = c.path.empty() ? root.transform : root.transform->Find(c.path);
        if (!t) {
            Log::Error("{}: {}.path: no object \"{}\" under \"{}\"", clipRef->label, c.where, c.path,
                       root.name);
            continue;
        }
        auto [it, added] = byTarget.try_emplace(t);
        if (added) {
            order.push_back(t);
        }
        it->second.push_back(&c);
    }
    for (Transform* t : order) {
        Target target;
        target.transform = t;
        target.begin = channels.size();
        // Curves keep the clip's order within an object, so if two drive the same property, the
        // later one's value stands.
        for (const ClipCurve* c : byTarget[t]) {
            Channel ch{c->property, &c->curve, nullptr, c->component};
            if (c->property == ClipProperty::Component) {
                Component* component = c->component->find(*t->gameObject);
                if (!component) {
                    Log::Error("{}: {}.component: \"{}\" has no {}", clipRef->label, c->where,
                               t->gameObject->name, c->component->componentType);
                    continue;
                }
                ch.component = component;
            }
            switch (c->property) {
            case ClipProperty::PositionX:
            case ClipProperty::PositionY:
            case ClipProperty::PositionZ:
                target.position = true;
                break;
            case ClipProperty::RotationX:
                // One bit per axis, so that Apply can tell a partly driven rotation from a full
                // one: curves for x and z give 1 | 4 = 5.
                target.rotation |= 1;
                break;
            case ClipProperty::RotationY:
                target.rotation |= 2;
                break;
            case ClipProperty::RotationZ:
                target.rotation |= 4;
                break;
            case ClipProperty::ScaleX:
            case ClipProperty::ScaleY:
            case ClipProperty::ScaleZ:
                target.scale = true;
                break;
            case ClipProperty::Active:
                target.active = true;
                break;
            case ClipProperty::Component:
                break;
            }
            channels.push_back(std::move(ch));
        }
        target.end = channels.size();
        // An object whose curves were all left out has an empty slice and gets no target.
        if (target.end > target.begin) {
            targets.push_back(std::move(target));
        }
    }
}

void ClipBinding::Apply(float time) const {
    for (const Target& target : targets) {
        Transform* t = target.transform.Get();
        if (!t) {
            continue;
        }
        // Starting from the current value preserves the axes without a curve: with only PositionY
        // driven, x and z are written back as they were read.
        Vector3 position = target.position ? t->localPosition() : Vector3();
        Vector3 scale = target.scale ? t->localScale() : Vector3();
        // With all three axes driven (7) each angle is overwritten below, so the current rotation
        // need not be read.
        Vector3 euler = target.rotation != 0 && target.rotation != 7 ? t->localEulerAngles() : Vector3();
        for (size_t i = target.begin; i < target.end; ++i) {
            const Channel& ch = channels[i];
            if (ch.property == ClipProperty::Active) {
                continue;
            }
            const float v = ch.curve->Evaluate(time);
            switch (ch.property) {
            case ClipProperty::PositionX:
                position.x = v;
                break;
            case ClipProperty::PositionY:
                position.y = v;
                break;
            case ClipProperty::PositionZ:
                position.z = v;
                break;
            case ClipProperty::RotationX:
                euler.x = v;
                break;
            case ClipProperty::RotationY:
                euler.y = v;
                break;
            case ClipProperty::RotationZ:
                euler.z = v;
                break;
            case ClipProperty::ScaleX:
                scale.x = v;
                break;
            case ClipProperty::ScaleY:
                scale.y = v;
                break;
            case ClipProperty::ScaleZ:
                scale.z = v;
                break;
            case ClipProperty::Component:
                // Checked apart from the transform, since a component can be removed while its
                // object lives on.
                if (Component* c = ch.component.Get()) {
                    ch.animated->set(*c, v);
                }
                break;
            case ClipProperty::Active:
                break;
            }
        }
        if (target.position) {
            t->SetLocalPosition(position);
        }
        if (target.rotation != 0) {
            t->SetLocalEulerAngles(euler);
        }
        if (target.scale) {
            t->SetLocalScale(scale);
        }
    }
    // Activity last: switching an object runs its callbacks, which may change anything above.
    for (const Target& target : targets) {
        if (!target.active) {
            continue;
        }
        for (size_t i = target.begin; i < target.end; ++i) {
            const Channel& ch = channels[i];
            // Fetched anew for each channel, as a callback run by SetActive may have destroyed the
            // object.
            Transform* t = target.transform.Get();
            if (ch.property == ClipProperty::Active && t) {
                // Exactly 0.5 counts as off. SetActive is called only on a change, not on every
                // Apply.
                const bool on = ch.curve->Evaluate(time) > 0.5f;
                if (t->gameObject->activeSelf() != on) {
                    t->gameObject->SetActive(on);
                }
            }
        }
    }
}

} // namespace engine
