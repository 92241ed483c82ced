// Pointers and navigation routed by the event system to buttons, toggles and scroll views.
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

using namespace ui_testing;

// Counts cancels that reach its object.
class CancelCounter : public Component, public ICancelHandler {
public:
    int cancels = 0;
    void OnCancel(BaseEventData&) override { ++cancels; }
};

class EventSystemTest : public UiFixture {
protected:
    EventSystemTest() { MakeEventSystem(); }

    Button* MakeButton(std::string_view name, GameObject* parent, Rect screenRect) {
        GameObject* go = MakeAt(name, parent, screenRect);
        go->AddComponent<Image>();
        auto* b = go->AddComponent<Button>();
        b->clicked.Add([this, n = std::string(name)] { ++clicks[n]; });
        return b;
    }
    GameObject* Selected() { return EventSystem::current()->currentSelectedGameObject(); }

    std::map<std::string, int> clicks;
};

TEST_F(EventSystemTest, AClickReachesOnlyTheTopmostButtonThatTakesPointers) {
    struct Case {
        const char* what;
        bool frontBlocks, frontInteractable, frontActive;
        Vector2 point;
        int front, back;
    };
    const Case cases[] = {
        {"overlap: the higher canvas wins", true, true, true, {150, 150}, 1, 0},
        {"back only", true, true, true, {60, 60}, 0, 1},
        {"front lets pointers through", false, true, true, {150, 150}, 0, 1},
        // A locked front still takes the tap: nothing behind it reacts.
        {"front not interactable", true, false, true, {150, 150}, 0, 0},
        {"front hidden", true, true, false, {150, 150}, 0, 1},
        {"outside both", true, true, true, {500, 500}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        // The front canvas is made first: order of creation must not matter, sorting order does.
        GameObject* frontCanvas = MakeCanvas("Front", 5);
        GameObject* backCanvas = MakeCanvas("Back", 0);
        MakeButton("back", backCanvas, {50, 50, 150, 150});
        GameObject* panel = MakeStretch("Panel", frontCanvas);
        auto* group = panel->AddComponent<CanvasGroup>();
        group->blocksRaycasts = c.frontBlocks;
        group->interactable = c.frontInteractable;
        MakeButton("front", panel, {100, 100, 150, 150});
        panel->SetActive(c.frontActive);
        StepFrames(1);
        Tap(c.point);
        EXPECT_EQ(clicks["front"], c.front);
        EXPECT_EQ(clicks["back"], c.back);
        Object::DestroyImmediate(frontCanvas);
        Object::DestroyImmediate(backCanvas);
    }
}

TEST_F(EventSystemTest, ARaycastTargetOffOrAReleaseElsewhereDoesNotClick) {
    GameObject* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton("play", canvas, {100, 100, 100, 100});
    // A label over the button that takes no pointers.
    GameObject* label = MakeAt("Label", canvas, {100, 100, 100, 100});
    label->AddComponent<Image>()->raycastTarget = false;
    StepFrames(1);
    Tap({150, 150});
    EXPECT_EQ(clicks["play"], 1);

    Ui().Input().PointerDown(0, {150, 150});
    Ui().Input().PointerUp(0, {400, 400});
    StepFrames(1);
    EXPECT_EQ(clicks["play"], 1);
    // The press selected it; it is no longer pressed.
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Selected);
}

TEST_F(EventSystemTest, NonInteractableCascadesThroughGroupsUntilOneIgnoresItsParents) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* outer = MakeStretch("Outer", canvas);
    GameObject* inner = MakeStretch("Inner", outer);
    Button* button = MakeButton("ok", inner, {0, 0, 100, 100});
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    StepFrames(1);
    EXPECT_TRUE(button->IsInteractable());
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Normal);

    outerGroup->interactable = false;
    StepFrames(1);
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
    // The tint eases to the disabled colour over the fade.
    StepFrames(10);
    EXPECT_EQ(button->GetComponent<Image>()->tint(), button->colors.disabledColor);
    Tap({50, 50});
    EXPECT_EQ(clicks["ok"], 0);

    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    innerGroup->ignoreParentGroups = true;
    StepFrames(1);
    EXPECT_TRUE(button->IsInteractable());
    Tap({50, 50});
    EXPECT_EQ(clicks["ok"], 1);

    // The button's own flag still counts.
    button->interactable = false;
    Tap({50, 50});
    EXPECT_EQ(clicks["ok"], 1);
}

TEST_F(EventSystemTest, MovesPickTheNearestControlInEachDirectionOrTheExplicitOne) {
    GameObject* canvas = MakeCanvas("Canvas");
    // A plus of buttons around a centre one, and a far one straight right beside a near one up-right.
    Button* centre = MakeButton("centre", canvas, {300, 300, 60, 40});
    Button* up = MakeButton("up", canvas, {300, 400, 60, 40});
    Button* down = MakeButton("down", canvas, {300, 200, 60, 40});
    Button* left = MakeButton("left", canvas, {180, 300, 60, 40});
    Button* farRight = MakeButton("farRight", canvas, {600, 300, 60, 40});
    Button* nearUpRight = MakeButton("nearUpRight", canvas, {420, 340, 60, 40});
    Button* locked = MakeButton("locked", canvas, {300, 500, 60, 40});
    locked->interactable = false;
    StepFrames(1);

    struct Case {
        MoveDirection dir;
        Button* from;
        Button* to;
    };
    const Case cases[] = {
        {MoveDirection::Up, centre, up},
        {MoveDirection::Down, centre, down},
        {MoveDirection::Left, centre, left},
        {MoveDirection::Right, centre, nearUpRight},
        // Above "up" only the locked one lies: the selection stays.
        {MoveDirection::Up, up, up},
        {MoveDirection::Down, down, down},
        {MoveDirection::Right, nearUpRight, farRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from->gameObject->name << " " << static_cast<int>(c.dir));
        EventSystem::current()->SetSelectedGameObject(c.from->gameObject);
        Ui().Input().Move(c.dir);
        StepFrames(1);
        EXPECT_EQ(Selected(), c.to->gameObject);
    }

    // Explicit neighbours replace the search; a missing one keeps the selection.
    centre->navigation.mode = NavigationMode::Explicit;
    centre->navigation.selectOnRight = left;
    centre->Select();
    Ui().Input().Move(MoveDirection::Right);
    StepFrames(1);
    EXPECT_EQ(Selected(), left->gameObject);
    centre->Select();
    Ui().Input().Move(MoveDirection::Up);
    StepFrames(1);
    EXPECT_EQ(Selected(), centre->gameObject);
    EXPECT_EQ(centre->currentSelectionState(), SelectionState::Selected);

    // Horizontal-only navigation does not go up; a control with no navigation is never chosen.
    left->navigation.mode = NavigationMode::Horizontal;
    EXPECT_EQ(left->FindSelectableOnUp(), nullptr);
    up->navigation.mode = NavigationMode::None;
    EXPECT_EQ(down->FindSelectableOnUp(), centre);
    centre->navigation.mode = NavigationMode::None;
    EXPECT_NE(down->FindSelectableOnUp(), up);
}

TEST_F(EventSystemTest, SubmitPressesAndCancelReachesTheSelectionOnly) {
    GameObject* canvas = MakeCanvas("Canvas");
    Button* ok = MakeButton("ok", canvas, {0, 0, 100, 50});
    auto* counter = ok->gameObject->AddComponent<CancelCounter>();
    Button* other = MakeButton("other", canvas, {200, 0, 100, 50});
    auto* otherCounter = other->gameObject->AddComponent<CancelCounter>();

    // With nothing selected nothing happens.
    Ui().Input().Submit();
    Ui().Input().Cancel();
    StepFrames(1);
    EXPECT_EQ(clicks["ok"], 0);

    EventSystem::current()->SetSelectedGameObject(ok->gameObject);
    Ui().Input().Submit();
    Ui().Input().Cancel();
    StepFrames(1);
    EXPECT_EQ(clicks["ok"], 1);
    EXPECT_EQ(counter->cancels, 1);
    EXPECT_EQ(otherCounter->cancels, 0);

    ok->interactable = false;
    Ui().Input().Submit();
    StepFrames(1);
    EXPECT_EQ(clicks["ok"], 1);

    // Tapping empty space clears the selection.
    Tap({500, 500});
    EXPECT_EQ(Selected(), nullptr);
}

TEST_F(EventSystemTest, TogglesFlipAndAGroupKeepsOneOn) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* groupObject = MakeStretch("Tabs", canvas);
    auto* group = groupObject->AddComponent<ToggleGroup>();
    std::vector<Toggle*> tabs;
    std::vector<std::vector<bool>> changes(3);
    for (int i = 0; i < 3; ++i) {
        GameObject* go = MakeAt("Tab" + std::to_string(i), groupObject, {100.0f * i, 0, 90, 50});
        go->AddComponent<Image>();
        GameObject* mark = MakeStretch("Mark", go);
        auto* markImage = mark->AddComponent<Image>();
        markImage->raycastTarget = false;
        auto* t = go->AddComponent<Toggle>();
        t->isOn = false;
        t->graphic = markImage;
        t->group = group;
        t->valueChanged.Add([&changes, i](bool on) { changes[i].push_back(on); });
        tabs.push_back(t);
    }
    // Added after their group started: turning one on switches the others off.
    tabs[0]->SetGroup(group);
    tabs[1]->SetGroup(group);
    tabs[2]->SetGroup(group);
    group->EnsureValidState();
    StepFrames(1);
    EXPECT_TRUE(tabs[0]->isOn);

    Tap({150, 25});
    EXPECT_FALSE(tabs[0]->isOn);
    EXPECT_TRUE(tabs[1]->isOn);
    EXPECT_TRUE(tabs[1]->graphic->enabled);
    EXPECT_FALSE(tabs[0]->graphic->enabled);
    EXPECT_EQ(changes[1], (std::vector<bool>{true}));

    // The only one on stays on: tapping it again changes nothing.
    Tap({150, 25});
    EXPECT_TRUE(tabs[1]->isOn);
    EXPECT_EQ(changes[1], (std::vector<bool>{true}));

    group->allowSwitchOff = true;
    Tap({150, 25});
    EXPECT_FALSE(group->AnyTogglesOn());

    tabs[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(changes[2].empty());
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{tabs[2]}));
}

TEST_F(EventSystemTest, StatesFireTheirRenamedAnimationTriggersAsTheMouseHoversPressesAndLeaves) {
    GameObject* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton("shop", canvas, {100, 100, 100, 100});
    button->transition = Transition::Animation;
    button->animationTriggers.highlightedTrigger = "Hover";
    std::vector<std::string> triggers;
    Selectable::SetAnimationTriggerHandler([&](Selectable& s, const std::string& trigger) {
        if (&s == button) {
            triggers.push_back(trigger);
        }
    });
    StepFrames(1);
    triggers.clear();

    Ui().Input().PointerMove(0, {150, 150});
    StepFrames(1);
    Ui().Input().PointerDown(0, {150, 150});
    StepFrames(1);
    Ui().Input().PointerUp(0, {150, 150});
    StepFrames(1);
    Ui().Input().PointerMove(0, {500, 500});
    StepFrames(1);
    EventSystem::current()->SetSelectedGameObject(nullptr);
    StepFrames(1);
    button->interactable = false;
    StepFrames(1);
    Selectable::SetAnimationTriggerHandler(nullptr);
    EXPECT_EQ(triggers, (std::vector<std::string>{"Hover", "Pressed", "Selected", "Normal", "Disabled"}));
    EXPECT_EQ(clicks["shop"], 1);
}

TEST_F(EventSystemTest, TwoFingersPressTwoButtonsAtOnceAndEachReleaseClicksItsOwn) {
    GameObject* canvas = MakeCanvas("Canvas");
    MakeButton("left", canvas, {0, 0, 100, 100});
    MakeButton("right", canvas, {300, 0, 100, 100});
    StepFrames(1);
    Ui().Input().PointerDown(1, {50, 50}, PointerKind::Touch);
    Ui().Input().PointerDown(2, {350, 50}, PointerKind::Touch);
    StepFrames(1);
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject(2));
    Ui().Input().PointerUp(2, {350, 50}, PointerKind::Touch);
    StepFrames(1);
    EXPECT_EQ(clicks["right"], 1);
    EXPECT_EQ(clicks["left"], 0);
    // The first finger slid off its button before lifting: no click, and nothing is under it after.
    Ui().Input().PointerMove(1, {200, 50}, PointerKind::Touch);
    Ui().Input().PointerUp(1, {200, 50}, PointerKind::Touch);
    StepFrames(1);
    EXPECT_EQ(clicks["left"], 0);
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ADragThatStartsOnAButtonScrollsItsViewInsteadOfClicking) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* view = MakeAt("List", canvas, {100, 100, 200, 200});
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    // Content 600 high, its top at the view's top.
    GameObject* content = MakeRect("Content", view, {0, 1}, {0, 0}, {200, 600}, {0, 1});
    scroll->content = content->GetComponent<RectTransform>();
    Button* row = MakeButton("row", content, {0, 0, 200, 50});
    auto* rowRect = row->GetComponent<RectTransform>();
    rowRect->anchorMin = rowRect->anchorMax = {0, 1};
    rowRect->pivot = {0, 1};
    rowRect->anchoredPosition = {0, 0};
    StepFrames(1);
    // The row is the top 50 pixels of the view.
    ASSERT_TRUE(RectNear(WorldRectOf(row->gameObject), {100, 250, 200, 50}));

    // A short wobble under the threshold still clicks.
    Ui().Input().PointerDown(0, {200, 270}, PointerKind::Touch);
    Ui().Input().PointerMove(0, {203, 274}, PointerKind::Touch);
    Ui().Input().PointerUp(0, {203, 274}, PointerKind::Touch);
    StepFrames(1);
    EXPECT_EQ(clicks["row"], 1);

    // A drag up by 80 pixels moves the content up by as much and cancels the click.
    Ui().Input().PointerDown(0, {200, 270}, PointerKind::Touch);
    StepFrames(1);
    EXPECT_EQ(row->currentSelectionState(), SelectionState::Pressed);
    for (int i = 1; i <= 8; ++i) {
        Ui().Input().PointerMove(0, {200, 270.0f + 10.0f * i}, PointerKind::Touch);
        StepFrames(1);
    }
    EXPECT_TRUE(scroll->dragging());
    EXPECT_NE(row->currentSelectionState(), SelectionState::Pressed);
    Ui().Input().PointerUp(0, {200, 350}, PointerKind::Touch);
    StepFrames(1);
    EXPECT_EQ(clicks["row"], 1);
    EXPECT_FALSE(scroll->dragging());
    // The drag began once past the threshold (at +10), so the content followed the rest of the way.
    EXPECT_NEAR(content->GetComponent<RectTransform>()->anchoredPosition.y, 70.0f, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 70.0f / 400.0f, 1e-4f);

    // Pointers outside the view do not reach the rows clipped away by it.
    StepFrames(1);
    EXPECT_EQ(Ui().Raycast({150, 320}), nullptr);
}

} // namespace
