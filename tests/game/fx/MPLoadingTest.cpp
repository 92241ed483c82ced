/*
 * Tests the loading overlay that covers the change from the lobby to a team map: its fades, its
 * callbacks and how long it lives. The fixture writes small scenes, enters the lobby through them
 * and takes the overlay found there. The tests then start fades and step frames, reading the alpha
 * and the enabled flags of the picture and the text. The last test follows the overlay across
 * scene loads, where it has to survive the team map's load and be gone after the next one.
 */
#include "game/fx/MPLoading.h"

#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/LocalLobbyController.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/UiLoader.h"
#include "tests/game/GameFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using quillory::MPLoading;

// The overlay as the lobby scene brings it (a picture and a text over the screen), beside the
// lobby's controller; the start-up scene's loader and settings carrier, and a menu and a map.
constexpr const char* kOverlay = R"({"name": "MPLoading", "components": [
      {"type": "MPLoading", "bgImage": "MPLoading/Bg", "loadingText": "MPLoading/Text"}],
     "children": [
      {"name": "Bg", "components": [{"type": "RectTransform"}, {"type": "Image", "color": [0.1, 0.2, 0.3, 0]}]},
      {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "LOADING", "color": [1, 1, 1, 0]}]}]})";

class MPLoadingTest : public testing_support::GameFixture {
protected:
    MPLoadingTest() {
        WriteScene("Loader", R"({"objects": [
            {"name": "UiLoader", "keepAlive": true, "components": [{"type": "UiLoader"}]},
            {"name": "LocalMultiplayerSettings", "components": [{"type": "LocalMultiplayerSettings"}]}]})");
        // The overlay is spliced in as the first object of the lobby scene, so every lobby load
        // brings a new one. MP_01 serves as the load it covers; Menu is both the later load and
        // the place the lobby's quit leads to.
        WriteScene("MPLocalLobby",
                   std::string(R"({"objects": [)") + kOverlay +
                       R"(, {"name": "Lobby", "components": [{"type": "LocalLobbyController"}]}]})");
        WriteScene("MP_01", R"({"objects": [{"name": "City"}]})");
        WriteScene("Menu", R"({"objects": [{"name": "MenuRoot"}]})");
    }

    // The start-up scene (once), then the lobby; the overlay found there.
    MPLoading* EnterLobby() {
        // The settings carrier stays through later loads, so its presence tells that the start-up
        // scene has already run and a second visit goes straight to the lobby.
        if (!quillory::LocalMultiplayerSettings::IsCreated()) {
            EXPECT_TRUE(LoadScene("Loader"));
            StepFrames(1);
        }
        EXPECT_TRUE(LoadScene("MPLocalLobby"));
        StepFrames(1);
        MPLoading* overlay = MPLoading::Instance();
        EXPECT_NE(overlay, nullptr);
        return overlay;
    }
    static float ImageAlpha(MPLoading* o) { return o->bgImage->color.a; }
    static float TextAlpha(MPLoading* o) { return o->loadingText->color.a; }
    // Looks at the enabled flags, not at the alpha: right after FadeIn both parts count as drawn
    // although they are still almost transparent.
    static bool Drawn(MPLoading* o) { return o->bgImage->enabled && o->loadingText->enabled; }

    engine::InputSystem input{Engine()};
};

TEST_F(MPLoadingTest, EachFadeEndsExactlyAtItsAlphaAndCallsBackOnceAfterIt) {
    MPLoading* overlay = EnterLobby();
    ASSERT_NE(overlay, nullptr);
    int fadedIn = 0;
    int fadedOut = 0;
    overlay->onFadeIn = [&] {
        ++fadedIn;
        EXPECT_EQ(ImageAlpha(overlay), 1.0f) << "called after the alpha is whole";
    };
    overlay->onFadeOut = [&] {
        ++fadedOut;
        EXPECT_FALSE(Drawn(overlay)) << "called after the overlay is hidden";
    };
    overlay->FadeIn();
    EXPECT_TRUE(Drawn(overlay));
    // 30 frames are about half of the one-second fade, hence an alpha near 0.5. The 40 after them
    // pass its end, where the alpha must be exactly 1 and not merely close.
    StepFrames(30);
    EXPECT_EQ(fadedIn, 0) << "about a second";
    EXPECT_NEAR(ImageAlpha(overlay), 0.5f, 0.02f);
    EXPECT_EQ(ImageAlpha(overlay), TextAlpha(overlay));
    StepFrames(40);
    EXPECT_EQ(fadedIn, 1);
    EXPECT_EQ(ImageAlpha(overlay), 1.0f);
    EXPECT_EQ(TextAlpha(overlay), 1.0f);
    EXPECT_EQ(overlay->bgImage->color.r, 0.1f) << "only the alpha changes";

    overlay->FadeOut();
    StepFrames(29);
    EXPECT_EQ(ImageAlpha(overlay), 1.0f) << "held for half a second";
    // The 29 frames above stay just inside the half-second hold. With these 90 there are 119,
    // enough for the hold and the one-second fade together.
    StepFrames(90);
    EXPECT_EQ(fadedOut, 1);
    EXPECT_EQ(ImageAlpha(overlay), 0.0f);
    EXPECT_EQ(TextAlpha(overlay), 0.0f);
    // Further frames after both fades are over show that neither callback comes a second time.
    StepFrames(60);
    EXPECT_EQ(fadedIn, 1);
    EXPECT_EQ(fadedOut, 1);

    // A fade-out ends a fade-in still under way: the later request wins.
    overlay->FadeIn();
    // Ten frames leave the fade-in far from its end. Its callback must not come later either, so
    // fadedIn stays 1 while fadedOut goes to 2.
    StepFrames(10);
    overlay->FadeOut();
    StepFrames(120);
    EXPECT_EQ(fadedIn, 1);
    EXPECT_EQ(fadedOut, 2);
}

TEST_F(MPLoadingTest, AVeryLongFrameOvershootsAndTheFadeStillEndsExactly) {
    engine::EngineOptions slow;
    // Two steps of 0.7 s make 1.4 s, well past a fade of about a second, so the last step has to
    // be cut to the exact alpha. The frame time is an engine option, so the engine restarts before
    // the lobby is entered.
    slow.frameTime = 0.7;
    RestartEngine(slow);
    MPLoading* overlay = EnterLobby();
    ASSERT_NE(overlay, nullptr);
    int calls = 0;
    overlay->onFadeIn = [&] { ++calls; };
    overlay->onFadeOut = [&] { ++calls; };
    overlay->FadeIn();
    StepFrames(4);
    EXPECT_EQ(ImageAlpha(overlay), 1.0f);
    EXPECT_EQ(calls, 1);
    overlay->FadeOut();
    StepFrames(6);
    EXPECT_EQ(ImageAlpha(overlay), 0.0f);
    EXPECT_EQ(calls, 2);
}

// The overlay lives through the one load it covers, the team map's; whoever ends it, none is left
// over a later scene, and the next lobby brings its own.
TEST_F(MPLoadingTest, TheOverlayLivesThroughExactlyOneLoad) {
    enum class End { Match, NextLoad, LobbyQuit };
    for (End end : {End::Match, End::NextLoad, End::LobbyQuit}) {
        SCOPED_TRACE(static_cast<int>(end));
        MPLoading* overlay = EnterLobby();
        ASSERT_NE(overlay, nullptr);
        // The Ref turns null once the overlay is destroyed, so it can be asked at any time, while
        // the plain pointer must not be followed after that.
        const engine::Ref<MPLoading> first = overlay;
        auto* carrier = quillory::LocalMultiplayerSettings::Instance();
        ASSERT_NE(carrier, nullptr);
        // Gives the quit something to clear: it sets the colour team's wins back to 0 but leaves
        // the count of games played.
        carrier->IncreaseColorWins();
        carrier->IncreaseGamesPlayed();
        if (end == End::LobbyQuit) {
            quillory::LocalLobbyController::Instance()->OnQuitLobby();
            StepFrames(2);
            EXPECT_EQ(first.Get(), nullptr) << "the lobby's quit ends it";
            EXPECT_NE(engine::GameObject::Find("MenuRoot"), nullptr);
            EXPECT_EQ(carrier->ColorTeamWins(), 0) << "and the group's wins";
            EXPECT_GE(carrier->GamesPlayed(), 1);
            continue;
        }
        overlay->FadeInInstantly();
        ASSERT_TRUE(LoadScene("MP_01"));
        StepFrames(2);
        ASSERT_EQ(first.Get(), overlay) << "kept through the team map's load";
        EXPECT_EQ(MPLoading::Instance(), overlay);
        EXPECT_TRUE(Drawn(overlay)) << "still covering the map";
        // In the Match round the overlay is destroyed by hand over the map, as a match would end
        // it. In the NextLoad round nobody does, and the load of Menu has to remove it.
        if (end == End::Match) {
            engine::Object::Destroy(overlay->gameObject);
            StepFrames(1);
            EXPECT_EQ(first.Get(), nullptr);
        }
        ASSERT_TRUE(LoadScene("Menu"));
        StepFrames(2);
        EXPECT_EQ(first.Get(), nullptr) << "never past a second load";
        EXPECT_EQ(MPLoading::Instance(), nullptr);
    }
}

} // namespace
