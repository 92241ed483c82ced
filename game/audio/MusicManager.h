#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The one player of the game's music and numbered sounds. It lives with the start-up managers for
// the whole run, so the menu music carries on across scene loads (lowered during rounds), and it
// applies the player's sound and music options.
//
// Three channels on its own object: music (menu tracks, looping; not in the mixer group and deaf to
// the listener volume, so the sound option never touches it), sound (one-shots that mix, plus one
// replaceable sound such as the coin-count loop) and power-up (one sound at a time). Sounds are
// named by SoundType, the index into the authored table `sounds`; a number outside the table plays
// nothing.
class MusicManager : public Singleton<MusicManager> {
public:
    // Values are stored and computed by callers (25 + 0..5 for a dynamic hit, 33 or 34 for a damaged
    // engine), so the runs stay contiguous and the numbers never change.
    enum class SoundType : int {
        Click = 0,
        Buy = 1,
        NoCoins = 2,
        TabToRide = 3,
        BuyBatts = 4,
        BuyCar = 5,
        BuyCoins = 6,
        SnapShot = 7,
        RewardStar1 = 8,
        RewardStar2 = 9,
        RewardStar3 = 10,
        Painting = 11,
        CoinsLoop = 12,
        NoBatts = 13,
        LowGas = 14,
        ClaimCoin = 15,
        ClaimGas = 16,
        Colorize = 17,
        DailyBonus = 18,
        HitCivil = 19,
        HitPolice = 20,
        CarEngineStart = 21,
        CarEngineIdle = 22,
        CarEngineDamagedLoop = 23,
        Police = 24,
        HitDynamObject1 = 25,
        HitDynamObject2 = 26,
        HitDynamObject3 = 27,
        HitDynamObject4 = 28,
        HitDynamObject5 = 29,
        HitDynamObject6 = 30,
        CivilRoamingEngine = 31,
        CivilTrashEngine = 32,
        CarEngineDamagedEXH = 33,
        CarEngineDamagedGLG = 34,
        HitStatic1 = 35,
        HitStatic2 = 36,
        HitStatic3 = 37,
        HitStatic4 = 38,
        TurnSlideChannel1 = 39,
        TurnSlideChannel2 = 40,
        CivilColorize = 41,
        UnlockMap = 42,
        PoliceHorn = 43,
        PUPBrushUP = 44,
        PUPCopFreezerLoop = 45,
        PUPCopFreezerStart = 46,
        PUPEnd = 47,
        PUPInvisibility = 48,
        PUPTurbo = 49,
        TankShot = 50,
        Honk = 51,
        MpWinner = 52,
        MpLoser = 53,
        Mp321Counting = 54,
        MpLockCounting = 55,
        MpGameStart = 56,
        MpLock = 57,
        None = 58, // names no sound
    };
    // The sounds that exist: 0 .. None - 1.
    static constexpr int SOUND_TYPE_COUNT = static_cast<int>(SoundType::None);
    // The member's name ("Click"); empty for a number that names no sound. The generated sound of
    // each type carries the same name.
    static std::string_view SoundTypeName(SoundType type);

    // One row of the sound table.
    struct Sound {
        engine::AudioClip audioClip;
        float volume = 1.0f;
        // Authored as "audioClip": the sound's resource name, resolved when the manager wakes.
        std::string clipName;

        static void Describe(engine::FieldList<Sound>& f);
    };

    // Authored by name ("soundMixer": "Main", "soundMixerGroup": "Sounds"); found when the manager wakes.
    std::shared_ptr<engine::AudioMixer> soundMixer;
    std::shared_ptr<engine::AudioMixerGroup> soundMixerGroup;
    float defaultSoundVolume = 0.6f;
    float defaultMusicVolume = 0.2f;
    float defaultGameplayMusicVolume = 0.1f;
    bool muteMenuMusic = false;
    bool soundOption = true;
    bool musicOption = true;
    // Authored as the tracks' resource names.
    std::vector<engine::AudioClip> menuMusic;
    std::vector<Sound> sounds;
    engine::Ref<engine::AudioSourceComponent> musicAudioSource;
    engine::Ref<engine::AudioSourceComponent> soundAudioSource;
    engine::Ref<engine::AudioSourceComponent> powerUpAudioSource;
    bool isAmbientMusic = false;
    bool isGameMusic = false;
    // Acted on: the menu music is what the music channel plays.
    bool isMenuMusic = false;
    bool isAmbientBackground = false;
    bool isGamePaused = false;
    bool isAmbientExplosionMusic = false;
    bool isAmbientShootMusic = false;
    float nextExplosionTime = 0.0f;
    float nextShootTime = 0.0f;
    // Music level (before musicVolume) reached by the last fade.
    float currentVolume = 1.0f;
    // The reference level before the last fade.
    float savedVolume = 1.0f;
    // Target music level (before musicVolume).
    float referenceVolume = 1.0f;
    // The music volume factor; music plays only while it is above 0.
    float musicVolume = 1.0f;
    float soundVolume = 0.5f;
    float refAmbientMainVolume = 0.26f;
    float refAmbientShootVolume = 0.46f;
    float refAmbientExplosionVolume = 0.656f;
    // A music fade is running.
    bool isAdjusting = false;

    // The table's declared row count; a table that does not match it is not used (see Awake).
    int soundsCount = SOUND_TYPE_COUNT;

    static void Describe(engine::FieldList<MusicManager>& f);

    void Awake() override;
    void Start() override;

    // The player's sound and music options, pushed in by their owner (the settings hub); MusicUpdate
    // applies them.
    void SetOptions(bool sound, bool music) {
        soundOption = sound;
        musicOption = music;
    }
    // Applies the options: the sound option sets the mixer's "Volume" to 0 dB or -80 dB; while the
    // menu music plays, the music option (and muteMenuMusic) mutes it rather than stops it.
    void MusicUpdate();
    // A random menu track, looping at volume; with fadeIn it rises from silence over a second.
    void StartMenuMusic(float volume, bool fadeIn);
    void PlayMusic(float volume);
    // Fades the music to toVolume (times musicVolume) over overTime seconds in fixed time steps,
    // starting from where the channel is now; a new fade ends the running one.
    void AdjustVolume(float toVolume, float overTime);

    // Once on the sound channel, mixing with what plays; volume 0 means the row's volume. atTime
    // above 0 then sets the channel's play position.
    void PlayOneShotSound(SoundType type, float atTime = 0.0f, float volume = 0.0f);
    // PlayOneShotSound on the game's music manager, when there is one (nothing otherwise).
    static void OneShot(SoundType type);
    // The same on a source of the caller's (a car's own 3D source).
    void PlayOneShotSound(engine::AudioSourceComponent* source, SoundType type, float atTime = 0.0f,
                          float volume = 0.0f);
    // Replaces what the sound channel plays; a number without a sound just stops it.
    void PlaySound(SoundType type, bool loop = false, float atTime = 0.0f, float volume = 0.0f);
    void StopSound();
    // Replaces what the power-up channel plays: a new power-up sound cuts the previous one, and a
    // number without a sound just stops it.
    void PlayPowerUPSound(SoundType type, bool loop = false, float atTime = 0.0f, float volume = 0.0f);
    // The table row: an empty one (no clip) for a number outside the table.
    Sound GetSound(SoundType type);

    // Around a rewarded video: halts every sound, music included, and brings them back.
    void MuteListener();
    void UnmuteListener();

    bool IsMusicPlaying() const;
    void StopMusic();
    // Fades the music out at one volume unit per second and holds it; UnpauseMusic fades it back in.
    void PauseMusic();
    void UnpauseMusic();
    void SetLoopMusic(bool loop);
    // Fades back to the level before the last fade, over a second.
    void RestoreVolume();

    float MusicVolume() const { return musicVolume; }
    void SetMusicVolume(float value) { musicVolume = value; }
    float SoundVolume() const { return soundVolume; }
    void SetSoundVolume(float value) { soundVolume = value; }
    bool IsGamePaused() const { return isGamePaused; }
    void SetIsGamePaused(bool value) { isGamePaused = value; }

private:
    // What the manager needs before anything plays: the table checked, clips and mixer found, the
    // three channels made. Runs once, at Awake or at the first call that comes before it.
    void EnsureCreated();
    void LoadTable();
    void FindMixer();
    void CreateChannels();
    // Whether type numbers a row of the table; an unexpected number is reported once.
    bool InTable(SoundType type);
    // The table's row for type, or null when the number is outside the table or the row has no clip.
    const Sound* Row(SoundType type);
    void PlayOnChannel(engine::AudioSourceComponent* channel, SoundType type, bool loop, float atTime,
                       float volume);
    engine::Routine IE_AdjustVolume(float toVolume, float overTime);
    engine::Routine IE_FadeMusic(float toLevel, bool pauseAtEnd);

    std::string soundMixerName;
    std::string soundMixerGroupName;
    std::vector<std::string> menuMusicNames;
    bool created = false;
    std::set<int> reportedNumbers;
};

} // namespace quillory
