// The matrices of a mesh: from its local axes to the mesh matrix and back, and the
// keyframer pivot. Matrices are OpenGL column-major (m[col * 4 + row]).
#pragma once
#include "render/vecmath.h"

// The matrix whose rows 0..2 are the axes, no translation.
Matrix4 axesMatrix(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis);

// Rows 0..2 each divided by their own squared length; translation kept, bottom row
// (0, 0, 0, 1). A row of zero or non-finite length becomes zero instead of dividing
// by zero, so no NaN reaches the matrix.
Matrix4 rowScaledInverse(const Matrix4& m);

// Inverse of an affine matrix whose rows 0..2 are orthogonal: row i of the result is
// column i of m divided by the squared length of row i of m, the translation follows.
// The exact inverse of a rotation with translation. Rows of zero or non-finite length
// give zero rows, as above.
Matrix4 affineInverse(const Matrix4& m);

// Moves the mesh matrix's translation by -p and recomputes the inverse. A pivot that
// would leave a non-finite translation is ignored (false).
bool applyPivot(Matrix4& meshMatrix, Matrix4& meshMatrixInverse, const Vec3& p);
