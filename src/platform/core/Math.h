#pragma once

#include <cstdint>
// Maths types and helpers used by the engine and game code.
//
// Conventions: y is up, z is forward, x is right (a left-handed frame as seen on screen); angles in the
// API are degrees; Euler angles (x, y, z) apply the z rotation first, then x, then y, i.e.
// rotation = Ry * Rx * Rz. Quaternions are GLM's (w, x, y, z); rotating a vector is `q * v`.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace hp {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

/// RGBA colour with components in [0, 1].
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

namespace Vec3 {
inline const Vector3 zero{0, 0, 0};
inline const Vector3 one{1, 1, 1};
inline const Vector3 up{0, 1, 0};
inline const Vector3 down{0, -1, 0};
inline const Vector3 forward{0, 0, 1};
inline const Vector3 back{0, 0, -1};
inline const Vector3 right{1, 0, 0};
inline const Vector3 left{-1, 0, 0};
}  // namespace Vec3

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1.17549435e-38f;

inline float Clamp(float v, float lo, float hi) {
    return std::max(lo, std::min(hi, v));
}
/// a + b, held at the int's limits instead of overflowing (balances and counters that outside
/// input or long play can push that far).
inline int SaturatingAdd(int a, int b) {
    int out;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT32_MAX : INT32_MIN;
    return out;
}
/// a - b, held at the int's limits.
inline int SaturatingSub(int a, int b) {
    int out;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? INT32_MAX : INT32_MIN;
    return out;
}

inline int Clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
/// Linear interpolation with t clamped to [0, 1].
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
/// Moves `current` toward `target` by at most `maxDelta`.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
/// True when a and b differ by less than a relative epsilon (as game code compares floats).
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
/// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
inline float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
inline int Sign(float v) {
    return v >= 0.0f ? 1 : -1;
}
}  // namespace Mathf

// ---- vectors ----
inline float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}
inline float Magnitude(const Vector3& v) {
    return glm::length(v);
}
inline float SqrMagnitude(const Vector3& v) {
    return glm::dot(v, v);
}
/// Unit vector along v, or zero when v is (nearly) zero.
inline Vector3 Normalized(const Vector3& v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector3(0.0f);
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return glm::cross(a, b);
}
inline float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Mathf::Clamp01(t);
}
inline Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float m = glm::length(d);
    if (m <= maxDelta || m == 0.0f) return target;
    return current + d / m * maxDelta;
}
inline Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < Mathf::Epsilon) return v;
    return v - normal * glm::dot(v, normal) / sq;
}
/// Unsigned angle between two vectors in degrees, in [0, 180].
float Angle(const Vector3& from, const Vector3& to);
/// Signed angle from `from` to `to` around `axis` in degrees, in [-180, 180].
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);

// ---- rotations ----
/// Rotation from Euler angles in degrees (z applied first, then x, then y).
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& e) {
    return Euler(e.x, e.y, e.z);
}
/// Euler angles in degrees of a rotation, each in [0, 360), inverse of Euler().
Vector3 EulerAngles(const Quaternion& q);
/// Rotation of `angle` degrees about `axis`.
Quaternion AngleAxis(float angle, const Vector3& axis);
/// Rotation whose forward (z) is `forward` and whose up is as close to `up` as possible; identity for a
/// zero forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vec3::up);
/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
/// Spherical interpolation with t clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
/// Rotates `from` toward `to` by at most `maxDegrees`.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
/// Rotation that turns direction `from` onto direction `to`.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
inline const Quaternion QuatIdentity{1.0f, 0.0f, 0.0f, 0.0f};

}  // namespace hp
