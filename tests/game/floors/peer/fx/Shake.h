#pragma once
#include "game/audio/Music.h"
