#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "game/audio/MusicManager.h"

namespace quillory {

// Lets buttons and animation events play a sound by name: "Play" with the sound's number,
// "PlayClick" for the click.
class PlayOneShotSound : public engine::Component {
public:
    static void Describe(engine::FieldList<PlayOneShotSound>& f);

    void Play(MusicManager::SoundType type);
    void PlayClick() { Play(MusicManager::SoundType::Click); }

private:
    void PlayNumber(int type) { Play(static_cast<MusicManager::SoundType>(type)); }
};

// Marks the objects of the loader scene; it does nothing itself.
class LoaderChecker : public engine::Component {
public:
    static void Describe(engine::FieldList<LoaderChecker>& f) { (void)f; }
};

} // namespace quillory
