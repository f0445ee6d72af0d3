#include "platform/core/Math.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

namespace hp {

float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    float c = Mathf::Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = Angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0.0f ? -a : a;
}

Quaternion AngleAxis(float angle, const Vector3& axis) {
    Vector3 n = Normalized(axis);
    if (n == Vector3(0.0f)) return QuatIdentity;
    return glm::angleAxis(angle * Mathf::Deg2Rad, n);
}

Quaternion Euler(float x, float y, float z) {
    return AngleAxis(y, Vec3::up) * AngleAxis(x, Vec3::right) * AngleAxis(z, Vec3::forward);
}

Vector3 EulerAngles(const Quaternion& qin) {
    // Decompose R = Ry * Rx * Rz. With m = rotation matrix (column-major in GLM, m[col][row]):
    // m(1,2) = -sin(x); m(0,2) = cos(x) sin(y); m(2,2) = cos(x) cos(y).
    // Near x = +-90 degrees the last two shrink with cos(x), so cos(x) is their length (asin of sin(x)
    // loses the angle there), and z comes from row 0 of Ry^-1 * R = Rx * Rz, which is (cos z, -sin z, 0)
    // whatever x is, so z also absorbs any error of y. Only a true gimbal lock takes the second branch.
    glm::mat3 m = glm::mat3_cast(glm::normalize(qin));
    auto at = [&](int row, int col) { return m[col][row]; };
    float sx = -at(1, 2);
    float cx = std::sqrt(at(0, 2) * at(0, 2) + at(2, 2) * at(2, 2));
    float x, y, z;
    if (cx > 1e-6f) {
        x = std::atan2(sx, cx);
        y = std::atan2(at(0, 2), at(2, 2));
        float sy = std::sin(y), cy = std::cos(y);
        z = std::atan2(sy * at(2, 1) - cy * at(0, 1), cy * at(0, 0) - sy * at(2, 0));
    } else {
        // Gimbal lock: fold the z rotation into y.
        x = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    auto wrap = [](float rad) {
        float d = std::fmod(rad * Mathf::Rad2Deg, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 360.0f - 1e-4f) d = 0.0f;
        return d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalized(forward);
    if (f == Vector3(0.0f)) return QuatIdentity;
    Vector3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        // forward parallel to up: pick any perpendicular right.
        r = glm::cross(std::fabs(f.y) < 0.99f ? Vec3::up : Vec3::forward, f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::normalize(glm::slerp(a, b, Mathf::Clamp01(t)));
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return glm::normalize(glm::slerp(from, to, std::min(1.0f, maxDegrees / angle)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalized(from), b = Normalized(to);
    if (a == Vector3(0.0f) || b == Vector3(0.0f)) return QuatIdentity;
    return glm::rotation(a, b);
}

}  // namespace hp
