/*
 * Keeps the play records in one static list, in call order, and trims it in blocks.
 */
#include "engine/audio/AudioPlayLog.h"

namespace engine {

namespace {

constexpr size_t kMaxEntries = 4096;

std::vector<AudioPlay>& Plays() {
    static std::vector<AudioPlay> plays;
    return plays;
}

} // namespace

const std::vector<AudioPlay>& AudioPlayLog::Entries() {
    return Plays();
}

void AudioPlayLog::Clear() {
    Plays().clear();
}

void AudioPlayLog::Add(AudioPlay play) {
    auto& plays = Plays();
    if (plays.size() >= kMaxEntries) {
        // Dropping 1024 of 4096 entries at once spares a shift of the whole list on each later
        // Add.
        plays.erase(plays.begin(), plays.begin() + kMaxEntries / 4);
    }
    plays.push_back(std::move(play));
}

} // namespace engine
