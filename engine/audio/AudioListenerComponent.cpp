/*
 * Keeps the live listener components in one list, in creation order, and copies the pose of the
 * first enabled one into AudioListener's static fields.
 */
#include "engine/audio/AudioListenerComponent.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <vector>

namespace engine {

ENGINE_COMPONENT(AudioListenerComponent);

namespace {

std::vector<AudioListenerComponent*>& LiveListeners() {
    static std::vector<AudioListenerComponent*> listeners;
    return listeners;
}

} // namespace

AudioListenerComponent::AudioListenerComponent() {
    LiveListeners().push_back(this);
}

AudioListenerComponent::~AudioListenerComponent() {
    // Erasing keeps the order of the others, so the next oldest takes over.
    std::erase(LiveListeners(), this);
}

void AudioListenerComponent::SyncAll() {
    for (AudioListenerComponent* listener : LiveListeners()) {
        // When no listener passes this test nothing is written, and the ear stays at its last
        // pose.
        if (listener->gameObject && listener->isActiveAndEnabled()) {
            AudioListener::position = ToAudioSpace(listener->transform->position());
            AudioListener::forward = ToAudioSpace(listener->transform->forward());
            AudioListener::up = ToAudioSpace(listener->transform->up());
            return;
        }
    }
}

} // namespace engine
