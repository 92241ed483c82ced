#pragma once

// Small helpers the renderer's parts share. Private to engine/render.

#include "engine/core/Bounds.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Transform.h"

namespace engine::detail {

inline Matrix4x4 LocalToWorld(const Transform* t) {
    Matrix4x4 m = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
    for (const Transform* p = t->parent(); p; p = p->parent()) {
        m = Matrix4x4::TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
    }
    return m;
}

// The world box around a local box carried by m.
inline Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    Vector3 c = m.MultiplyPoint3x4(local.center);
    Vector3 e;
    for (int row = 0; row < 3; ++row) {
        float v = std::abs(m(row, 0)) * local.extents.x + std::abs(m(row, 1)) * local.extents.y +
                  std::abs(m(row, 2)) * local.extents.z;
        (row == 0 ? e.x : row == 1 ? e.y : e.z) = v;
    }
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

} // namespace engine::detail
