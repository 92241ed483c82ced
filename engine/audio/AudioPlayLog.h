#pragma once

#include <string>
#include <vector>

namespace engine {

// One Play or PlayOneShot call, as the game asked for it.
struct AudioPlay {
    std::string clip;
    std::string source;  // the AudioSource's name
    std::string group;   // its mixer group's name, empty when routed nowhere
    float volume = 1.0f; // the source's volume, times the volume scale for a one-shot
    bool loop = false;
    bool oneShot = false;
};

// What the game played, recorded whether or not a device is open, so tests can check which sounds a
// scene asked for. Bounded: the oldest entries go first in a long run.
class AudioPlayLog {
public:
    static const std::vector<AudioPlay>& Entries();
    static void Clear();
    static void Add(AudioPlay play);
};

} // namespace engine
