// Screens as scene data: the shipped testbed and a damaged screen that still loads and shows what it can.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace ui_testing;

// Counts calls a button's authored onClick makes.
class ClickProbe : public Component {
public:
    int pings = 0;
    std::string lastArgument;
    void Ping() { ++pings; }
    void Say(std::string text) { lastArgument = std::move(text); }
    static void Describe(FieldList<ClickProbe>& f) {
        f.Method("Ping", &ClickProbe::Ping).Method("Say", &ClickProbe::Say);
    }
};
ENGINE_COMPONENT(ClickProbe);

std::string ShippedScene(const std::string& name) {
    std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/scenes/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UiSceneTest : public UiFixture {};

TEST_F(UiSceneTest, TheTestbedHudAndPopupLoadLayOutAndTakeInput) {
    LogCapture log;
    ASSERT_TRUE(LoadSceneJson("UiTestbed", ShippedScene("UiTestbed")));
    Ui().SetScreenSize({1440, 960});
    StepFrames(2);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("UI:"), std::string::npos) << line.text;
    }
    ASSERT_EQ(Ui().DrawLists().size(), 2u);
    EXPECT_GT(Ui().DrawLists()[0].quads.size(), 60u);

    // The popup's dimmer covers the HUD: a tap on the pause button lands on it.
    GameObject* pause = GameObject::Find("HudCanvas/TopBar/Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(Ui().Raycast(WorldRectOf(pause).center()), GameObject::Find("PopupCanvas/Dim"));
    // The top bar's row starts after its padding.
    EXPECT_NEAR(WorldRectOf(pause).x, 20.0f, 0.01f);

    // The pad starts on Continue and steps to Quit through the explicit links.
    GameObject* cont = GameObject::Find("PopupCanvas/Popup/Continue");
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), cont);
    Ui().Input().Move(MoveDirection::Right);
    StepFrames(1);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(),
              GameObject::Find("PopupCanvas/Popup/Quit"));

    // With the popup gone, the task list scrolls under a drag and its rows are laid out in a column.
    GameObject::Find("PopupCanvas")->SetActive(false);
    StepFrames(1);
    GameObject* first = GameObject::Find("HudCanvas/Tasks/Content/Row0");
    GameObject* second = GameObject::Find("HudCanvas/Tasks/Content/Row1");
    EXPECT_NEAR(WorldRectOf(first).yMin() - WorldRectOf(second).yMax(), 6.0f, 0.01f);
    auto* scroll = GameObject::Find("HudCanvas/Tasks")->GetComponent<ScrollRect>();
    const Vector2 start = WorldRectOf(first).center();
    Ui().Input().PointerDown(0, start, PointerKind::Touch);
    for (int i = 1; i <= 10; ++i) {
        Ui().Input().PointerMove(0, start + Vector2(0.0f, 12.0f * i), PointerKind::Touch);
        StepFrames(1);
    }
    Ui().Input().PointerUp(0, start + Vector2(0.0f, 120.0f), PointerKind::Touch);
    StepFrames(1);
    EXPECT_LT(scroll->verticalNormalizedPosition(), 1.0f);
}

TEST_F(UiSceneTest, ADamagedScreenIsReportedByNameAndShowsWhatItCan) {
    LogCapture log;
    const char* screen = R"({"objects": [
      {"name": "Probe", "components": [{"type": "ClickProbe"}]},
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Canvas", "components": [
          {"type": "RectTransform"}, {"type": "Canvas"},
          {"type": "CanvasScaler", "referenceResolution": [0, 0], "matchWidthOrHeight": 0.5}],
       "children": [
        {"name": "Badge", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [50, 50]},
            {"type": "Image", "sprite": "badge_gold"}]},
        {"name": "Title", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 60]},
            {"type": "Text", "term": "TITLE NOT IN TABLE", "fontSize": 30}]},
        {"name": "List", "components": [
            {"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "ScrollRect"}]},
        {"name": "Go", "components": [
            {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [100, 50]},
            {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "Probe", "method": "Ping"},
                                           {"target": "Probe", "method": "Say", "argument": "go"},
                                           {"target": "Probe", "method": "Missing"}]}]}
      ]}]})";
    ASSERT_TRUE(LoadSceneJson("Damaged", screen));
    StepFrames(2);
    EXPECT_EQ(log.Count("image 'Badge' names the unknown sprite 'badge_gold'"), 1u);
    EXPECT_EQ(log.Count("scroll view 'List' has no content"), 1u);
    auto* title = GameObject::Find("Canvas/Title")->GetComponent<Text>();
    EXPECT_EQ(title->DisplayedText(), "TITLE NOT IN TABLE");
    EXPECT_FALSE(title->LastLayout().glyphs.empty());
    // A zero reference reads as 1 pixel: the canvas scales, nothing divides by zero.
    EXPECT_GT(GameObject::Find("Canvas")->GetComponent<Canvas>()->scaleFactor(), 1.0f);

    const Rect go = WorldRectOf(GameObject::Find("Canvas/Go"));
    Tap(go.center());
    auto* probe = GameObject::Find("Probe")->GetComponent<ClickProbe>();
    EXPECT_EQ(probe->pings, 1);
    EXPECT_EQ(probe->lastArgument, "go");
    EXPECT_EQ(log.Count("'Go' calls 'Missing', which 'Probe' does not have"), 1u);

    // A reference to a child that is not there fails the load with the file and the path named.
    const auto bad = LoadSceneJson("Broken", R"({"objects": [{"name": "Canvas", "components": [
        {"type": "RectTransform"}, {"type": "ScrollRect", "content": "Canvas/Nope"}]}]})");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("Canvas/Nope"), std::string::npos);
}

} // namespace
