#pragma once

#include "engine/core/FieldList.h"
#include "game/core/Singleton.h"
#include "game/settings/LevelPreferences.h"

namespace quillory {

// The online team match's tuning, on a scene object; every value may be authored.
//
// Authored fields: gameTime, puRespawnTime, the four revive prices and levelSettings (the online
// maps' coin and fuel-can counts).
class MultiplayerSettings : public Singleton<MultiplayerSettings> {
public:
    static constexpr int PENALTY_FOR_DISCONNECTION = -70;

    float gameTime = 300;
    float puRespawnTime = 20;
    int reviveFriendMinPrice = 5;
    int reviveFriendMaxPrice = 100;
    int reviveYourMinPrice = 10;
    int reviveYourMaxPrice = 200;
    LevelSettings levelSettings;

    static void Describe(engine::FieldList<MultiplayerSettings>& f);
};

} // namespace quillory
