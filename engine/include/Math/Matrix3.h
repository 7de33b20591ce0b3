#pragma once

#include "Math/Vector3.h"

namespace Orvel
{

// A 3 x 3 float matrix stored as three columns; column k is the image of the k-th unit axis.
// M * v = v.x * column 0 + v.y * column 1 + v.z * column 2. Identity by default.
struct Matrix3
{
    Vector3 mColumn[3] = {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)};

    static const Matrix3 Identity;

    constexpr Matrix3() = default;
    constexpr Matrix3(const Vector3& column0, const Vector3& column1, const Vector3& column2)
        : mColumn{column0, column1, column2}
    {
    }

    const Vector3& getColumn(int k) const { return mColumn[k]; }
    void setColumn(int k, const Vector3& column) { mColumn[k] = column; }
    // Element in row `row` of column `column`.
    float at(int row, int column) const;

    Vector3 operator*(const Vector3& v) const { return mColumn[0] * v.x + mColumn[1] * v.y + mColumn[2] * v.z; }
    // (A * B) * v = A * (B * v).
    Matrix3 operator*(const Matrix3& o) const
    {
        return Matrix3(*this * o.mColumn[0], *this * o.mColumn[1], *this * o.mColumn[2]);
    }
    bool operator==(const Matrix3& o) const
    {
        return mColumn[0] == o.mColumn[0] && mColumn[1] == o.mColumn[1] && mColumn[2] == o.mColumn[2];
    }
    bool operator!=(const Matrix3& o) const { return !(*this == o); }

    float getDeterminant() const;
    Matrix3 getTransposed() const;

    // Replaces the matrix by its inverse. A singular matrix (zero determinant, reachable through
    // content such as a node scaled to 0) is logged and replaced by the identity, so the result stays
    // usable; returns false in that case.
    bool invert();

    // Rotation by angles.x about X, then angles.y about Y, then angles.z about Z (radians): Rz Ry Rx.
    Matrix3& rotationZYX(const Vector3& angles);
    // The diagonal matrix of the factors.
    Matrix3& scale(const Vector3& factors);
    // Column 0 = (1, 0, 0), column 1 = (sin angle, cos angle, 0), column 2 = (0, 0, 1).
    Matrix3& skewGradient(float angle);
};

inline const Matrix3 Matrix3::Identity;

} // namespace Orvel
