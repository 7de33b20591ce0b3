/*
 * Supplies two-component float arithmetic: the plain operators return a new value, the compound
 * ones change the vector in place and return it for chaining. Length, distance and normalisation
 * all rest on lengthSquared(), and the free functions forward to the members. Vector3.h is
 * included only after the struct is complete, since just the converting constructor at the end
 * needs its definition.
 */
#pragma once

#include <cmath>

namespace Orvel
{

struct Vector3;

// A two-component float vector: positions, sizes, velocities and texture coordinates.
struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    static const Vector2 Zero;
    static const Vector2 One;
    static const Vector2 UnitX;
    static const Vector2 UnitY;

    constexpr Vector2() = default;
    constexpr Vector2(float xValue, float yValue)
        : x(xValue)
        , y(yValue)
    {
    }
    // Takes x and y and drops z.
    explicit Vector2(const Vector3& v);

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    // Multiplies per axis and gives a vector, (2, 3) * (4, 5) = (8, 15), where dot() gives the
    // scalar 23.
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    // Divisors are not checked: a zero component gives infinity, or NaN for 0 / 0, in that axis.
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(const Vector2& o)
    {
        x *= o.x;
        y *= o.y;
        return *this;
    }
    Vector2& operator/=(const Vector2& o)
    {
        x /= o.x;
        y /= o.y;
        return *this;
    }
    Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr float dot(const Vector2& o) const { return x * o.x + y * o.y; }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vector2& o) const { return (*this - o).length(); }

    // Makes the vector unit length when its length is above 1e-8 (otherwise leaves it unchanged) and
    // returns the length it had.
    float normalize()
    {
        const float len = length();
        // (3, 4) has length 5 and becomes (0.6, 0.8). The threshold keeps a zero vector from being
        // divided by zero, and a NaN length also fails the test.
        if (len > 1e-8f)
        {
            x /= len;
            y /= len;
        }
        return len;
    }

    // a + t (b - a).
    static constexpr Vector2 lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
};

inline constexpr Vector2 operator*(float s, const Vector2& v)
{
    return v * s;
}
inline constexpr float dot(const Vector2& a, const Vector2& b)
{
    return a.dot(b);
}
inline float distance(const Vector2& a, const Vector2& b)
{
    return a.distance(b);
}

// Defined outside the struct because a static member of the struct's own type needs that type
// complete; inline lets several source files include the definition.
inline const Vector2 Vector2::Zero(0.0f, 0.0f);
inline const Vector2 Vector2::One(1.0f, 1.0f);
inline const Vector2 Vector2::UnitX(1.0f, 0.0f);
inline const Vector2 Vector2::UnitY(0.0f, 1.0f);

} // namespace Orvel

#include "Math/Vector3.h"

namespace Orvel
{
inline Vector2::Vector2(const Vector3& v)
    : x(v.x)
    , y(v.y)
{
}
} // namespace Orvel
