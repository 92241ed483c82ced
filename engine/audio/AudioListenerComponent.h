#pragma once

#include "engine/audio/AudioVector3.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Vector3.h"

namespace engine {

// Puts the game's one ear (AudioListener) where its object is, facing the object's forward, once a
// frame (AudioSystem). With several, the first enabled one in creation order hears.
class AudioListenerComponent : public Component {
public:
    AudioListenerComponent();
    ~AudioListenerComponent() override;

    static void Describe(FieldList<AudioListenerComponent>&) {}

    // Moves AudioListener to the hearing listener, if there is one.
    static void SyncAll();

    // The world is left-handed and OpenAL right-handed: z turns round, or left and right would swap.
    static AudioVector3 ToAudioSpace(Vector3 world) { return {world.x, world.y, -world.z}; }
};

} // namespace engine
