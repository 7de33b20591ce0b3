/*
 * Three-component counterpart of the Vector2 arithmetic: the operators work per axis, while dot()
 * and cross() combine axes. length(), distance() and normalize() pass through lengthSquared(), so
 * its range limits theirs. Nothing of Vector2 is included here, which lets Vector2.h include this
 * header for its conversion without a cycle.
 */
#pragma once

#include <cmath>

namespace Orvel
{

// A three-component float vector: scene-node positions, pivots, scales and angles.
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const Vector3 One;
    static const Vector3 UnitX;
    static const Vector3 UnitY;
    static const Vector3 UnitZ;

    constexpr Vector3() = default;
    constexpr Vector3(float xValue, float yValue, float zValue)
        : x(xValue)
        , y(yValue)
        , z(zValue)
    {
    }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Vector3 operator/(const Vector3& o) const { return {x / o.x, y / o.y, z / o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(const Vector3& o)
    {
        x *= o.x;
        y *= o.y;
        z *= o.z;
        return *this;
    }
    Vector3& operator/=(const Vector3& o)
    {
        x /= o.x;
        y /= o.y;
        z /= o.z;
        return *this;
    }
    Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Exact comparison with no tolerance, so values reached by different rounding may differ; a
    // NaN component makes a vector unequal even to itself.
    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }

    constexpr float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3 cross(const Vector3& o) const
    {
        // UnitX cross UnitY gives (0, 0, 1); swapping the operands flips the sign, and parallel
        // inputs give the zero vector, up to rounding.
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // Squares overflow to infinity once a component passes about 1.8e19; normalize() then divides
    // by an infinite length and turns finite components into zero. Comparing squared lengths
    // avoids the square root.
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vector3& o) const { return (*this - o).length(); }

    // Makes the vector unit length when its length is above 1e-8 (otherwise leaves it unchanged) and
    // returns the length it had.
    float normalize()
    {
        // Taken before any component changes, so all three are divided by the same value.
        const float len = length();
        if (len > 1e-8f)
        {
            x /= len;
            y /= len;
            z /= len;
        }
        return len;
    }

    // a + t (b - a).
    static constexpr Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
};

// Lets the scalar stand on the left, as in 2.0f * v; the member operator covers only v * s.
inline constexpr Vector3 operator*(float s, const Vector3& v)
{
    return v * s;
}
inline constexpr float dot(const Vector3& a, const Vector3& b)
{
    return a.dot(b);
}
inline float distance(const Vector3& a, const Vector3& b)
{
    return a.distance(b);
}

inline const Vector3 Vector3::One(1.0f, 1.0f, 1.0f);
inline const Vector3 Vector3::UnitX(1.0f, 0.0f, 0.0f);
inline const Vector3 Vector3::UnitY(0.0f, 1.0f, 0.0f);
inline const Vector3 Vector3::UnitZ(0.0f, 0.0f, 1.0f);

} // namespace Orvel
