#pragma once

#include "engine/physics/detail/PhysicsLive.h"
