#include "engine/physics/detail/PhysicsWorldImpl.h"
