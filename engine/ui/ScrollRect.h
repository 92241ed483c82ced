#pragma once

#include "engine/core/Event.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

class Scrollbar;

enum class MovementType { Unrestricted, Elastic, Clamped };

// A view that a pointer drags its content through. Authored fields:
//   content             (object path) the moving rectangle
//   viewport            (object path) the visible window, which clips the content; the own object when left
//   out horizontal, vertical true, true   the axes it scrolls along movementType        "Elastic" | "Clamped"
//   | "Unrestricted" elasticity          0.1   seconds the content takes to spring back inside the view
//   inertia             true  the content keeps moving after a release
//   decelerationRate    0.135 the share of velocity left after one second
//   horizontalScrollbar, verticalScrollbar (object paths) scrollbars kept in step both ways
// Movement runs in LateUpdate on the unscaled clock. A missing content is reported once by name.
class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    ScrollRect() : UIBehaviour(KindScrollRect) {}
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    // Raised with the normalized position whenever the content moves.
    Event<Vector2> onValueChanged;

    // Content units per second.
    Vector2 velocity;
    bool dragging() const { return isDragging; }

    // 0 shows the content's left (bottom) edge, 1 its right (top) edge.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    void StopMovement() { velocity = Vector2::zero; }

    RectTransform* ViewRect();

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    static void Describe(FieldList<ScrollRect>& f);

private:
    struct Bounds {
        Vector2 min, max; // in the viewport's own units
        Vector2 size() const { return max - min; }
    };
    bool UpdateBounds();
    // How far the content must move (viewport units) to fill the view, if it moved by delta first.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedPosition(float value, int axis);
    void UpdateScrollbars(Vector2 offset);

    Bounds viewBounds;
    Bounds contentBounds;
    // Viewport units per unit of the content's anchored position, per axis.
    Vector2 unitsPerAnchored{1.0f, 1.0f};
    Vector2 pointerStartLocal;
    Vector2 contentStartPosition;
    Vector2 prevPosition;
    bool hasPrev = false;
    bool isDragging = false;
    bool warnedContent = false;
    int hListener = 0, vListener = 0;
    Ref<Scrollbar> hListened, vListened;
};

} // namespace engine::ui
