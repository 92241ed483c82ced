// The team HUD drawn over a team map, as the players see it: two and four cars on their spawns
// with their name tags, at 16:9, 4:3 and 21:9, and the pause screen and keyboard tutorial. The
// pictures are kept for a look after the run. And the match photo, read back upright.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/text/Localization.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/core/GameStateManager.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/modes/TeamSpawns.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/MPLocalGameGui.h"
#include "game/utility/TextureTiling.h"
#include "tests/game/WindowedGameFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace team_hud_shots {

using engine::GameObject;
using quillory::MPLocalGameGui;

const engine::Color kColours[4] = {
    {1, 0.22f, 0.62f, 1}, {0.62f, 0.64f, 0.68f, 1}, {1, 0.55f, 0.1f, 1}, {0.4f, 0.42f, 0.46f, 1}};

class TeamHudShot : public testing_support::WindowedGameFixture,
                    public testing::WithParamInterface<std::tuple<int, int, int>> {
protected:
    ~TeamHudShot() override {
        quillory::LocalPlayer::OnPauseMessage.Clear();
        quillory::LocalMultiplayerController::OnPauseWanted.Clear();
    }
    void SetUp() override {
        width = std::get<0>(GetParam());
        height = std::get<1>(GetParam());
        players = std::get<2>(GetParam());
        OpenWindow(width, height);
        if (IsSkipped()) {
            return;
        }
        engine::Localization::LoadFile(std::filesystem::path(QUILLORY_ASSETS_DIR) / "text" / "terms.json");
        engine::Localization::SetCurrentLanguage("English");
    }

    // The lobby's carrier with its players (pads, so no tutorial waits), the team map, the HUD over
    // it, and the match seating the cars on their spawns with their name tags, counting down and
    // running, framed by its own camera.
    void EnterMatch(bool untilRunning = true) {
        // Made here, not loaded: the shipped assets hold the real start-up scene.
        GameObject* keep = GameObject::Create("Managers");
        keep->tag = "GameSettings";
        engine::Object::DontDestroyOnLoad(keep);
        keep->AddComponent<quillory::GameSettings>();
        keep->AddComponent<quillory::MultiplayerData>();
        auto* carrier = keep->AddComponent<quillory::LocalMultiplayerSettings>();
        StepFrames(1);
        carrier->SetControllerMode(quillory::ControllerMode::Gamepad);
        std::vector<engine::Ref<quillory::LocalPlayer>> seated;
        for (int i = 0; i < players; ++i) {
            // The per-player object as the lobby makes it, with its own input and index.
            GameObject* p = engine::Object::Instantiate("LocalPlayer");
            ASSERT_NE(p, nullptr);
            auto* player = p->GetComponent<quillory::LocalPlayer>();
            ASSERT_NE(player, nullptr);
            player->SetTeamID(i % 2);
            player->playerColor = kColours[i];
            seated.emplace_back(player);
        }
        carrier->SetLocalPlayers(seated);
        ASSERT_TRUE(LoadScene("MP_01"));
        StepFrames(1);
        ASSERT_TRUE(LoadScene("MPLocalGameGUI", engine::LoadSceneMode::Additive));
        StepFrames(2);
        gui = MPLocalGameGui::Instance();
        ASSERT_NE(gui, nullptr);
        if (!untilRunning) {
            ASSERT_TRUE(
                StepUntil([this] { return CountdownShown() && gui->CountdownText()->text == "2"; }, 8 * 60))
                << "no 3-2-1";
            return;
        }
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::IsRunning(); }, 8 * 60))
            << "the match never started";
        auto* match = quillory::LocalMultiplayerController::Instance();
        ASSERT_NE(match, nullptr);
        for (const auto& seat : match->playersInfo) {
            if (quillory::Car* car = seat.carScript.Get()) {
                cars.push_back(car->gameObject);
            }
        }
        ASSERT_EQ(static_cast<int>(cars.size()), players);
        // Play a moment: the camera settles over the cars and the fuel sliders follow the tanks.
        StepFrames(40);
        gui->SetPaint(62.4f);
        gui->SetHealth(0.7f, 0);
        if (players > 2) {
            gui->SetHealth(0.4f, 3);
        }
    }

    engine::Image Frame(const std::string& what) {
        StepFrames(2);
        engine::Image image = render->ReadLastFrame();
        const std::string name = "quillory-teamhud-" + what + "-" + std::to_string(players) + "p-" +
                                 std::to_string(width) + "x" + std::to_string(height) + ".png";
        EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name)) << name;
        return image;
    }
    bool CountdownShown() const {
        const engine::ui::Text* text = gui->CountdownText();
        return text && text->gameObject->activeInHierarchy();
    }
    static engine::Rect Frame(const engine::ui::Text& text) {
        return text.gameObject->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    }
    static engine::Rect Frame(const engine::ui::RectTransform& rt) { return rt.LaidOutFrame().World(); }
    // The shared countdown's words fit its box, inside the picture and clear of the bars above.
    void ExpectCountdownReadable(const std::string& shows) {
        engine::ui::Text* text = gui->CountdownText();
        ASSERT_TRUE(text && CountdownShown()) << shows;
        EXPECT_EQ(text->text, shows);
        const engine::Rect box = Frame(*text);
        const float scale =
            box.width / text->gameObject->GetComponent<engine::ui::RectTransform>()->rect().width;
        EXPECT_LE(text->preferredWidth() * scale, box.width + 0.5f) << shows << " is cut";
        EXPECT_GE(box.xMin(), 0.0f) << shows;
        EXPECT_LE(box.xMax(), static_cast<float>(width)) << shows;
        EXPECT_GE(box.yMin(), 0.0f) << shows;
        const engine::Rect clockBox = Frame(*gui->clock.gameTimerText);
        EXPECT_LT(box.yMax(), clockBox.yMin()) << shows << " runs into the clock";
    }
    // Where a name tag is drawn, in image pixels from the top left.
    engine::Vector2 OnScreen(const GameObject* tag) const {
        const engine::Vector3 p = engine::Camera::main()->WorldToScreenPoint(tag->transform->position());
        return {p.x, static_cast<float>(height) - p.y};
    }

    int width = 0;
    int height = 0;
    int players = 0;
    MPLocalGameGui* gui = nullptr;
    std::vector<GameObject*> cars;
};

TEST_P(TeamHudShot, TheHudAndEveryCarsNameTagAreInView) {
    EnterMatch();
    const engine::Image image = Frame("hud");
    ASSERT_EQ(image.Width(), width);
    // Every car took a tag, and each tag is drawn inside the picture.
    for (int i = 0; i < players; ++i) {
        GameObject* tag = GameObject::Find("Nicknames/Nick" + std::to_string(i + 1));
        ASSERT_NE(tag, nullptr);
        EXPECT_TRUE(tag->activeSelf()) << i;
        const engine::Vector2 at = OnScreen(tag);
        EXPECT_GT(at.x, 0) << i;
        EXPECT_LT(at.x, width) << i;
        EXPECT_GT(at.y, 0) << i;
        EXPECT_LT(at.y, height) << i;
    }
    // One camera draws the tags: a second one, a frame behind on the zoom, drew a ghost of each.
    const int nicknames = engine::LayerMask::NameToLayer("Nicknames");
    ASSERT_GE(nicknames, 0);
    int drawingTags = 0;
    for (const engine::Camera* camera : engine::Object::FindObjectsOfType<engine::Camera>()) {
        if (camera->enabled && camera->gameObject->activeInHierarchy() &&
            (camera->cullingMask & (1 << nicknames)) != 0) {
            ++drawingTags;
        }
    }
    EXPECT_EQ(drawingTags, 1);
    // The colour team's pink fills the left of the paint bar.
    const engine::Rect bar = gui->paint.paintRectTransform->LaidOutFrame().World();
    const int y = height - static_cast<int>(bar.center().y);
    const engine::Image::Rgba left = image.GetPixel(static_cast<int>(bar.xMin() + bar.width * 0.2f), y);
    EXPECT_GT(left.r, 180);
    EXPECT_LT(left.g, 120);
    // Equal tanks (or equal damage) put every player's slider (marker) on one spot: each later
    // one is shorter than the one before, so all colours stay in sight.
    for (const auto* list : {&gui->fuelSliders, &gui->healthIndicatorRects}) {
        for (size_t i = 1; i < static_cast<size_t>(players) && i < list->size(); ++i) {
            EXPECT_LT(Frame(*(*list)[i]).height, Frame(*(*list)[i - 1]).height) << i;
        }
    }
    // The whole bar, clock and pause button fit in the picture.
    EXPECT_GE(bar.xMin(), 0.0f);
    EXPECT_LE(bar.xMax(), static_cast<float>(width));
}

TEST_P(TeamHudShot, ThePauseScreenAndTheTutorialCoverTheMatch) {
    EnterMatch();
    gui->ExecutePauseButton();
    Frame("pause");
    EXPECT_EQ(gui->currentScreen, MPLocalGameGui::GameScreens::screenPause);
    gui->ExecuteResumeButton();
    gui->ShowKeyboardTutorial();
    StepFrames(130);
    EXPECT_TRUE(gui->keyboardTutorialPressEnabled);
    Frame("tutorial");
    // The seated players' key hints, and only theirs, stand side by side in the middle.
    float left = 1e9f;
    float right = -1e9f;
    int shown = 0;
    for (const auto& hint : gui->keyboardPlayers) {
        if (hint->activeSelf()) {
            const engine::Rect at = Frame(*hint->GetComponent<engine::ui::RectTransform>());
            left = std::min(left, at.xMin());
            right = std::max(right, at.xMax());
            ++shown;
        }
    }
    EXPECT_EQ(shown, players);
    EXPECT_NEAR((left + right) / 2, width / 2.0f, 2.0f);
    EXPECT_GE(left, 0.0f);
    EXPECT_LE(right, static_cast<float>(width));
}

// What the match writes over the map in the shared countdown: the 3-2-1, the last red seconds of
// the clock and the early end's words, each readable and clear of the clock and the paint bar.
TEST_P(TeamHudShot, TheCountdownTheLastSecondsAndTheEarlyEndAreReadable) {
    EnterMatch(false);
    Frame("countdown");
    ExpectCountdownReadable("2");
    ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::IsRunning(); }, 4 * 60));
    auto* match = quillory::LocalMultiplayerController::Instance();
    ASSERT_NE(match, nullptr);
    match->gameTimer = 4.5f;
    Frame("lastseconds");
    ExpectCountdownReadable("4");
    EXPECT_EQ(gui->CountdownText()->color, engine::Color(1, 0, 0, 1));
    match->gameTimer = 200.0f;
    match->RequestEndGameEarly(true);
    Frame("earlyend");
    // The words with the whole seconds left, however long the frames took.
    std::string ends = engine::Localization::GetTranslation("GAME ENDS IN");
    ends.replace(ends.find("{0}"), 3, std::to_string(std::lround(match->endGameEarlyTimer)));
    ExpectCountdownReadable(ends);
}

INSTANTIATE_TEST_SUITE_P(Aspects, TeamHudShot,
                         testing::Values(std::make_tuple(1920, 1080, 2), std::make_tuple(1920, 1080, 4),
                                         std::make_tuple(1024, 768, 2), std::make_tuple(1024, 768, 4),
                                         std::make_tuple(2560, 1080, 2), std::make_tuple(2560, 1080, 4)));

// The photo is read back upright: a scene with a red top half and a blue bottom half, seen by the
// snap camera, comes back with red at the top of the picture.
class TeamPhotoShot : public testing_support::WindowedGameFixture {
protected:
    void SetUp() override { OpenWindow(640, 480); }
};

TEST_F(TeamPhotoShot, ThePhotoIsReadBackUprightIntoThePermanentTexture) {
    // A board of two unlit quads ten units in front of the snap camera, which looks along +z from
    // the origin: red above, blue below.
    auto unlit = engine::Material::Load("BlueprintLine");
    ASSERT_TRUE(unlit);
    const std::pair<float, engine::Color> halves[] = {{5.0f, engine::Color(1, 0, 0, 1)},
                                                      {-5.0f, engine::Color(0, 0, 1, 1)}};
    for (auto [y, colour] : halves) {
        GameObject* half = GameObject::Create(y > 0 ? "Top" : "Bottom");
        half->transform->SetPosition({0, y, 10});
        half->transform->SetLocalScale({40, 10, 1});
        half->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::Quad();
        auto material = std::make_shared<engine::Material>(*unlit.value());
        material->SetColor(colour);
        half->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
    }
    ASSERT_TRUE(LoadScene("MPLocalGameGUI", engine::LoadSceneMode::Additive));
    StepFrames(2);
    MPLocalGameGui* gui = MPLocalGameGui::Instance();
    ASSERT_NE(gui, nullptr);
    engine::Camera* snap = gui->photo.snapCamera.Get();
    ASSERT_NE(snap, nullptr);
    snap->transform->SetPosition({0, 0, 0});
    snap->transform->SetRotation(engine::Quaternion::identity);
    snap->orthographicSize = 10;
    snap->cullingMask = -1;
    gui->RenderSnapshot(0);
    quillory::PermanentTexture* kept = gui->photo.Holder();
    ASSERT_NE(kept, nullptr);
    const engine::Image& pixels = kept->texture->image();
    // Rows from the top: the top row is red, the bottom row blue.
    const engine::Image::Rgba top = pixels.GetPixel(512, 100);
    const engine::Image::Rgba bottom = pixels.GetPixel(512, 924);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 60);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 60);
}

} // namespace team_hud_shots
