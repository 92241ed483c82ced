// The online match's HUD drawn as a player would see it, at 16:9, 4:3 and 21:9, with a part of the
// city painted, a dented car and the last seconds counting. The pictures are kept for a look
// after the run.
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/render/Camera.h"
#include "engine/text/Localization.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameStateManager.h"
#include "game/modes/MultiplayerController.h"
#include "game/online/IRoomService.h"
#include "game/online/LoopbackRoomService.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/GameSettings.h"
#include "game/ui/MPGameGui.h"
#include "tests/game/WindowedGameFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace online_hud_shots {

using engine::GameObject;
using quillory::MPGameGui;

// Each parameter is a window size in pixels. The fixture opens that window, loads the English
// terms and installs a loopback room as the room service; the test then builds the managers, a
// camera and the match controller before it loads the HUD scene over them. Fixed values are pushed
// into the HUD, the last frame is read back and saved, and the laid-out frames of seven elements
// are compared with the window's edges. The room service and the game states are global, so
// teardown restores the one and resets the other.
class OnlineHudShot : public testing_support::WindowedGameFixture,
                      public testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override {
        width = std::get<0>(GetParam());
        height = std::get<1>(GetParam());
        OpenWindow(width, height);
        // OpenWindow can mark the test as skipped, which does not by itself leave this function.
        if (IsSkipped()) {
            return;
        }
        engine::Localization::LoadFile(std::filesystem::path(QUILLORY_ASSETS_DIR) / "text" / "terms.json");
        engine::Localization::SetCurrentLanguage("English");
        previousRoom = quillory::IRoomService::Install(&room);
    }
    void TearDown() override {
        // The installed service points at the room member, so it has to be replaced before the
        // fixture is destroyed.
        quillory::IRoomService::Install(previousRoom);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    int width = 0;
    int height = 0;
    quillory::LoopbackRoomService room{0, 1};
    quillory::IRoomService* previousRoom = nullptr;
};

TEST_P(OnlineHudShot, EveryGaugeOfTheHudIsInView) {
    if (IsSkipped()) {
        return;
    }
    GameObject* keep = GameObject::Create("Managers");
    keep->tag = "GameSettings";
    engine::Object::DontDestroyOnLoad(keep);
    keep->AddComponent<quillory::GameSettings>();
    keep->AddComponent<quillory::MultiplayerData>();
    GameObject* camera = GameObject::Create("Main Camera");
    camera->tag = "MainCamera";
    camera->AddComponent<engine::Camera>()->backgroundColor = engine::Color(0.3f, 0.45f, 0.35f, 1);
    ASSERT_TRUE(room.JoinRoom("match"));
    GameObject::Create("GameController")->AddComponent<quillory::MultiplayerController>();
    ASSERT_TRUE(LoadScene("MPGameGUI", engine::LoadSceneMode::Additive));
    StepFrames(20);
    MPGameGui* gui = MPGameGui::Instance();
    ASSERT_NE(gui, nullptr);
    // Paint is a percentage, while health is the share left: 0.35 makes the damage text read 65%.
    gui->SetPaint(62.4f);
    gui->SetHealth(0.35f, 0);
    // One call moves the slider only part of the way. If each closes 0.15 of the gap, thirty calls
    // leave 0.85^30 of it, under 1%, so the picture shows the slider practically at rest.
    for (int i = 0; i < 30; ++i) {
        gui->SetFuel(0.2f, 0);
    }
    gui->ActualizeGameTimerText(4);
    StepFrames(2);
    const engine::Image image = render->ReadLastFrame();
    const std::string name =
        "quillory-onlinehud-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    // Saving comes before the size check, so a picture of the wrong size is still kept. The size
    // in the name stops the three runs from overwriting each other.
    EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / name)) << name;
    ASSERT_EQ(image.Width(), width);
    for (const char* path : {"Hud/PaintBar", "Hud/Clock", "Hud/HealthBar", "Hud/HealthBar/Text",
                             "Hud/FuelBar", "Hud/FuelBar/Icon", "Hud/Countdown"}) {
        engine::Transform* t = GameObject::Find("MPGameGUI")->transform->Find(path);
        ASSERT_NE(t, nullptr) << path;
        // The bounds apply to the element's frame and include the edges: at 1024x768 it may reach
        // exactly from x 0 to 1024.
        const engine::Rect r =
            t->gameObject->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
        EXPECT_GE(r.xMin(), 0.0f) << path;
        EXPECT_LE(r.xMax(), static_cast<float>(width)) << path;
        EXPECT_GE(r.yMin(), 0.0f) << path;
        EXPECT_LE(r.yMax(), static_cast<float>(height)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Aspects, OnlineHudShot,
                         testing::Values(std::make_tuple(1920, 1080), std::make_tuple(1024, 768),
                                         std::make_tuple(2560, 1080)));

} // namespace online_hud_shots
