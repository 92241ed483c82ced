/*
 * Builds rotations from angles, axes and directions, blends them and turns them back into degrees.
 * Euler applies z first, then x, then y, and eulerAngles takes the same order apart, so the two
 * must change together. Much of the trigonometry runs in double and is narrowed to float at the
 * end. LookRotation falls back on FromToRotation, which uses AngleAxis for opposite directions,
 * while Slerp and RotateTowards both end in SlerpUnclamped.
 */
#include "engine/core/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

struct DQuat {
    double x, y, z, w;
    // The product applies r first, then this one.
    DQuat operator*(const DQuat& r) const {
        return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
                w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
    }
};

// The axis must have unit length. The angle is halved because a quaternion acts on both sides of a
// vector: 90 degrees about y is (0, 0.7071, 0, 0.7071).
DQuat AxisAngle(double ax, double ay, double az, double degrees) {
    double half = degrees * kDeg2Rad * 0.5;
    double s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}

// Takes a pure rotation, named by row then column. Each branch solves first for a component that
// is large enough, since s is four times that component and divides the rest. A half turn about x
// has diagonal 1, -1, -1: the trace is -1, s is 4, qx is 1 and qw is 0.
Quaternion FromMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                      double m21, double m22) {
    double tr = m00 + m11 + m22;
    double qx, qy, qz, qw;
    if (tr > 0.0) {
        double s = std::sqrt(tr + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    return Quaternion::Normalize(
        {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)});
}

// Degrees into [0, 360); values a hair below 360 are float noise around 0.
float NormalizeAngle(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0) {
        a += 360.0;
    }
    // A tiny negative angle such as -0.00001 has just become 359.99999, which would read as a full
    // turn.
    if (a >= 360.0 - 1e-4) {
        a = 0.0;
    }
    return static_cast<float>(a);
}

} // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    DQuat q = AxisAngle(0, 1, 0, y) * AxisAngle(1, 0, 0, x) * AxisAngle(0, 0, 1, z);
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

Quaternion Quaternion::AngleAxis(float angleDegrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) {
        return identity;
    }
    DQuat q = AxisAngle(n.x, n.y, n.z, angleDegrees);
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

Quaternion Quaternion::Normalize(Quaternion q) {
    // Too short to hold a direction, a near-zero quaternion becomes the identity instead of being
    // divided by almost nothing.
    double len = std::sqrt(static_cast<double>(Dot(q, q)));
    if (len < 1e-12) {
        return identity;
    }
    return {static_cast<float>(q.x / len), static_cast<float>(q.y / len), static_cast<float>(q.z / len),
            static_cast<float>(q.w / len)};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v + 2w(q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    // Two cross products do the work of a full matrix, but the formula holds only for a unit
    // quaternion.
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

Vector3 Quaternion::eulerAngles() const {
    double qx = x, qy = y, qz = z, qw = w;
    double n = qx * qx + qy * qy + qz * qz + qw * qw;
    if (n < 1e-12) {
        return {};
    }
    // Dividing by the squared length makes the matrix entries right even when the quaternion is
    // not normalized.
    double s = 2.0 / n;
    double m00 = 1.0 - s * (qy * qy + qz * qz);
    double m02 = s * (qx * qz + qy * qw);
    double m10 = s * (qx * qy + qz * qw);
    double m11 = 1.0 - s * (qx * qx + qz * qz);
    double m12 = s * (qy * qz - qx * qw);
    double m20 = s * (qx * qz - qy * qw);
    double m22 = 1.0 - s * (qx * qx + qy * qy);
    // R = Ry * Rx * Rz, so m12 = -sin(x).
    double sx = std::clamp(-m12, -1.0, 1.0);
    double ex, ey, ez;
    // m02, m22, m10 and m11 all carry a factor cos(x), which fades to noise here, so yaw has to
    // come from m20 and m00.
    if (std::fabs(sx) > 0.9999995) {
        // Looking straight up or down: roll and yaw share an axis, so put it all in yaw.
        ex = std::asin(sx) * kRad2Deg;
        ey = std::atan2(-m20, m00) * kRad2Deg;
        ez = 0.0;
    } else {
        ex = std::asin(sx) * kRad2Deg;
        ey = std::atan2(m02, m22) * kRad2Deg;
        ez = std::atan2(m10, m11) * kRad2Deg;
    }
    return {NormalizeAngle(ex), NormalizeAngle(ey), NormalizeAngle(ez)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) {
        return identity;
    }
    // Up cross forward gives right, as y cross z gives x. Its length shrinks with the angle
    // between them, hence the test and the later Normalize.
    Vector3 r = Vector3::Cross(upwards, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Forward runs along up: any roll is as good; turn the z axis onto forward.
        return FromToRotation(Vector3::forward, f);
    }
    r.Normalize();
    // The true up is rebuilt at right angles to the other two; upwards is only a hint and need not
    // be perpendicular to forward.
    Vector3 u = Vector3::Cross(f, r);
    return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) {
        return identity;
    }
    float d = Vector3::Dot(a, b);
    if (d > 0.999999f) {
        return identity;
    }
    // For opposite directions both the cross product and 1 + d vanish, so a half turn about any
    // perpendicular axis is used. Crossing with right fails when a lies along x, and then up
    // serves.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right, a);
        if (axis.sqrMagnitude() < 1e-6f) {
            axis = Vector3::Cross(Vector3::up, a);
        }
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and w is 1 + cos, which stand in the ratio of the half
    // angle's sine and cosine, so normalizing replaces the trigonometry. Perpendicular inputs give
    // lengths 1 and 1, a 90 degree turn.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    double cosom = Dot(a, b);
    double sign = 1.0;
    // q and -q are the same rotation; flipping the sign of b's weight takes the shorter way round.
    if (cosom < 0.0) {
        cosom = -cosom;
        sign = -1.0;
    }
    double s0, s1;
    // sinom nears zero for almost equal rotations, so plain linear weights replace the division.
    if (cosom > 0.9999) {
        s0 = 1.0 - t;
        s1 = t;
    } else {
        double omega = std::acos(cosom);
        double sinom = std::sin(omega);
        s0 = std::sin((1.0 - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    s1 *= sign;
    return Normalize({static_cast<float>(s0 * a.x + s1 * b.x), static_cast<float>(s0 * a.y + s1 * b.y),
                      static_cast<float>(s0 * a.z + s1 * b.z), static_cast<float>(s0 * a.w + s1 * b.w)});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Normalize({a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t,
                      a.z + (sign * b.z - a.z) * t, a.w + (sign * b.w - a.w) * t});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, and the cap keeps acos in its domain.
    // Differences below about 0.16 degrees read as 0.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 0.999999f ? 0.0f : static_cast<float>(std::acos(d) * 2.0 * kRad2Deg);
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Snaps onto the target once the difference is too small to measure, and keeps the division
    // below from dividing by zero.
    if (angle == 0.0f) {
        return to;
    }
    // With 90 degrees to go and a limit of 30, t is one third; the cap at 1 prevents overshoot.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

} // namespace engine
