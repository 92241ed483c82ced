/*
 * Builds, multiplies and inverts the float matrices for translation, rotation, scale and
 * projection. A default-constructed matrix is the identity, so most factories write only the cells
 * that differ from it, while sums and Perspective start from Zero. Products compose right to left:
 * a * b applies b first. Points go through MultiplyPoint or MultiplyPoint3x4, directions through
 * MultiplyVector. Methods that yield a matrix return a new one and leave their operands as they
 * were.
 */
#pragma once

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

#include <cmath>

namespace engine {

// A 4x4 float matrix stored column by column (m[column * 4 + row]), acting on column vectors.
struct Matrix4x4 {
    // Cells 12 to 14 hold the translation, and 3, 7, 11 and 15 form the bottom row, which is 0 0 0
    // 1 in an affine matrix.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 Identity() { return {}; }
    // The loop is needed because a plain Matrix4x4 starts as the identity, not as zeros.
    static constexpr Matrix4x4 Zero() {
        Matrix4x4 r;
        for (float& v : r.m) {
            v = 0.0f;
        }
        return r;
    }

    // Row comes first although storage is by column: (0, 3) reads m[12], the x translation. Both
    // indices must be 0 to 3.
    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }

    // Column c of the result is the sum of this matrix's columns, each weighted by one entry of
    // o's column c. The sums accumulate in r, so it has to start at zero.
    constexpr Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r = Zero();
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) {
                float b = o.m[c * 4 + k];
                for (int row = 0; row < 4; ++row) {
                    r.m[c * 4 + row] += m[k * 4 + row] * b;
                }
            }
        }
        return r;
    }
    // With w = 1 the last column is added in full and the vector moves like a point; with w = 0
    // the translation drops out.
    constexpr Vector4 operator*(Vector4 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }

    // A point through the full matrix, divided by w.
    Vector3 MultiplyPoint(Vector3 p) const {
        Vector4 r = *this * Vector4(p.x, p.y, p.z, 1.0f);
        // A w this close to zero cannot be divided by, so the point is then returned undivided.
        // The test uses the magnitude but the division keeps the sign, so a negative w flips the
        // coordinates.
        float w = std::abs(r.w) > 1e-20f ? r.w : 1.0f;
        return {r.x / w, r.y / w, r.z / w};
    }
    // A point through an affine matrix (no projection).
    constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
        // Ignores the bottom row, so it matches MultiplyPoint only while that row is 0 0 0 1.
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Leaves out the last column, so translation has no effect on a direction. Scale still does:
    // the result is not brought back to unit length.
    constexpr Vector3 MultiplyVector(Vector3 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    // Columns 0 to 2 are where the x, y and z axes end up, scale included; column 3 is the
    // translation.
    constexpr Vector3 GetColumn3(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

    static constexpr Matrix4x4 Translate(Vector3 t) {
        Matrix4x4 r;
        r.m[12] = t.x;
        r.m[13] = t.y;
        r.m[14] = t.z;
        return r;
    }
    static constexpr Matrix4x4 Scale(Vector3 s) {
        Matrix4x4 r;
        r.m[0] = s.x;
        r.m[5] = s.y;
        r.m[10] = s.z;
        return r;
    }
    // Expects a unit quaternion; another length would mix scale and skew into the result. A
    // quarter turn about y, (0, 0.7071, 0, 0.7071), gives yy = 1 and wy = 1, so m[0] = 0, m[2] =
    // -1, m[8] = 1 and m[10] = 0: x turns to -z and z to x.
    static constexpr Matrix4x4 Rotate(Quaternion q) {
        float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
        float xx = q.x * x, yy = q.y * y, zz = q.z * z;
        float xy = q.x * y, xz = q.x * z, yz = q.y * z;
        float wx = q.w * x, wy = q.w * y, wz = q.w * z;
        Matrix4x4 r;
        r.m[0] = 1.0f - (yy + zz);
        r.m[1] = xy + wz;
        r.m[2] = xz - wy;
        r.m[4] = xy - wz;
        r.m[5] = 1.0f - (xx + zz);
        r.m[6] = yz + wx;
        r.m[8] = xz + wy;
        r.m[9] = yz - wx;
        r.m[10] = 1.0f - (xx + yy);
        return r;
    }
    // Equals Translate(t) * Rotate(q) * Scale(s) without the two products.
    static constexpr Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s) {
        Matrix4x4 r = Rotate(q);
        // Scaling whole columns applies s along the object's own axes, before the rotation.
        // Scaling rows instead would stretch the already rotated result.
        for (int i = 0; i < 3; ++i) {
            r.m[i] *= s.x;
            r.m[4 + i] *= s.y;
            r.m[8 + i] *= s.z;
        }
        r.m[12] = t.x;
        r.m[13] = t.y;
        r.m[14] = t.z;
        return r;
    }
    // Clip-space projections as OpenGL takes them (depth -1..1), for a view looking down -z.
    static constexpr Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                                     float zFar) {
        // Maps each range linearly onto -1..1. With left 0 and right 800, m[0] is 0.0025 and m[12]
        // is -1, so x = 400 lands on 0. The z factor is negative because visible points have
        // negative z: z = -zNear gives -1 and z = -zFar gives 1. No range may be empty, since its
        // width is a divisor.
        Matrix4x4 r;
        r.m[0] = 2.0f / (right - left);
        r.m[5] = 2.0f / (top - bottom);
        r.m[10] = -2.0f / (zFar - zNear);
        r.m[12] = -(right + left) / (right - left);
        r.m[13] = -(top + bottom) / (top - bottom);
        r.m[14] = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    // fov is the vertical field of view in degrees.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar) {
        // The cotangent of half the angle: 90 degrees gives 1, and a narrower view gives a larger
        // factor.
        float f = 1.0f / std::tan(fov * 0.5f * 0.017453292f);
        Matrix4x4 r = Zero();
        r.m[0] = f / aspect;
        r.m[5] = f;
        r.m[10] = (zFar + zNear) / (zNear - zFar);
        // Makes the clip w equal to -z, the distance ahead of the eye, so dividing by w shrinks
        // far things. m[15] must stay 0 for this, hence the start from Zero.
        r.m[11] = -1.0f;
        // With zNear 1 and zFar 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z =
        // -3 gives 3 / 3 = 1.
        r.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
        return r;
    }

    Matrix4x4 transpose() const {
        Matrix4x4 r;
        for (int row = 0; row < 4; ++row) {
            for (int c = 0; c < 4; ++c) {
                r(row, c) = (*this)(c, row);
            }
        }
        return r;
    }

    // The inverse; the zero matrix when there is none.
    Matrix4x4 inverse() const {
        const float* a = m;
        float inv[16];
        // Each entry is a signed 3x3 minor, stored already transposed, so dividing by the
        // determinant is all that remains. The minors go to a separate array because every one
        // reads the original cells.
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // The first row of inv times the first column of the matrix, which reuses minors already
        // computed.
        float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
        // The comparison is exact, so a small but valid determinant still inverts: a uniform scale
        // of 0.001 has one of about 1e-9.
        if (det == 0.0f) {
            return Zero();
        }
        Matrix4x4 r;
        for (int i = 0; i < 16; ++i) {
            r.m[i] = inv[i] / det;
        }
        return r;
    }
};

} // namespace engine
