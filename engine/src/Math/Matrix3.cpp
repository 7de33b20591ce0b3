/*
 * Computes the determinant, transpose and inverse of a matrix held as three columns, and builds
 * rotations, scales and skews. The builders overwrite the matrix instead of multiplying into it,
 * and return it for chaining.
 */
#include "Math/Matrix3.h"

#include <cmath>

#include "Utilities/Logger.h"

namespace Orvel
{

float Matrix3::at(int row, int column) const
{
    const Vector3& c = mColumn[column];
    // The column must be 0 to 2; a row other than 0 or 1 reads z.
    return row == 0 ? c.x : (row == 1 ? c.y : c.z);
}

float Matrix3::getDeterminant() const
{
    const Vector3& a = mColumn[0];
    const Vector3& b = mColumn[1];
    const Vector3& c = mColumn[2];
    // The triple product is zero when the columns lie in one plane.
    return a.dot(b.cross(c));
}

Matrix3 Matrix3::getTransposed() const
{
    return Matrix3(Vector3(mColumn[0].x, mColumn[1].x, mColumn[2].x), Vector3(mColumn[0].y, mColumn[1].y, mColumn[2].y),
                   Vector3(mColumn[0].z, mColumn[1].z, mColumn[2].z));
}

bool Matrix3::invert()
{
    const float determinant = getDeterminant();
    const float inverseDeterminant = 1.0f / determinant;
    // The second test catches a NaN and a determinant so small that its reciprocal overflows, such
    // as 1e-40.
    if (determinant == 0.0f || !std::isfinite(inverseDeterminant))
    {
        Logger::printf("Orvel", Logger::LS_WARN,
                       "Matrix3::invert: singular matrix (determinant %g), using the identity\n",
                       static_cast<double>(determinant));
        *this = Identity;
        return false;
    }
    // The rows of the inverse are the cross products of column pairs, divided by the determinant.
    const Vector3& a = mColumn[0];
    const Vector3& b = mColumn[1];
    const Vector3& c = mColumn[2];
    // a, b and c refer into this matrix, so all rows are computed before it is overwritten. For a
    // diagonal of 2, 4, 5 the determinant is 40 and row0 starts with 20 / 40 = 0.5.
    const Vector3 row0 = b.cross(c) * inverseDeterminant;
    const Vector3 row1 = c.cross(a) * inverseDeterminant;
    const Vector3 row2 = a.cross(b) * inverseDeterminant;
    *this = Matrix3(row0, row1, row2).getTransposed();
    return true;
}

Matrix3& Matrix3::rotationZYX(const Vector3& angles)
{
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    // Angles are in radians and each Vector3 is a column: a quarter turn about z sends the x axis
    // to the y axis.
    const Matrix3 rx(Vector3(1, 0, 0), Vector3(0, cx, sx), Vector3(0, -sx, cx));
    const Matrix3 ry(Vector3(cy, 0, -sy), Vector3(0, 1, 0), Vector3(sy, 0, cy));
    const Matrix3 rz(Vector3(cz, sz, 0), Vector3(-sz, cz, 0), Vector3(0, 0, 1));
    *this = rz * ry * rx;
    return *this;
}

Matrix3& Matrix3::scale(const Vector3& factors)
{
    *this = Matrix3(Vector3(factors.x, 0, 0), Vector3(0, factors.y, 0), Vector3(0, 0, factors.z));
    return *this;
}

Matrix3& Matrix3::skewGradient(float angle)
{
    *this = Matrix3(Vector3(1, 0, 0), Vector3(std::sin(angle), std::cos(angle), 0), Vector3(0, 0, 1));
    return *this;
}

} // namespace Orvel
