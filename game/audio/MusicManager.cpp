/*
 * Plays numbered sounds and music through three audio sources, which are set up together with the
 * sound table and the mixer on first use. A sound number is checked against the table, turned into
 * a row with a clip, and then either mixed in as a one-shot or made the channel's only sound.
 * Music loudness is a level times musicVolume: referenceVolume holds the level aimed at, and the
 * source holds the product. Fades are coroutines that move the source's volume step by step, and
 * starting one first stops the others. Option changes are heard only once MusicUpdate runs.
 */
#include "game/audio/MusicManager.h"

#include "engine/audio/AudioClipCache.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixers.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(MusicManager);

namespace {

using engine::AudioSourceComponent;

// Indexed by SoundType, so the order must match the enum exactly. An extra name fails to compile,
// but a missing one only leaves an empty last entry. StandardTable also uses these strings as clip
// names.
constexpr std::array<std::string_view, MusicManager::SOUND_TYPE_COUNT> kSoundTypeNames = {
    "Click",
    "Buy",
    "NoCoins",
    "TabToRide",
    "BuyBatts",
    "BuyCar",
    "BuyCoins",
    "SnapShot",
    "RewardStar1",
    "RewardStar2",
    "RewardStar3",
    "Painting",
    "CoinsLoop",
    "NoBatts",
    "LowGas",
    "ClaimCoin",
    "ClaimGas",
    "Colorize",
    "DailyBonus",
    "HitCivil",
    "HitPolice",
    "CarEngineStart",
    "CarEngineIdle",
    "CarEngineDamagedLoop",
    "Police",
    "HitDynamObject1",
    "HitDynamObject2",
    "HitDynamObject3",
    "HitDynamObject4",
    "HitDynamObject5",
    "HitDynamObject6",
    "CivilRoamingEngine",
    "CivilTrashEngine",
    "CarEngineDamagedEXH",
    "CarEngineDamagedGLG",
    "HitStatic1",
    "HitStatic2",
    "HitStatic3",
    "HitStatic4",
    "TurnSlideChannel1",
    "TurnSlideChannel2",
    "CivilColorize",
    "UnlockMap",
    "PoliceHorn",
    "PUPBrushUP",
    "PUPCopFreezerLoop",
    "PUPCopFreezerStart",
    "PUPEnd",
    "PUPInvisibility",
    "PUPTurbo",
    "TankShot",
    "Honk",
    "MpWinner",
    "MpLoser",
    "Mp321Counting",
    "MpLockCounting",
    "MpGameStart",
    "MpLock"};

// Used both to test an authored mixer and to expose the fallback's volume, so the two cannot drift
// apart.
constexpr const char* kVolumeParameter = "Volume";
constexpr float kSoundOnDb = 0.0f;
constexpr float kSoundOffDb = engine::AudioMixerGroup::kSilenceDb;

// Every sound from its own generated clip at full volume: what plays when the authored table
// cannot be trusted, so that each number still plays the sound it names.
std::vector<MusicManager::Sound> StandardTable() {
    std::vector<MusicManager::Sound> table(MusicManager::SOUND_TYPE_COUNT);
    for (int i = 0; i < MusicManager::SOUND_TYPE_COUNT; ++i) {
        table[static_cast<size_t>(i)].clipName = std::string(kSoundTypeNames[static_cast<size_t>(i)]);
    }
    return table;
}

} // namespace

// The range check comes before the array access because callers compute numbers: 58 (None) or -1
// gives an empty view.
std::string_view MusicManager::SoundTypeName(SoundType type) {
    int index = static_cast<int>(type);
    return index >= 0 && index < SOUND_TYPE_COUNT ? kSoundTypeNames[static_cast<size_t>(index)]
                                                  : std::string_view();
}

// The key "audioClip" fills clipName, not the clip itself; LoadTable resolves the name later.
void MusicManager::Sound::Describe(engine::FieldList<Sound>& f) {
    f.Field("audioClip", &Sound::clipName).Field("volume", &Sound::volume);
}

// The mixer, group and menu tracks are likewise read as names into private fields. The two player
// options are not listed, since SetOptions supplies them.
void MusicManager::Describe(engine::FieldList<MusicManager>& f) {
    f.Field("soundMixer", &MusicManager::soundMixerName)
        .Field("soundMixerGroup", &MusicManager::soundMixerGroupName)
        .Field("defaultSoundVolume", &MusicManager::defaultSoundVolume)
        .Field("defaultMusicVolume", &MusicManager::defaultMusicVolume)
        .Field("defaultGameplayMusicVolume", &MusicManager::defaultGameplayMusicVolume)
        .Field("muteMenuMusic", &MusicManager::muteMenuMusic)
        .Field("menuMusic", &MusicManager::menuMusicNames)
        .Field("soundsCount", &MusicManager::soundsCount)
        .Field("sounds", &MusicManager::sounds)
        .Field("musicAudioSource", &MusicManager::musicAudioSource)
        .Field("soundAudioSource", &MusicManager::soundAudioSource)
        .Field("powerUpAudioSource", &MusicManager::powerUpAudioSource);
}

// The instance is set before the setup, so OneShot can already find the manager while the rest is
// being made.
void MusicManager::Awake() {
    instance = this;
    EnsureCreated();
}

void MusicManager::Start() {
    MusicUpdate();
}

// The flag is set before the work, so a nested call returns at once instead of starting over. The
// mixer must be found before the channels are made, because CreateChannels hands its group to the
// sources.
void MusicManager::EnsureCreated() {
    if (created) {
        return;
    }
    created = true;
    LoadTable();
    FindMixer();
    CreateChannels();
}

// A count that disagrees with the rows suggests rows were lost or added, so numbers may no longer
// match their sounds: a count of 58 with 57 rows replaces the whole table. A count of 40 with 40
// rows is consistent and is kept, leaving numbers 40 to 57 silent.
void MusicManager::LoadTable() {
    if (soundsCount != static_cast<int>(sounds.size())) {
        engine::Log::Error(
            "MusicManager: soundsCount is {} but the sound table lists {} rows; every sound plays "
            "its own clip at full volume instead",
            soundsCount, sounds.size());
        sounds = StandardTable();
        soundsCount = SOUND_TYPE_COUNT;
    } else if (soundsCount < SOUND_TYPE_COUNT) {
        engine::Log::Warning(
            "MusicManager: the sound table has {} rows of {}; the sounds after them stay silent", soundsCount,
            SOUND_TYPE_COUNT);
    }
    // A row with an empty name keeps its clip unset, and Row then treats it as no sound.
    for (Sound& row : sounds) {
        if (!row.clipName.empty()) {
            row.audioClip = engine::AudioClipCache::Get(row.clipName);
        }
    }
    // A track that cannot be loaded is left out, so the random pick always finds music.
    for (const std::string& name : menuMusicNames) {
        if (engine::AudioClip track = engine::AudioClipCache::Get(name)) {
            menuMusic.push_back(std::move(track));
        }
    }
    if (menuMusic.empty()) {
        engine::Log::Warning("MusicManager: no menu music to play");
    }
}

// A mixer or group that is already set is kept, and empty names fall back to "Main" and "Sounds".
void MusicManager::FindMixer() {
    std::string mixerName = soundMixerName.empty() ? "Main" : soundMixerName;
    std::string groupName = soundMixerGroupName.empty() ? "Sounds" : soundMixerGroupName;
    if (!soundMixer) {
        soundMixer = engine::AudioMixers::Find(mixerName);
    }
    if (soundMixer && !soundMixerGroup) {
        soundMixerGroup = soundMixer->FindGroup(groupName);
    }
    // The value read is not used; the call only tells whether the mixer exposes the parameter that
    // MusicUpdate will set.
    float probe = 0.0f;
    if (soundMixer && soundMixerGroup && soundMixer->GetFloat(kVolumeParameter, probe)) {
        return;
    }
    // Without its mixer the sound option could not silence anything: a mixer of the same shape keeps
    // it working, and everything else routed by that name joins it.
    engine::Log::Error(
        "MusicManager: mixer '{}' with group '{}' and the parameter '{}' is not available; using a "
        "mixer of its own",
        mixerName, groupName, kVolumeParameter);
    soundMixer = std::make_shared<engine::AudioMixer>(mixerName);
    soundMixerGroup = soundMixer->AddGroup(groupName);
    soundMixer->ExposeVolume(kVolumeParameter, soundMixerGroup);
    engine::AudioMixers::Register(soundMixer);
}

// A source already in a slot is reused and configured; only an empty slot gets a new component on
// this object.
void MusicManager::CreateChannels() {
    auto channel = [this](engine::Ref<AudioSourceComponent>& slot) -> AudioSourceComponent* {
        if (!slot) {
            AudioSourceComponent* made = gameObject->AddComponent<AudioSourceComponent>();
            made->playOnAwake = false;
            slot = made;
        }
        return slot.Get();
    };
    if (AudioSourceComponent* music = channel(musicAudioSource)) {
        music->playOnAwake = false;
        music->ignoreListenerVolume = true;
    }
    if (AudioSourceComponent* sound = channel(soundAudioSource)) {
        sound->playOnAwake = false;
        sound->outputAudioMixerGroup = soundMixerGroup;
    }
    if (AudioSourceComponent* powerUp = channel(powerUpAudioSource)) {
        powerUp->outputAudioMixerGroup = soundMixerGroup;
    }
}

// The sound option is applied before the early return, so it takes effect even when no menu music
// is active.
void MusicManager::MusicUpdate() {
    EnsureCreated();
    soundMixer->SetFloat(kVolumeParameter, soundOption ? kSoundOnDb : kSoundOffDb);
    AudioSourceComponent* music = musicAudioSource.Get();
    if (!isMenuMusic || !music) {
        return;
    }
    // Muted, not stopped: the track keeps its place and is heard again at once.
    music->mute = muteMenuMusic || !musicOption;
    // The isPlaying tests keep repeated calls from restarting a track that is already running. A
    // musicVolume of 0 or less stops the channel, unlike the mute above.
    if (musicVolume > 0.0f && !music->isPlaying()) {
        music->Play();
    } else if (musicVolume <= 0.0f && music->isPlaying()) {
        music->Stop();
    }
}

// With no loaded track the channel keeps the clip it had. The fade starts the track at level 0
// first, because AdjustVolume changes only the volume and never starts playback.
void MusicManager::StartMenuMusic(float volume, bool fadeIn) {
    EnsureCreated();
    isGameMusic = false;
    isMenuMusic = true;
    AudioSourceComponent* music = musicAudioSource.Get();
    if (!music) {
        return;
    }
    if (!menuMusic.empty()) {
        // The upper bound passed is the track count, so the pick relies on Range leaving that
        // bound out.
        music->clip =
            menuMusic[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(menuMusic.size())))];
    }
    music->loop = true;
    if (fadeIn) {
        PlayMusic(0.0f);
        AdjustVolume(volume, 1.0f);
    } else {
        PlayMusic(volume);
    }
}

void MusicManager::PlayMusic(float volume) {
    EnsureCreated();
    referenceVolume = volume;
    AudioSourceComponent* music = musicAudioSource.Get();
    if (!music) {
        return;
    }
    music->volume = musicVolume * volume;
    if (musicVolume > 0.0f) {
        music->Play();
    }
}

void MusicManager::AdjustVolume(float toVolume, float overTime) {
    EnsureCreated();
    AudioSourceComponent* music = musicAudioSource.Get();
    if (!music) {
        return;
    }
    // Both values are taken before anything is overwritten: the fade starts from the source's
    // present volume, and RestoreVolume needs the old reference level.
    currentVolume = music->volume;
    savedVolume = referenceVolume;
    referenceVolume = toVolume;
    StopAllCoroutines();
    StartCoroutine(IE_AdjustVolume(toVolume, overTime));
}

// The first pass sets the starting volume and each later one moves it along a straight line. With
// steps of 0.25 s over 1 s, going from 0 to 0.8, the passes give 0, 0.2 and 0.4, and the fourth
// ends at 0.8. The source is fetched again on each pass because it may be gone after a wait.
engine::Routine MusicManager::IE_AdjustVolume(float toVolume, float overTime) {
    isAdjusting = true;
    float t = 0.0f;
    // The channel's own volume, factor included: a fade that interrupts another starts where it is.
    const float from = currentVolume;
    for (;;) {
        AudioSourceComponent* music = musicAudioSource.Get();
        if (!music) {
            isAdjusting = false;
            co_return;
        }
        music->volume = from + std::clamp(t, 0.0f, 1.0f) * (toVolume * musicVolume - from);
        // No time (or nonsense) ends at the target on the first step.
        t = overTime > 0.0f ? t + engine::Time::fixedDeltaTime / overTime : 1.0f;
        if (t >= 1.0f) {
            // From here currentVolume holds a level without the musicVolume factor, whereas
            // AdjustVolume had stored the source's own volume in it.
            currentVolume = toVolume;
            music->volume = toVolume * musicVolume;
            isAdjusting = false;
            co_return;
        }
        co_await engine::WaitForSeconds(engine::Time::fixedDeltaTime);
    }
}

// Both limits matter: with a table of 40 rows, PoliceHorn (43) is a valid member but has no row.
// The insert succeeds only the first time, so a number requested every frame is logged once.
bool MusicManager::InTable(SoundType type) {
    int index = static_cast<int>(type);
    if (index >= 0 && index < SOUND_TYPE_COUNT && index < static_cast<int>(sounds.size())) {
        return true;
    }
    // None is how callers say "no sound"; anything else is a caller's mistake, worth one line.
    if (type != SoundType::None && reportedNumbers.insert(index).second) {
        engine::Log::Warning("MusicManager: there is no sound number {} ({} in the table); ignored", index,
                             sounds.size());
    }
    return false;
}

// The pointer leads into the sounds vector, so use it at once and do not keep it across a change
// to the table.
const MusicManager::Sound* MusicManager::Row(SoundType type) {
    if (!InTable(type)) {
        return nullptr;
    }
    const Sound& row = sounds[static_cast<size_t>(type)];
    return row.audioClip ? &row : nullptr;
}

void MusicManager::OneShot(SoundType type) {
    if (MusicManager* music = Instance()) {
        music->PlayOneShotSound(type);
    }
}

void MusicManager::PlayOneShotSound(SoundType type, float atTime, float volume) {
    EnsureCreated();
    PlayOneShotSound(soundAudioSource.Get(), type, atTime, volume);
}

void MusicManager::PlayOneShotSound(AudioSourceComponent* source, SoundType type, float atTime,
                                    float volume) {
    EnsureCreated();
    const Sound* row = Row(type);
    if (!source || !row) {
        return;
    }
    // Zero stands for "not given": with a row volume of 0.6, passing 0 plays at 0.6 and passing
    // 0.3 plays at 0.3.
    source->PlayOneShot(row->audioClip, volume == 0.0f ? row->volume : volume);
    if (atTime > 0.0f) {
        source->SetTime(atTime);
    }
}

// Shared by the sound and power-up channels. Clip, loop and volume are set before Play, and the
// position after it; an atTime of 0 or less leaves the position alone.
void MusicManager::PlayOnChannel(AudioSourceComponent* channel, SoundType type, bool loop, float atTime,
                                 float volume) {
    if (!channel) {
        return;
    }
    // The channel is cleared whatever the number: a caller may end a loop this way.
    channel->Stop();
    const Sound* row = Row(type);
    if (!row) {
        return;
    }
    channel->volume = volume == 0.0f ? row->volume : volume;
    channel->loop = loop;
    channel->clip = row->audioClip;
    channel->Play();
    if (atTime > 0.0f) {
        channel->SetTime(atTime);
    }
}

void MusicManager::PlaySound(SoundType type, bool loop, float atTime, float volume) {
    EnsureCreated();
    PlayOnChannel(soundAudioSource.Get(), type, loop, atTime, volume);
}

// No setup is forced here: before the channels exist there is nothing to stop.
void MusicManager::StopSound() {
    if (AudioSourceComponent* sound = soundAudioSource.Get()) {
        sound->Stop();
    }
}

void MusicManager::PlayPowerUPSound(SoundType type, bool loop, float atTime, float volume) {
    EnsureCreated();
    PlayOnChannel(powerUpAudioSource.Get(), type, loop, atTime, volume);
}

// Returns a copy, so changing it does not touch the table. Unlike Row, it also returns rows whose
// clip is missing.
MusicManager::Sound MusicManager::GetSound(SoundType type) {
    EnsureCreated();
    return InTable(type) ? sounds[static_cast<size_t>(type)] : Sound{};
}

// The music source normally ignores the listener volume, so that exemption is lifted for the
// pause. UnmuteListener puts it back, so the two calls belong together.
void MusicManager::MuteListener() {
    EnsureCreated();
    if (AudioSourceComponent* music = musicAudioSource.Get()) {
        music->ignoreListenerVolume = false;
    }
    engine::AudioListener::pause = true;
}

void MusicManager::UnmuteListener() {
    EnsureCreated();
    if (AudioSourceComponent* music = musicAudioSource.Get()) {
        music->ignoreListenerVolume = true;
    }
    engine::AudioListener::pause = false;
}

bool MusicManager::IsMusicPlaying() const {
    AudioSourceComponent* music = musicAudioSource.Get();
    return music && music->isPlaying();
}

void MusicManager::StopMusic() {
    // A fade left running would go on changing the volume. A stopped routine does not reach its
    // own reset, so isAdjusting is cleared here.
    StopAllCoroutines();
    isAdjusting = false;
    // Otherwise the next MusicUpdate would start it again.
    isMenuMusic = false;
    if (AudioSourceComponent* music = musicAudioSource.Get()) {
        music->Stop();
    }
}

// referenceVolume is left alone, which is how UnpauseMusic knows the level to return to.
void MusicManager::PauseMusic() {
    StopAllCoroutines();
    StartCoroutine(IE_FadeMusic(0.0f, true));
}

// Playback resumes before the fade so that the rise is heard. With a reference level of 0.2 and
// musicVolume 0.5 the target is 0.1, reached from silence in about 0.1 s.
void MusicManager::UnpauseMusic() {
    StopAllCoroutines();
    if (AudioSourceComponent* music = musicAudioSource.Get()) {
        music->UnPause();
    }
    StartCoroutine(IE_FadeMusic(referenceVolume * musicVolume, false));
}

// Takes the source's final volume, with musicVolume already multiplied in, unlike IE_AdjustVolume,
// which takes a level.
engine::Routine MusicManager::IE_FadeMusic(float toLevel, bool pauseAtEnd) {
    isAdjusting = true;
    // NaN never compares equal, so the loop below would not end with it as the target.
    toLevel = std::isnan(toLevel) ? 0.0f : toLevel;
    for (;;) {
        AudioSourceComponent* music = musicAudioSource.Get();
        if (!music) {
            break;
        }
        // One volume unit per second, a fixed step at a time.
        float step = engine::Time::fixedDeltaTime;
        float level = music->volume;
        music->volume = level < toLevel ? std::min(level + step, toLevel) : std::max(level - step, toLevel);
        // The exact comparison works because min and max return the target itself once a step
        // would pass it.
        if (music->volume == toLevel) {
            if (pauseAtEnd) {
                music->Pause();
            }
            break;
        }
        co_await engine::WaitForSeconds(step);
    }
    isAdjusting = false;
}

void MusicManager::SetLoopMusic(bool loop) {
    if (AudioSourceComponent* music = musicAudioSource.Get()) {
        music->loop = loop;
    }
}

// AdjustVolume stores the level it leaves, so a second call swaps back: after a fade from 0.2 to
// 0.05, the first call returns to 0.2 and the next goes to 0.05.
void MusicManager::RestoreVolume() {
    AdjustVolume(savedVolume, 1.0f);
}

} // namespace quillory
