#pragma once

#include "tools/soundgen/Synth.h"

#include <string>
#include <vector>

namespace quillory::soundgen {

struct SoundRecipe {
    const char* name; // the file is name.wav; the game loads sounds by these names
    Signal (*make)();
    bool loops = false; // made to repeat seamlessly; a one-shot is trimmed after it dies away
};

// Every sound the game plays, in the order they are written.
const std::vector<SoundRecipe>& SoundRecipes();

// Seeds the shared generator from the name (so each sound is the same whatever else is made) and
// synthesises the sound, normalised to its peak and, for a one-shot, trimmed of its silent tail.
Signal Synthesise(const SoundRecipe& recipe);

} // namespace quillory::soundgen
