#pragma once

#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Matrix3.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/VectorTools.h"
