/*
 * Reads the animation files that ship with the game and plays the testbed scene that uses them, so
 * a mistake in an asset fails a test. One test parses each clip and controller directly from disk,
 * and the other steps the scene in 0.25 s frames and compares states and transforms at chosen
 * moments.
 */
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationAssets.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "tests/engine/animation/AnimationFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using engine::GameObject;

// The animation files and the testbed scene that ship with the game.
class AnimationAssetsInRepoTest : public animation_testing::AnimationFixture {
protected:
    // The base fixture's constructor has already run, so this replaces the assets directory set
    // before it.
    AnimationAssetsInRepoTest() { engine::Paths::SetAssetsDir(QUILLORY_ASSETS_DIR); }

    // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
    // empty text.
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(AnimationAssetsInRepoTest, EveryClipAndControllerReadsWithoutAnError) {
    const std::filesystem::path dir = std::filesystem::path(QUILLORY_ASSETS_DIR) / "animations";
    int files = 0;
    // The iterator does not go into subfolders, so the controllers need the second loop.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".json") {
            auto parsed = engine::AnimationClip::Parse(entry.path().stem().string(), Read(entry.path()),
                                                       entry.path().filename().string());
            EXPECT_NE(parsed.clip, nullptr) << entry.path();
            EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
            ++files;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir / "controllers")) {
        if (entry.path().extension() == ".json") {
            engine::LogCapture capture;
            auto parsed = engine::AnimatorController::Parse(
                entry.path().stem().string(), Read(entry.path()), entry.path().filename().string(),
                [](std::string_view clip) { return engine::AnimationAssets::FindClip(clip); });
            EXPECT_NE(parsed.controller, nullptr) << entry.path();
            EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
            EXPECT_TRUE(capture.Lines().empty()) << capture.Lines().front().text;
            ++files;
        }
    }
    // With empty folders both loops would pass without checking anything.
    EXPECT_GT(files, 0);
}

// The running time at each check is the sum of the steps: 0.5 s in the middle of a pulse, 2.0 s as
// Pop takes over, 2.25 s inside it, and 2.5 s back in Pulse.
TEST_F(AnimationAssetsInRepoTest, TheTestbedBadgePopsAfterTwoPulsesAndTheBannerSwings) {
    engine::LogCapture capture;
    ASSERT_TRUE(LoadScene("AnimationTestbed"));
    auto* badge = GameObject::Find("Badge")->GetComponent<engine::Animator>();
    GameObject* icon = GameObject::Find("Badge/Icon");
    engine::Transform* label = GameObject::Find("Banner/Label")->transform;
    ASSERT_NE(badge, nullptr);
    StepFrames(2);
    EXPECT_FLOAT_EQ(badge->transform->localScale().x, 1.2f);
    EXPECT_NEAR(icon->transform->localEulerAngles().z, 180.0f, 1e-3f);
    StepFrames(6);
    EXPECT_EQ(badge->GetCurrentAnimatorStateInfo().name, "Pop");
    StepFrames(1);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_FLOAT_EQ(badge->transform->localScale().x, 1.421875f);
    StepFrames(1);
    // The frame ran past the pop's end; the icon still got the end's "on".
    EXPECT_EQ(badge->GetCurrentAnimatorStateInfo().name, "Pulse");
    EXPECT_TRUE(icon->activeSelf());
    // 2.5 s into a one-second slide played back and forth.
    EXPECT_FLOAT_EQ(label->localPosition().x, 2.5f);
    // The capture began before the scene was loaded, so this covers loading as well as all ten
    // frames.
    EXPECT_TRUE(capture.Lines().empty()) << capture.Lines().front().text;
}

} // namespace
