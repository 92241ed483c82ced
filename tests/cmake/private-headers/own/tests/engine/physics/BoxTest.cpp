#include "engine/physics/detail/ShapeSizes.h"
