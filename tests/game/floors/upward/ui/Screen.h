#pragma once
#include "game/core/Contract.h"
