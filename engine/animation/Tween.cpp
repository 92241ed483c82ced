/*
 * Keeps the running tweens in one list and steps them all once per Update. Each factory hands Add
 * two closures: begin, which reads the start values once the delay is over, and apply, which
 * writes the value for an eased progress. The returned Tween holds only an id and an engine
 * generation, and its setters look the record up on each call. Ending or cancelling a tween just
 * marks it dead; Update erases dead records after its loop, so callbacks may add or cancel tweens
 * while the list is being walked.
 */
#include "engine/animation/Tween.h"

#include "engine/animation/AnimatedProperties.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

namespace {

// One tween's settings and progress. The target reference tells whether the object still exists;
// key is a plain address that is only compared, never followed, so it can outlive the object. A
// null key means the tween is tied to nothing.
struct TweenRecord {
    uint64_t id = 0;
    Ref<Object> target;
    const Object* key = nullptr;
    float duration = 0.0f;
    float delay = 0.0f;
    Ease ease = Ease::Linear;
    std::optional<AnimationCurve> curve;
    int loops = 1;
    TweenLoop loopType = TweenLoop::Restart;
    bool unscaled = false;
    std::function<void()> begin;
    std::function<void(float)> apply;
    std::function<void()> onComplete;
    double elapsed = 0.0;
    bool started = false;
    bool dead = false;

    float Shaped(double progress) const {
        float p = static_cast<float>(progress);
        // A curve, when set, takes precedence over the ease.
        return curve ? curve->Evaluate(p) : EaseValue(ease, p);
    }
};

struct Registry {
    uint64_t generation = 0;
    uint64_t nextId = 1;
    // Records stay where they are while callbacks run; only their slots move.
    std::vector<std::unique_ptr<TweenRecord>> tweens;
};

Registry& Current() {
    static Registry registry;
    // A new engine generation drops the tweens of the previous one on first access. Ids go on
    // counting, so an old handle cannot match a new tween.
    if (registry.generation != Engine::Generation()) {
        registry.generation = Engine::Generation();
        registry.tweens.clear();
    }
    return registry;
}

TweenRecord* Find(uint64_t id, uint64_t generation) {
    Registry& r = Current();
    if (generation != r.generation) {
        return nullptr;
    }
    // Searched from the back because setters are usually chained right after creation, when the
    // record is last. Ids start at 1, so a default handle's 0 finds nothing.
    for (auto it = r.tweens.rbegin(); it != r.tweens.rend(); ++it) {
        if ((*it)->id == id) {
            return (*it)->dead ? nullptr : it->get();
        }
    }
    return nullptr;
}

// What Cancel matches: a component's game object, else the object itself.
const Object* KeyOf(const Object* target) {
    if (auto* c = dynamic_cast<const Component*>(target)) {
        return c->gameObject;
    }
    return target;
}

// Moves one tween on by a step of its clock: waits out the delay, runs begin once, then applies
// either the value within the current pass or the final one.
void Advance(TweenRecord& t, float step) {
    // A negative step counts as 0, so time never runs backwards.
    const double elapsed = t.elapsed + std::max(0.0f, step);
    t.elapsed = elapsed;
    if (elapsed < t.delay) {
        return;
    }
    if (!t.started) {
        t.started = true;
        if (t.begin) {
            t.begin();
        }
        // Nothing is written if the tween was cancelled while begin ran.
        if (t.dead) {
            return;
        }
    }
    // Time beyond the delay counts at once: a delay of 0.1 and a first step of 0.25 start the
    // tween 0.15 in.
    const double active = elapsed - t.delay;
    // A zero duration counts as endlessly many passes, so a tween with a finite loop count
    // completes in this same call.
    const double passes = t.duration > 0.0f ? active / t.duration : std::numeric_limits<double>::infinity();
    if (t.loops >= 0 && passes >= std::max(1, t.loops)) {
        // The final value depends on the direction of the last pass: PingPong with 2 loops has
        // last = 1, runs backwards and ends at progress 0; with 3 loops it ends at 1.
        const int last = std::max(1, t.loops) - 1;
        const bool forward = t.loopType == TweenLoop::Restart || last % 2 == 0;
        t.apply(t.Shaped(forward ? 1.0 : 0.0));
        t.dead = true;
        if (t.onComplete) {
            // Moved out first: the callback may start new tweens or cancel others.
            auto done = std::move(t.onComplete);
            done();
        }
        return;
    }
    if (!std::isfinite(passes)) {
        // A loop without end over no time: rest at the end.
        t.apply(t.Shaped(1.0));
        return;
    }
    // With a duration of 0.5 and 0.8 seconds active, passes is 1.6: pass 1, fraction 0.6. Restart
    // shapes 0.6; PingPong runs odd passes backwards and shapes 0.4.
    const double pass = std::floor(passes);
    const double fraction = passes - pass;
    const bool forward = t.loopType == TweenLoop::Restart || std::fmod(pass, 2.0) == 0.0;
    t.apply(t.Shaped(forward ? fraction : 1.0 - fraction));
}

template <typename V> V Mix(V from, V to, float e) {
    // Not clamped, so an overshooting ease passes the goal: from 0 to 10 at e = 1.1 gives 11.
    return from + (to - from) * e;
}

struct AlphaTarget {
    Ref<Component> component;
    const AnimatedProperty* property;
    float from = 0.0f;
};

// Looks up each registered property of that name on the object and lists the components found. The
// start values stay 0 until the caller reads them.
std::vector<AlphaTarget> PropertiesOf(GameObject& go, std::string_view name) {
    std::vector<AlphaTarget> found;
    for (const AnimatedProperty* p : AnimatedProperties::FindAll(name)) {
        if (Component* c = p->find(go)) {
            found.push_back({c, p, 0.0f});
        }
    }
    return found;
}

} // namespace

Tween& Tween::SetEase(Ease ease) {
    if (TweenRecord* t = Find(tweenId, generation)) {
        t->ease = ease;
        // Otherwise a curve set earlier would still win in Shaped.
        t->curve.reset();
    }
    return *this;
}

Tween& Tween::SetEase(AnimationCurve curve) {
    if (TweenRecord* t = Find(tweenId, generation)) {
        t->curve = std::move(curve);
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Ignored once started: progress is measured from the end of the delay, so a later change
    // would make the value jump.
    if (TweenRecord* t = Find(tweenId, generation); t && !t->started) {
        t->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    }
    return *this;
}

Tween& Tween::SetLoops(int count, TweenLoop type) {
    if (TweenRecord* t = Find(tweenId, generation)) {
        // Any negative count becomes -1, for ever; 0 becomes 1.
        t->loops = count < 0 ? -1 : std::max(1, count);
        t->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
    if (TweenRecord* t = Find(tweenId, generation)) {
        t->unscaled = unscaled;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (TweenRecord* t = Find(tweenId, generation)) {
        t->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::SetTarget(Object* target) {
    if (TweenRecord* t = Find(tweenId, generation)) {
        // Null unties the tween: with no key, Update no longer ends it for a missing target and
        // Cancel no longer matches it.
        t->target = target;
        t->key = KeyOf(target);
    }
    return *this;
}

bool Tween::IsActive() const {
    return Find(tweenId, generation) != nullptr;
}

void Tween::Cancel() {
    if (TweenRecord* t = Find(tweenId, generation)) {
        t->dead = true;
    }
}

Tween Tweens::Add(Object* target, float duration, std::function<void()> begin,
                  std::function<void(float)> apply) {
    Registry& r = Current();
    auto t = std::make_unique<TweenRecord>();
    t->id = r.nextId++;
    if (target) {
        t->target = target;
        t->key = KeyOf(target);
    }
    // A negative or non-finite duration becomes 0, which ends a finite tween on its first update
    // after the delay.
    t->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    t->begin = std::move(begin);
    t->apply = std::move(apply);
    Tween handle(t->id, r.generation);
    r.tweens.push_back(std::move(t));
    return handle;
}

Tween Tweens::TransformTween(Transform* transform, Vector3 to, float duration,
                             Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3)) {
    if (!transform) {
        return {};
    }
    // Shared by both closures: begin stores the start value here and apply reads it. Reading it
    // that late lets a delayed tween start from wherever the transform is by then.
    auto from = std::make_shared<Vector3>();
    Ref<Transform> ref(transform);
    return Add(
        transform, duration, [ref, from, get] { *from = (ref.Get()->*get)(); },
        [ref, from, to, set](float e) { (ref.Get()->*set)(Mix(*from, to, e)); });
}

Tween Tweens::Move(Transform* transform, Vector3 to, float duration) {
    return TransformTween(transform, to, duration, &Transform::position, &Transform::SetPosition);
}

Tween Tweens::MoveLocal(Transform* transform, Vector3 to, float duration) {
    return TransformTween(transform, to, duration, &Transform::localPosition, &Transform::SetLocalPosition);
}

Tween Tweens::Scale(Transform* transform, Vector3 to, float duration) {
    return TransformTween(transform, to, duration, &Transform::localScale, &Transform::SetLocalScale);
}

Tween Tweens::Rotate(Transform* transform, Vector3 toEulerAngles, float duration) {
    // Angles are mixed as plain numbers, not along the shortest arc: from 350 to 10 passes through
    // 180 halfway.
    return TransformTween(transform, toEulerAngles, duration, &Transform::localEulerAngles,
                          &Transform::SetLocalEulerAngles);
}

Tween Tweens::Alpha(GameObject* object, float to, float duration) {
    if (!object) {
        return {};
    }
    auto targets = std::make_shared<std::vector<AlphaTarget>>();
    Ref<GameObject> ref(object);
    return Add(
        object, duration,
        [ref, targets] {
            // A component with its own alpha (a canvas group) takes that, others their colour's.
            *targets = PropertiesOf(*ref, "alpha");
            // Without this check a component with both properties would be faded twice, by its own
            // alpha and by its colour's.
            for (AlphaTarget& c : PropertiesOf(*ref, "color.a")) {
                bool taken = false;
                for (const AlphaTarget& t : *targets) {
                    taken = taken || t.component.Get() == c.component.Get();
                }
                if (!taken) {
                    targets->push_back(c);
                }
            }
            for (AlphaTarget& t : *targets) {
                t.from = t.property->get(*t.component);
            }
        },
        [targets, to](float e) {
            for (const AlphaTarget& t : *targets) {
                // Components are checked one by one, so losing one leaves the others fading.
                if (Component* c = t.component.Get()) {
                    t.property->set(*c, Mix(t.from, to, e));
                }
            }
        });
}

Tween Tweens::ColorTo(GameObject* object, Color to, float duration) {
    if (!object) {
        return {};
    }
    auto targets = std::make_shared<std::vector<AlphaTarget>>();
    Ref<GameObject> ref(object);
    return Add(
        object, duration,
        [ref, targets] {
            // One entry per component and channel, so a component that registers only some of the
            // channels is tweened on those.
            for (const char* channel : {"color.r", "color.g", "color.b", "color.a"}) {
                for (AlphaTarget& t : PropertiesOf(*ref, channel)) {
                    t.from = t.property->get(*t.component);
                    targets->push_back(t);
                }
            }
        },
        [targets, to](float e) {
            for (const AlphaTarget& t : *targets) {
                if (Component* c = t.component.Get()) {
                    const std::string& n = t.property->name;
                    // The last letter of the property's name picks the goal: "color.g" goes to
                    // to.g, and what is not r, g or b goes to to.a.
                    const float goal = n.back() == 'r'   ? to.r
                                       : n.back() == 'g' ? to.g
                                       : n.back() == 'b' ? to.b
                                                         : to.a;
                    t.property->set(*c, Mix(t.from, goal, e));
                }
            }
        });
}

Tween Tweens::Value(float from, float to, float duration, std::function<void(float)> onUpdate) {
    // The start value is already known, so there is no begin. Without a target the tween runs
    // until it completes or is cancelled, unless SetTarget ties it to an object.
    return Add(nullptr, duration, nullptr, [from, to, onUpdate = std::move(onUpdate)](float e) {
        if (onUpdate) {
            onUpdate(Mix(from, to, e));
        }
    });
}

Tween Tweens::Value(Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> onUpdate) {
    return Add(nullptr, duration, nullptr, [from, to, onUpdate = std::move(onUpdate)](float e) {
        if (onUpdate) {
            onUpdate(Mix(from, to, e));
        }
    });
}

Tween Tweens::Value(Color from, Color to, float duration, std::function<void(Color)> onUpdate) {
    return Add(nullptr, duration, nullptr, [from, to, onUpdate = std::move(onUpdate)](float e) {
        if (onUpdate) {
            onUpdate(Mix(from, to, e));
        }
    });
}

int Tweens::Cancel(const Object* target) {
    // A null key would match every untied tween, such as those made by Value.
    if (!target) {
        return 0;
    }
    const Object* key = KeyOf(target);
    int count = 0;
    for (auto& t : Current().tweens) {
        if (!t->dead && t->key == key) {
            t->dead = true;
            ++count;
        }
    }
    return count;
}

bool Tweens::IsTweening(const Object* target) {
    const Object* key = KeyOf(target);
    for (auto& t : Current().tweens) {
        // The target is checked too, because a tween whose object was destroyed is not marked dead
        // until the next Update.
        if (!t->dead && key && t->key == key && t->target) {
            return true;
        }
    }
    return false;
}

void Tweens::CancelAll() {
    for (auto& t : Current().tweens) {
        // Only marked, so this can be called from a tween's callback; the records go at the end of
        // an Update.
        t->dead = true;
    }
}

int Tweens::Count() {
    int count = 0;
    for (auto& t : Current().tweens) {
        count += t->dead ? 0 : 1;
    }
    return count;
}

void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
    Registry& r = Current();
    // Tweens made during this pass start with the next one.
    const size_t count = r.tweens.size();
    for (size_t i = 0; i < count; ++i) {
        TweenRecord* t = r.tweens[i].get();
        // Cancelled since the last pass, or by a callback earlier in this one.
        if (t->dead) {
            continue;
        }
        // Tied to an object that has since been destroyed: it ends here without its completion
        // callback. The key test spares tweens that never had a target.
        if (t->key && !t->target) {
            t->dead = true;
            continue;
        }
        Advance(*t, t->unscaled ? unscaledDeltaTime : deltaTime);
    }
    // Erasing only after the loop keeps the indices above valid while callbacks run.
    std::erase_if(r.tweens, [](const std::unique_ptr<TweenRecord>& t) { return t->dead; });
}

} // namespace engine
