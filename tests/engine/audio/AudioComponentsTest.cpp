/*
 * Runs audio components in a headless engine whose sound goes into a loopback device, so tests can
 * measure the mix instead of hearing it. Sources are made in code or loaded from a scene; stepping
 * the engine passes their fields and positions on and renders the mix for that frame. Tests read
 * the result from LastMix and LastMixLevel, and the started sounds from AudioPlayLog. The log, the
 * clip cache and the listener are static state shared by the tests, so they have to be reset
 * between them.
 */
#include "engine/audio/AudioClipCache.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioListenerComponent.h"
#include "engine/audio/AudioMixers.h"
#include "engine/audio/AudioPlayLog.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "tests/engine/audio/LoopbackAudio.h"
#include "tests/support/EngineFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using audio_testing::ConstantClip;
using engine::AudioSourceComponent;
using engine::GameObject;

// A headless engine with its audio system, the Main mixer of the game's shape and an empty play log.
class AudioComponentsTest : public testing_support::EngineFixture {
protected:
    // Clears what earlier tests left in the static log and cache, then writes the mixer file, and
    // starts the audio system last on the base fixture's engine.
    AudioComponentsTest() {
        engine::AudioPlayLog::Clear();
        engine::AudioClipCache::Clear();
        std::filesystem::create_directories(AssetsDir() / "mixers");
        std::ofstream(AssetsDir() / "mixers" / "Main.json")
            << R"({"groups": [{"name": "Sounds"}], "exposed": {"Volume": "Sounds"}})";
        audio = std::make_unique<engine::AudioSystem>(Engine());
    }
    // The audio system was built on the base fixture's engine, so it is taken down while that
    // engine still exists.
    ~AudioComponentsTest() override { audio.reset(); }

    // The clip is assigned after the component has been added, and playOnAwake is off, so the
    // source stays silent until a test calls Play.
    AudioSourceComponent* MakeSource(const std::string& name, engine::AudioClip clip) {
        auto* source = GameObject::Create(name)->AddComponent<AudioSourceComponent>();
        source->playOnAwake = false;
        source->clip = std::move(clip);
        return source;
    }

    // The mix of the next frame; one frame first, as OpenAL glides to a new gain over one mix.
    float SettledLevel() {
        StepFrames(2);
        return audio->LastMixLevel();
    }

    std::unique_ptr<engine::AudioSystem> audio;
};

TEST_F(AudioComponentsTest, HeadlessSystemPlaysIntoLoopbackAndSoundsKeepTheGamesTime) {
    ASSERT_TRUE(engine::AudioDevice::IsLoopback());
    AudioSourceComponent* source = MakeSource("Radio", ConstantClip("Tone", 0.25f, 1.0));
    source->Play();
    StepFrames(30); // half a second at 60 frames per second
    EXPECT_NEAR(source->time(), 0.5f, 1e-3f);
    // Every frame renders its own length of mix.
    EXPECT_EQ(audio->LastMix().size(), 2u * 735u);
    EXPECT_GT(audio->LastMixLevel(), 0.0f);

    Engine().SetFrameTime(0.1);
    // Two frames of 0.1 s bring the time from 0.5 to 0.7. Four more would make 1.1, past the end
    // of the one-second clip.
    StepFrames(2);
    EXPECT_NEAR(source->time(), 0.7f, 1e-3f);
    StepFrames(4);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(AudioComponentsTest, FractionsOfASampleAreCarriedSoTheMixKeepsPace) {
    // One seventh has no exact binary value, so 44100 / 7 = 6300 may come out slightly off.
    // Dropping the remainder in each step could lose samples; seven steps must add up to exactly
    // one second.
    Engine().SetFrameTime(1.0 / 7.0);
    AudioSourceComponent* source = MakeSource("Radio", ConstantClip("Tone", 0.25f, 2.0));
    source->Play();
    size_t rendered = 0;
    for (int i = 0; i < 7; ++i) {
        Engine().Step();
        // The mix is interleaved stereo, so half its size is the number of frames.
        rendered += audio->LastMix().size() / 2;
    }
    EXPECT_EQ(rendered, 44100u);
    EXPECT_NEAR(source->time(), 1.0f, 1e-4f);
}

TEST_F(AudioComponentsTest, AuthoredSourcePlaysOnAwakeIntoItsMixerGroup) {
    ASSERT_TRUE(LoadSceneJson("Street", R"({"objects": [
      {"name": "Radio", "components": [{"type": "AudioSourceComponent", "clip": "Honk", "volume": 0.5,
        "loop": true, "playOnAwake": true, "output": "Main/Sounds"}]}]})"));
    auto* source = engine::Object::FindObjectOfType<AudioSourceComponent>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip.Name(), "Honk");
    EXPECT_EQ(source->outputAudioMixerGroup, engine::AudioMixers::FindGroup("Main/Sounds"));

    const auto& plays = engine::AudioPlayLog::Entries();
    // No frame has been stepped yet: loading the scene is enough to start the source.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "Honk");
    EXPECT_EQ(plays[0].source, "Radio");
    // The log holds the group's own name, without the mixer in front.
    EXPECT_EQ(plays[0].group, "Sounds");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
    EXPECT_TRUE(plays[0].loop);

    EXPECT_GT(SettledLevel(), 0.0f);
    // Volume is the name under which the mixer file exposes the Sounds group. At -80 dB the level
    // reads as zero, but the source goes on playing.
    engine::AudioMixers::Find("Main")->SetFloat("Volume", -80.0f);
    EXPECT_EQ(SettledLevel(), 0.0f);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioComponentsTest, FieldsChangedWhilePlayingReachTheVoiceNextFrame) {
    AudioSourceComponent* source = MakeSource("Radio", ConstantClip("Tone", 0.2f, 2.0));
    source->Play();
    // The full level is measured and not assumed, so the half-volume check below depends on the
    // ratio alone.
    float full = SettledLevel();
    ASSERT_GT(full, 0.0f);
    source->volume = 0.5f;
    EXPECT_NEAR(SettledLevel(), full * 0.5f, full * 0.01f);
    // Muting silences the voice without stopping it, unlike disabling the source.
    source->mute = true;
    EXPECT_EQ(SettledLevel(), 0.0f);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioComponentsTest, DisablingStopsAndPlayOnAwakePlaysAgainOnEnable) {
    AudioSourceComponent* source = MakeSource("Radio", ConstantClip("Tone", 0.2f, 2.0));
    source->loop = true;
    source->playOnAwake = true;
    // playOnAwake was set after the component had woken, so the first start has to be asked for.
    source->Play();
    StepFrames(3);
    source->enabled = false;
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(SettledLevel(), 0.0f);
    // Playing again as soon as the field is set, before a frame has run.
    source->enabled = true;
    EXPECT_TRUE(source->isPlaying());

    source->gameObject->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    engine::LogCapture log;
    // Forgets the sounds started above, so that an entry found later can only come from the two
    // refused calls.
    engine::AudioPlayLog::Clear();
    source->Play();
    source->PlayOneShot(ConstantClip("Click", 0.2f, 0.1));
    // Play and PlayOneShot are both refused, with one warning each.
    EXPECT_EQ(log.Count("'Radio': cannot play while disabled or inactive"), 2u);
    EXPECT_TRUE(engine::AudioPlayLog::Entries().empty());
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(AudioComponentsTest, SpatialSourceAndListenerFollowTheirObjects) {
    struct Case {
        float sourceX;
        float earX;
        int louder; // 1 right, -1 left
    };
    GameObject* ear = GameObject::Create("Ear");
    ear->AddComponent<engine::AudioListenerComponent>();
    AudioSourceComponent* source = MakeSource("Siren", ConstantClip("Siren", 0.25f, 5.0));
    // Fully positional; the source's place relative to the ear then decides how the sound is
    // shared between left and right.
    source->spatialBlend = 1.0f;
    source->loop = true;
    source->Play();
    // In the last case the source is at x 5, to the right of the origin but to the left of an ear
    // at x 10. Panning by world position alone would fail it.
    for (Case c : {Case{5.0f, 0.0f, 1}, Case{-5.0f, 0.0f, -1}, Case{5.0f, 10.0f, -1}}) {
        SCOPED_TRACE(testing::Message() << "source at x " << c.sourceX << ", ear at x " << c.earX);
        source->transform->SetPosition({c.sourceX, 0.0f, 0.0f});
        ear->transform->SetPosition({c.earX, 0.0f, 0.0f});
        StepFrames(2);
        const std::vector<float>& mix = audio->LastMix();
        double left = 0.0;
        double right = 0.0;
        // Adds up the absolute values for each side, since positive and negative samples would
        // otherwise cancel out.
        for (size_t i = 0; i + 1 < mix.size(); i += 2) {
            left += std::abs(mix[i]);
            right += std::abs(mix[i + 1]);
        }
        ASSERT_GT(left + right, 0.0);
        EXPECT_GT(c.louder > 0 ? right : left, 1.5 * (c.louder > 0 ? left : right));
    }
    EXPECT_FLOAT_EQ(engine::AudioListener::position.x, 10.0f);
}

TEST_F(AudioComponentsTest, AuthoredLinearRolloffSilencesASourceBeyondItsMaximum) {
    GameObject::Create("Ear")->AddComponent<engine::AudioListenerComponent>();
    // Loaded additively, so the ear created above stays in place at the origin.
    ASSERT_TRUE(LoadSceneJson("Street", R"({"objects": [
      {"name": "Car", "transform": {"position": [0, 0, 20]}, "components": [{"type": "AudioSourceComponent",
        "clip": "Engine", "loop": true, "spatialBlend": 1, "rolloffMode": "Linear", "minDistance": 0.5,
        "maxDistance": 15}]}]})",
                              engine::LoadSceneMode::Additive));
    auto* source = engine::Object::FindObjectOfType<AudioSourceComponent>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->rolloffMode, engine::AudioRolloffMode::Linear);
    // Swaps in a constant tone, so that silence can come from the distance alone and not from a
    // quiet clip.
    source->clip = ConstantClip("Engine", 0.25f, 5.0);
    source->Play();
    // The car is 20 away and its maximum is 15, where a linear rolloff has reached zero. At 5 it
    // is between minimum and maximum and can be heard again.
    EXPECT_EQ(SettledLevel(), 0.0f);
    source->transform->SetPosition({0.0f, 0.0f, 5.0f});
    EXPECT_GT(SettledLevel(), 0.0f);
}

TEST_F(AudioComponentsTest, MissingClipOrGroupIsReportedOnceAndTheRestStillWorks) {
    engine::LogCapture log;
    ASSERT_TRUE(LoadSceneJson("Street", R"({"objects": [
      {"name": "A", "components": [{"type": "AudioSourceComponent", "clip": "NoSuchSound"}]},
      {"name": "B", "components": [{"type": "AudioSourceComponent", "clip": "NoSuchSound"}]},
      {"name": "C", "components": [{"type": "AudioSourceComponent", "clip": "Honk", "loop": true,
                                    "output": "Main/Voices"}]}]})"));
    // Two sources name the missing sound, but it is reported once.
    EXPECT_EQ(log.Count("sound 'NoSuchSound' is unavailable"), 1u);
    EXPECT_TRUE(log.Contains("mixer 'Main' has no group 'Voices'"));
    auto sources = engine::Object::FindObjectsOfType<AudioSourceComponent>();
    // The checks below rely on the sources coming back in the order A, B, C.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_FALSE(sources[0]->isPlaying());
    EXPECT_FALSE(sources[1]->isPlaying());
    // Played unrouted rather than not at all.
    EXPECT_TRUE(sources[2]->isPlaying());
    EXPECT_EQ(sources[2]->outputAudioMixerGroup, nullptr);
    EXPECT_GT(SettledLevel(), 0.0f);
}

TEST_F(AudioComponentsTest, ShutdownClosesTheDeviceAndLeavesTheEngineRunning) {
    AudioSourceComponent* source = MakeSource("Radio", ConstantClip("Tone", 0.2f, 2.0));
    source->Play();
    StepFrames(2);
    audio->Shutdown();
    EXPECT_FALSE(audio->IsRunning());
    EXPECT_FALSE(engine::AudioDevice::IsOpen());
    EXPECT_TRUE(audio->LastMix().empty());
    // The engine must keep stepping with the audio device gone.
    StepFrames(2);
    EXPECT_FALSE(source->isPlaying());
    // A second Shutdown has nothing left to close and must simply return.
    audio->Shutdown();
}

TEST(AudioSystemTest, ListenerStartsNeutralAndTheSystemOutlivingItsEngineIsHarmless) {
    // Sets the static listener to values that would silence the game, so the checks below prove
    // that creating the system resets them.
    engine::AudioListener::pause = true;
    engine::AudioListener::volume = 0.0f;
    auto engine = std::make_unique<engine::Engine>();
    engine::AudioSystem audio(*engine);
    EXPECT_FALSE(engine::AudioListener::pause);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 1.0f);
    engine->Step();
    // Destroys the engine first, the reverse of the usual order, so Shutdown has to manage without
    // it.
    engine.reset();
    audio.Shutdown();
    EXPECT_FALSE(engine::AudioDevice::IsOpen());
}

} // namespace
