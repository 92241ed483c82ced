/*
 * Scrolls a content rectangle behind a view by drag, inertia, spring-back or scrollbar. The steps
 * share viewBounds and contentBounds, both in the view's own units, which UpdateBounds refreshes
 * and CalculateOffset compares to find how far the content is out of place. The drag handlers move
 * the content directly, and LateUpdate does the movement after a release, measures velocity during
 * a drag, and then updates the scrollbars and listeners. Positions are written in anchored units,
 * so distances pass through unitsPerAnchored on the way.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/ui/Scrollbar.h"

#include <cmath>

namespace engine::ui {

namespace {

float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// How far the content goes past its limit when pulled overStretching beyond it: less and less.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.0f) {
        return 0.0f;
    }
    // The result approaches viewSize but does not reach it: a pull of 200 over a view of 200 gives
    // (1 - 1/1.55) * 200, about 71. The sign follows the pull.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching < 0.0f ? -1.0f : 1.0f);
}

} // namespace

void ScrollRect::Describe(FieldList<ScrollRect>& f) {
    f.EnumNames<MovementType>({{"Unrestricted", MovementType::Unrestricted},
                               {"Elastic", MovementType::Elastic},
                               {"Clamped", MovementType::Clamped}});
    f.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar);
}

RectTransform* ScrollRect::ViewRect() {
    if (RectTransform* v = viewport.Get()) {
        return v;
    }
    return GetComponent<RectTransform>();
}

// Reads the current frames, so it reflects changes made since the last layout. On false the bounds
// keep their earlier values and callers must not go on to use them.
bool ScrollRect::UpdateBounds() {
    RectTransform* c = content.Get();
    RectTransform* v = ViewRect();
    if (!c || !v) {
        if (!warnedContent) {
            warnedContent = true;
            Log::Warning("UI: scroll view '{}' has no {}; it does not scroll", gameObject->name,
                         c ? "viewport" : "content");
        }
        return false;
    }
    const RectFrame view = v->CurrentFrame();
    const RectFrame cf = c->CurrentFrame();
    viewBounds = {{view.rect.xMin(), view.rect.yMin()}, {view.rect.xMax(), view.rect.yMax()}};
    const Rect cw = cf.World();
    // The content's corners go through screen pixels into view units, so a content scaled
    // differently from the view is still measured correctly.
    Bounds b{view.ToLocal(cw.min()), view.ToLocal(cw.max())};
    // A content smaller than the view counts as the view's size, placed by its pivot.
    const Vector2 viewSize = viewBounds.size();
    for (int a = 0; a < 2; ++a) {
        const float excess = At(viewSize, a) - (At(b.max, a) - At(b.min, a));
        if (excess > 0.0f) {
            // View height 100, content 40 and pivot y 1 leave an excess of 60: min drops by 60 and
            // max stays, so the content rests against the top.
            const float p = At(c->pivot, a);
            At(b.min, a) -= excess * p;
            At(b.max, a) += excess * (1.0f - p);
        }
    }
    contentBounds = b;
    // Anchored positions are in the content parent's units.
    const Transform* parent = c->transform->parent();
    const Vector2 parentScale = parent ? FrameOf(const_cast<Transform*>(parent)).scale : Vector2::one;
    for (int a = 0; a < 2; ++a) {
        // If the content's parent has half the view's scale this is 0.5, and 10 anchored units
        // move the content by 5 view units. A view scale of 0 falls back to 1 to avoid the
        // division.
        const float vs = At(view.scale, a);
        At(unitsPerAnchored, a) = vs != 0.0f ? At(parentScale, a) / vs : 1.0f;
    }
    return true;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) {
        return offset;
    }
    const Vector2 min = contentBounds.min + delta;
    const Vector2 max = contentBounds.max + delta;
    if (horizontal) {
        // UpdateBounds has widened the content to at least the view's size, so one correction per
        // axis is enough. View 0 to 100 with content 10 to 210 gives -10.
        if (min.x > viewBounds.min.x) {
            offset.x = viewBounds.min.x - min.x;
        } else if (max.x < viewBounds.max.x) {
            offset.x = viewBounds.max.x - max.x;
        }
    }
    if (vertical) {
        if (max.y < viewBounds.max.y) {
            offset.y = viewBounds.max.y - max.y;
        } else if (min.y > viewBounds.min.y) {
            offset.y = viewBounds.min.y - min.y;
        }
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) {
        return;
    }
    // A locked axis keeps the content's present coordinate, whatever the caller worked out.
    if (!horizontal) {
        position.x = c->anchoredPosition.x;
    }
    if (!vertical) {
        position.y = c->anchoredPosition.y;
    }
    position = RectMath::Finite(position);
    if (position.x != c->anchoredPosition.x || position.y != c->anchoredPosition.y) {
        c->anchoredPosition = position;
        // The stored bounds describe the old place until this runs, and LateUpdate calls
        // CalculateOffset again right after moving the content.
        UpdateBounds();
    }
}

Vector2 ScrollRect::normalizedPosition() {
    if (!UpdateBounds()) {
        return {};
    }
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        const float hidden = At(contentBounds.size(), a) - At(viewBounds.size(), a);
        if (hidden <= 0.0f) {
            // With nothing hidden there is no range to divide by, so the answer is one of the two
            // ends: 1 if the content starts before the view's minimum edge, else 0.
            At(out, a) = At(viewBounds.min, a) > At(contentBounds.min, a) ? 1.0f : 0.0f;
        } else {
            // Content 300 in a view of 100 hides 200; a content minimum 50 below the view's gives
            // 0.25.
            At(out, a) = (At(viewBounds.min, a) - At(contentBounds.min, a)) / hidden;
        }
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c || !UpdateBounds()) {
        return;
    }
    value = RectMath::Finite(value);
    const float hidden = At(contentBounds.size(), axis) - At(viewBounds.size(), axis);
    // The inverse of normalizedPosition: 0.25 with 200 hidden puts the content's minimum 50 below
    // the view's. The value is not clamped, so a number outside 0 to 1 places the content past its
    // limit.
    const float wantedMin = At(viewBounds.min, axis) - value * hidden;
    const float k = At(unitsPerAnchored, axis);
    Vector2 anchored = c->anchoredPosition;
    const float next =
        At(anchored, axis) + (wantedMin - At(contentBounds.min, axis)) / (k != 0.0f ? k : 1.0f);
    // A change of 0.01 or less is dropped and leaves the velocity alone; a larger one clears it,
    // so that old inertia does not carry the content away from the place just set.
    if (std::fabs(At(anchored, axis) - next) > 0.01f) {
        At(anchored, axis) = next;
        c->anchoredPosition = anchored;
        At(velocity, axis) = 0.0f;
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity = Vector2::zero;
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    RectTransform* v = ViewRect();
    if (!v || !content.Get() || !UpdateBounds()) {
        return;
    }
    // OnDrag measures from these two starting points and not from the previous event, so the
    // elastic resistance does not build up from one event to the next.
    pointerStartLocal = v->CurrentFrame().ToLocal(eventData.position);
    contentStartPosition = content->anchoredPosition;
    isDragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    RectTransform* v = ViewRect();
    if (!isDragging || !v || !content.Get() || !UpdateBounds()) {
        return;
    }
    const Vector2 local = v->CurrentFrame().ToLocal(eventData.position);
    const Vector2 k = unitsPerAnchored;
    const Vector2 pointerDelta = local - pointerStartLocal;
    // A pointer 30 view units from its start with k 0.5 asks for 60 anchored units.
    Vector2 position = contentStartPosition + Vector2(pointerDelta.x / k.x, pointerDelta.y / k.y);
    const Vector2 moved = position - content->anchoredPosition;
    // The bounds belong to the content's present place, so the offset is asked for the step from
    // there, not from the start of the drag.
    const Vector2 offset = CalculateOffset({moved.x * k.x, moved.y * k.y});
    position += Vector2(offset.x / k.x, offset.y / k.y);
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0.0f) {
            // The position is already back at the limit, and the softened pull is now added beyond
            // it. Offset is opposite to the pull, hence the minus: an offset of -200 in a view 200
            // wide leaves the content about 71 past the edge.
            position.x -= RubberDelta(offset.x, viewBounds.size().x) / k.x;
        }
        if (offset.y != 0.0f) {
            position.y -= RubberDelta(offset.y, viewBounds.size().y) / k.y;
        }
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // Velocity is kept, and LateUpdate uses it for inertia or the spring.
    isDragging = false;
}

void ScrollRect::OnEnable() {
    isDragging = false;
    hasPrev = false;
    velocity = Vector2::zero;
    auto listen = [this](Ref<Scrollbar>& source, Ref<Scrollbar>& listened, int& id, int axis) {
        if (Scrollbar* s = source.Get()) {
            id = s->valueChanged.Add([this, axis](float v) { SetNormalizedPosition(v, axis); });
            // Remembers the bar actually subscribed to, as the authored reference may point
            // elsewhere by the time OnDisable removes the listener. The callback holds this, so it
            // must not outlive the component.
            listened = s;
        }
    };
    listen(horizontalScrollbar, hListened, hListener, 0);
    listen(verticalScrollbar, vListened, vListener, 1);
}

void ScrollRect::OnDisable() {
    if (Scrollbar* s = hListened.Get()) {
        s->valueChanged.Remove(hListener);
    }
    if (Scrollbar* s = vListened.Get()) {
        s->valueChanged.Remove(vListener);
    }
    hListened = nullptr;
    vListened = nullptr;
    isDragging = false;
    velocity = Vector2::zero;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    const Vector2 n = normalizedPosition();
    Scrollbar* bars[2] = {horizontalScrollbar.Get(), verticalScrollbar.Get()};
    for (int a = 0; a < 2; ++a) {
        if (!bars[a]) {
            continue;
        }
        const float contentSize = At(contentBounds.size(), a);
        // View 100 over content 400 gives 0.25. Pulled 20 past the limit it shrinks to 0.2, so the
        // handle shows the overstretch.
        bars[a]->size =
            contentSize > 0.0f
                ? Mathf::Clamp01((At(viewBounds.size(), a) - std::fabs(At(offset, a))) / contentSize)
                : 1.0f;
        // A notifying setter would reach the listener from OnEnable, which may move the content
        // and clear its velocity.
        bars[a]->SetValueWithoutNotify(At(n, a));
    }
}

void ScrollRect::LateUpdate() {
    if (!UpdateBounds()) {
        return;
    }
    RectTransform* c = content.Get();
    const float dt = Time::unscaledDeltaTime;
    const Vector2 k = unitsPerAnchored;
    Vector2 offset = CalculateOffset(Vector2::zero);
    if (!isDragging && (offset != Vector2::zero || velocity != Vector2::zero) && dt > 0.0f) {
        Vector2 position = c->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && At(offset, a) != 0.0f) {
                float speed = At(velocity, a);
                // Zero or negative elasticity becomes a tiny time, which brings the content back
                // almost at once.
                const float smooth = elasticity > 0.0f ? elasticity : 0.0001f;
                const float target = At(c->anchoredPosition, a) + At(offset, a) / At(k, a);
                At(position, a) =
                    Mathf::SmoothDamp(At(c->anchoredPosition, a), target, speed, smooth, Mathf::Infinity, dt);
                // Speeds under 1 unit per second count as rest, otherwise the movement would trail
                // on in ever smaller steps.
                if (std::fabs(speed) < 1.0f) {
                    speed = 0.0f;
                }
                At(velocity, a) = speed;
            } else if (inertia) {
                // The power makes the slowdown independent of frame rate: two steps of 0.5 s at
                // 0.135 each keep about 0.367, together 0.135.
                At(velocity, a) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(velocity, a)) < 1.0f) {
                    At(velocity, a) = 0.0f;
                }
                At(position, a) += At(velocity, a) * dt;
            } else {
                At(velocity, a) = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped) {
            const Vector2 moved = position - c->anchoredPosition;
            const Vector2 clampOffset = CalculateOffset({moved.x * k.x, moved.y * k.y});
            position += Vector2(clampOffset.x / k.x, clampOffset.y / k.y);
        }
        SetContentAnchoredPosition(position);
    }
    if (isDragging && inertia && dt > 0.0f && hasPrev) {
        // Velocity is taken from the content's real movement, so elastic resistance is included.
        // The blend smooths out jerky input: at dt 0.02 it takes a fifth of the difference.
        // hasPrev guards against a prevPosition not yet recorded.
        const Vector2 fresh = (c->anchoredPosition - prevPosition) / dt;
        velocity = Vector2::Lerp(velocity, fresh, dt * 10.0f);
    }
    if (!horizontal) {
        velocity.x = 0.0f;
    }
    if (!vertical) {
        velocity.y = 0.0f;
    }
    // Computed again because the content may have moved above; the scrollbar size depends on it.
    offset = CalculateOffset(Vector2::zero);
    const bool moved =
        !hasPrev || c->anchoredPosition.x != prevPosition.x || c->anchoredPosition.y != prevPosition.y;
    UpdateScrollbars(offset);
    if (moved) {
        onValueChanged.Invoke(normalizedPosition());
    }
    // Read after the event, so a position set by a listener does not raise the event again in the
    // next frame.
    prevPosition = c->anchoredPosition;
    hasPrev = true;
}

} // namespace engine::ui
