/*
 * Registers both components and exposes the callable names: "Play" goes through PlayNumber, which
 * casts the integer, and both routes end in MusicManager::OneShot.
 */
#include "game/audio/PlayOneShotSound.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(PlayOneShotSound);
ENGINE_COMPONENT(LoaderChecker);

void PlayOneShotSound::Describe(engine::FieldList<PlayOneShotSound>& f) {
    f.Method("Play", &PlayOneShotSound::PlayNumber);
    f.Method("PlayClick", &PlayOneShotSound::PlayClick);
}

void PlayOneShotSound::Play(MusicManager::SoundType type) {
    MusicManager::OneShot(type);
}

} // namespace quillory
