// The car card outside the store, its animator and its headlights, driven through the pre-round
// screen's card: arrows step through bought cars in display order and bought skins of the shown car.
#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "game/menu/UiCarAnimator.h"
#include "game/menu/UiLightPositionChanger.h"
#include "game/online/MultiplayerData.h"
#include "tests/game/menu/LobbyFixture.h"

#include <string>
#include <vector>

namespace lobby_tests {
namespace {

using quillory::CarState;
using quillory::SkinState;

// Sets car and skin states in the shared car table, opens the lobby on a chosen car, then compares
// the card's widgets and the table after each step. SetUp replaces the display order and the
// helpers write states by position in it, so the cases name cars by place, not by index. The arrow
// handlers are called directly, even where the button is expected to be disabled; the store test
// alone goes through a tap. The looping arrow tests leave the lobby after each case, so that the
// next Show opens it afresh on the new states.
constexpr CarState B = CarState::bought;
constexpr CarState L = CarState::locked;
constexpr CarState U = CarState::unlocked;

class CarSelectorTest : public LobbyFixture {
protected:
    void SetUp() override {
        StartMenu();
        // Position 0 holds car 3 and position 1 holds car 0, so a step that counted by index
        // instead of by place would land on the wrong car.
        cars->order = {3, 0, 5, 1, 2, 4, 6, 7, 8, 9, 10, 11}; // display order differs from the index
    }
    // States go to display positions: {B, U, B} makes car 3 bought, car 0 unlocked and car 5
    // bought. Positions past the end of the list are locked, so no bought car is left over from an
    // earlier case.
    void SetStatesInOrder(const std::vector<CarState>& states) {
        for (size_t pos = 0; pos < cars->order.size(); ++pos) {
            cars->carSettings[static_cast<size_t>(cars->order[pos])].state =
                pos < states.size() ? states[pos] : L;
        }
    }
    // The car is selected before the lobby opens, because the card is expected to come up already
    // showing it.
    void Show(int carIndex) {
        cars->SetSelectedCarIndex(carIndex);
        ShowLobby();
    }
    std::string Path(const std::string& rest) { return std::string(kLobby) + "/CarSelector/Panel/" + rest; }
    std::string Picture() { return card->carImage->sprite; }
    // The light's object must carry a RectTransform, as the result of the lookup is used without a
    // check.
    static engine::Vector2 LightAt(engine::Transform* light) {
        return light->gameObject->GetComponent<engine::ui::RectTransform>()->anchoredPosition;
    }
};

TEST_F(CarSelectorTest, CarArrowsStepThroughBoughtCarsInDisplayOrder) {
    struct Case {
        const char* what;
        std::vector<CarState> states;
        // A position in the display order, like the two results below; the test turns each into a
        // car index through cars->order.
        int shownPos;
        bool left, right;
        // Both results count from shownPos. With {B, U, B} shown at 0, right passes the unbought
        // position 1 and lands on 2, while left has no bought car to go to and stays at 0.
        int afterRightPos, afterLeftPos;
    } cases[] = {
        {"one bought car", {B, U, L}, 0, false, false, 0, 0},
        {"a bought car further on", {B, U, B}, 0, false, true, 2, 0},
        {"the last bought car, unbought ones after it", {B, U, B, U, U}, 2, true, false, 2, 0},
        {"bought on both sides", {B, B, B}, 1, true, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStatesInOrder(c.states);
        Show(cars->order[static_cast<size_t>(c.shownPos)]);
        EXPECT_EQ(Interactable(card->buttonLeft.Get()), c.left);
        EXPECT_EQ(Interactable(card->buttonRight.Get()), c.right);

        // Where c.right is false this still calls the handler, which must then leave the selection
        // where it was.
        card->ExecuteButtonRight();
        EXPECT_EQ(cars->SelectedCarIndex(), cars->order[static_cast<size_t>(c.afterRightPos)]);
        EXPECT_EQ(card->CurrentCarIndex(), cars->order[static_cast<size_t>(c.afterRightPos)]);
        EXPECT_EQ(
            TextOf(Path("Name")),
            cars->carSettings[static_cast<size_t>(cars->order[static_cast<size_t>(c.afterRightPos)])].name);
        // The right step may have moved the selection, so both the table and the card go back to
        // the shown car; otherwise the left step would start from the wrong place.
        cars->SetSelectedCarIndex(cars->order[static_cast<size_t>(c.shownPos)]);
        card->InitAsSelector(cars->order[static_cast<size_t>(c.shownPos)], -2, "", 0);
        card->ExecuteButtonLeft();
        EXPECT_EQ(cars->SelectedCarIndex(), cars->order[static_cast<size_t>(c.afterLeftPos)]);
        LeaveLobby();
    }
}

TEST_F(CarSelectorTest, SkinArrowsFollowTheSelectedSkinAndTheBoughtOnes) {
    using S = SkinState;
    struct Case {
        // -1 stands for the car's own look, 0 and 1 for an entry of skinSettings.
        int selected;
        S skin0, skin1;
        bool left, right;
        // With skin 1 selected and skin 0 not bought, left passes skin 0 and lands on -1: the
        // car's own look can be reached without being bought.
        int afterLeft, afterRight;
    } cases[] = {
        {-1, S::earlyAccess, S::unlocked, false, false, -1, -1},
        {-1, S::bought, S::earlyAccess, false, true, -1, 0},
        {-1, S::earlyAccess, S::bought, false, true, -1, 1},
        {1, S::earlyAccess, S::bought, true, false, -1, 1},
        {1, S::bought, S::bought, true, false, 0, 1},
        {0, S::bought, S::bought, true, true, -1, 1},
    };
    SetStatesInOrder({B});
    const int carIndex = cars->order[0];
    // A reference into the shared table: the states written here are what the card reads, and the
    // card's choice of skin comes back through selectedSkin.
    auto& car = cars->carSettings[static_cast<size_t>(carIndex)];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", skins "
                                        << static_cast<int>(c.skin0) << "/" << static_cast<int>(c.skin1));
        // Just the first two skins are set. A bought one after them would enable the right arrow
        // at skin 1 and break the expectations.
        car.skinSettings[0].state = c.skin0;
        car.skinSettings[1].state = c.skin1;
        car.selectedSkin = c.selected;
        Show(carIndex);
        EXPECT_EQ(Interactable(card->buttonSkinLeft.Get()), c.left);
        EXPECT_EQ(Interactable(card->buttonSkinRight.Get()), c.right);
        EXPECT_EQ(Picture(),
                  c.selected < 0 ? car.uiSprite : car.skinSettings[static_cast<size_t>(c.selected)].uiSprite);

        card->ExecuteSkinButtonLeft();
        EXPECT_EQ(car.selectedSkin, c.afterLeft);
        EXPECT_EQ(Picture(), c.afterLeft < 0 ? car.uiSprite
                                             : car.skinSettings[static_cast<size_t>(c.afterLeft)].uiSprite);
        // The swatch has to change together with the picture, falling back to the car's own one at
        // -1.
        EXPECT_EQ(card->skinColorerRect->sprite,
                  c.afterLeft < 0 ? car.skinRectSprite
                                  : car.skinSettings[static_cast<size_t>(c.afterLeft)].skinRectSprite);
        // The table alone is reset and the card is not redrawn, so the right step has to start
        // from the stored skin. In the last case left ends at -1; a step from there would give 0
        // instead of the expected 1.
        car.selectedSkin = c.selected;
        card->ExecuteSkinButtonRight();
        EXPECT_EQ(car.selectedSkin, c.afterRight);
        LeaveLobby();
    }
}

TEST_F(CarSelectorTest, ALockedCardIgnoresItsCarArrowsButNotItsSkinArrows) {
    // The second bought car gives the right arrow somewhere to go, so an unchanged selection below
    // is due to the lock.
    SetStatesInOrder({B, B});
    const int carIndex = cars->order[0];
    auto& car = cars->carSettings[static_cast<size_t>(carIndex)];
    car.skinSettings[0].state = SkinState::bought;
    car.selectedSkin = -1;
    Show(carIndex);
    card->SetSelectionLockedState(true);
    EXPECT_TRUE(card->lockedSelection());
    EXPECT_FALSE(Active(Path("Left")));
    EXPECT_FALSE(Active(Path("Right")));
    card->ExecuteButtonRight();
    card->ExecuteButtonRightMP();
    EXPECT_EQ(cars->SelectedCarIndex(), carIndex);
    // Skin 0 is bought and the own look is selected, so this step has a target and must take it
    // despite the lock.
    card->ExecuteSkinButtonRight();
    EXPECT_EQ(car.selectedSkin, 0);

    card->SetSelectionLockedState(false);
    EXPECT_TRUE(Active(Path("Right")));
    // The same call that did nothing under the lock now moves to the second car.
    card->ExecuteButtonRightMP();
    EXPECT_EQ(cars->SelectedCarIndex(), cars->order[1]);
}

TEST_F(CarSelectorTest, BarsSpreadTheValueFullImagesFirst) {
    struct Case {
        float value;
        // Expected fill of each of the five images: the value times five, dealt out from the
        // first. 0.5 gives 2.5, so two full, one half and two empty; 1.4 and -0.3 are held to all
        // full and all empty.
        std::vector<float> fills;
    } cases[] = {
        {0.5f, {1, 1, 0.5f, 0, 0}}, {0.0f, {0, 0, 0, 0, 0}}, {1.0f, {1, 1, 1, 1, 1}},
        {0.1f, {0.5f, 0, 0, 0, 0}}, {1.4f, {1, 1, 1, 1, 1}}, {-0.3f, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        card->SetStars(c.value);
        for (size_t i = 0; i < c.fills.size(); ++i) {
            EXPECT_NEAR(card->stars[i]->fillAmount, c.fills[i], 1e-5f) << c.value << " star " << i;
        }
    }
    // The card's own bars show the car's figures.
    SetStatesInOrder({B});
    auto& car = cars->carSettings[static_cast<size_t>(cars->order[0])];
    // 0.3 of five canisters is 1.5: the first full, the second half, the third empty. It is set
    // before Show, which draws the bars.
    car.fuelCapacity = 0.3f;
    Show(cars->order[0]);
    EXPECT_NEAR(card->canisters[0]->fillAmount, 1.0f, 1e-5f);
    EXPECT_NEAR(card->canisters[1]->fillAmount, 0.5f, 1e-4f);
    EXPECT_NEAR(card->canisters[2]->fillAmount, 0.0f, 1e-5f);
}

TEST_F(CarSelectorTest, TheCardsAnimationsCoolDownForTwoSeconds) {
    auto* animator = card->carAnimator.Get();
    ASSERT_NE(animator, nullptr);
    auto state = [&] { return animator->animator->GetCurrentAnimatorStateInfo().name; };
    ShowLobby();
    StepFrames(2);
    struct Step {
        int id; // -1: the highlight
        // Seconds since the step before, not since the start. The second call for 1 comes 0.5 +
        // 1.6 = 2.1 seconds after the call for 7 and plays, so the ignored call between them must
        // not have restarted the cool-down.
        float waitBefore;
        const char* state;
    } steps[] = {
        {0, 0.0f, "Horn1"}, {1, 0.3f, "Horn1"}, // cooling down: ignored
        {7, 2.0f, "Idle"},                      // no animation for 7, but a cool-down all the same
        {1, 0.5f, "Idle"},  {1, 1.6f, "Shake1"}, {-1, 2.1f, "Highlight"},
    };
    for (const Step& s : steps) {
        StepSeconds(s.waitBefore);
        if (s.id < 0) {
            animator->PlayHighlightAnimation();
        } else {
            animator->PlayAnimation(s.id);
        }
        // The animator gets two frames to enter the new state before its name is read.
        StepFrames(2);
        EXPECT_EQ(state(), s.state) << "id " << s.id;
    }
}

// The card's idle animations come from its clips: the random pick starts nothing, not even a
// cool-down.
TEST_F(CarSelectorTest, TheRandomAnimationStartsNothing) {
    auto* animator = card->carAnimator.Get();
    ASSERT_NE(animator, nullptr);
    auto state = [&] { return animator->animator->GetCurrentAnimatorStateInfo().name; };
    ShowLobby();
    StepFrames(2);
    // Taken before the call, so the test does not depend on which idle state the card is in.
    const std::string before = state();
    animator->StartRandomAnimation();
    StepFrames(2);
    EXPECT_EQ(state(), before);
    EXPECT_LE(animator->animationDelay, 0.0f);
    // Played without a wait: a cool-down started by the random pick would swallow this call and
    // Horn1 would not appear.
    animator->PlayAnimation(0);
    StepFrames(2);
    EXPECT_EQ(state(), "Horn1");
}

TEST_F(CarSelectorTest, HeadlightsFollowThePictureAndStayWithoutAnEntry) {
    auto* lights = card->carAnimator->gameObject->GetComponent<quillory::UiLightPositionChanger>();
    ASSERT_NE(lights, nullptr);
    SetStatesInOrder({B, B});
    const auto& first = cars->carSettings[static_cast<size_t>(cars->order[0])];
    // A single entry, keyed by the first car's picture, with the left light's place and then the
    // right one's. The second car has to use another picture for the step below to find no entry.
    lights->carLightPosition = {{first.uiSprite, {100, 10}, {140, 12}}};
    Show(cars->order[0]);
    StepFrames(2);
    EXPECT_FLOAT_EQ(LightAt(lights->leftLight.Get()).x, 100.0f);
    EXPECT_FLOAT_EQ(LightAt(lights->rightLight.Get()).y, 12.0f);

    card->ExecuteButtonRight(); // a car whose picture has no entry
    StepFrames(2);
    // The new picture is noted even though the lights keep the places of the last entry found.
    EXPECT_EQ(lights->currentCarSprite, cars->carSettings[static_cast<size_t>(cars->order[1])].uiSprite);
    EXPECT_FLOAT_EQ(LightAt(lights->leftLight.Get()).x, 100.0f);
    EXPECT_FLOAT_EQ(LightAt(lights->rightLight.Get()).x, 140.0f);

    // The current picture has no entry yet, so saving appends one and the list grows from one to
    // two.
    lights->SavePosition();
    ASSERT_EQ(lights->carLightPosition.size(), 2u);
    EXPECT_EQ(lights->carLightPosition[1].carSprite, lights->currentCarSprite);
}

TEST_F(CarSelectorTest, TheCrownShowsOnlyForAPlayerWithOne) {
    // A bare card with just its crown parts set, so InitAsSelector has to cope without the other
    // widgets.
    engine::GameObject* go = engine::GameObject::Create("CrownCard");
    auto* crownCard = go->AddComponent<quillory::UiCarSelector>();
    auto* crown = engine::GameObject::Create("Crown")->AddComponent<engine::ui::Image>();
    crownCard->crownImage = crown;
    crownCard->crownSprites = {"ui/crown_1", "ui/crown_2", "ui/crown_3"};
    auto* league = quillory::MultiplayerData::Instance();
    ASSERT_NE(league, nullptr);
    league->playersWithCrown = std::vector<quillory::MultiplayerData::PlayerWithCrown>{{42, 2}};
    // The player with a crown comes first, so the card must also hide a crown it has already shown
    // when 7 and 0 follow.
    for (int player : {42, 7, 0}) {
        int crownType = 0;
        const bool hasCrown = league->HasCrown(player, crownType);
        crownCard->InitAsSelector(0, -2, "NICK", player);
        EXPECT_EQ(crown->gameObject->activeSelf(), hasCrown) << player;
        if (hasCrown) {
            // Crown types count from 1: player 42 has type 2, which is element 1, ui/crown_2.
            EXPECT_EQ(crown->sprite, crownCard->crownSprites[static_cast<size_t>(crownType - 1)]);
        }
    }
    crownCard->InitAsSelector(99, 5, "", 0); // outside the car table: nothing breaks
}

TEST_F(CarSelectorTest, TappingTheCarOpensTheCarStore) {
    SetStatesInOrder({B});
    Show(cars->order[0]);
    // The waits let the lobby settle before the tap and the switch finish before the current
    // screen is read.
    StepSeconds(0.5f);
    TapAt(std::string(kLobby) + "/CarSelector");
    StepSeconds(0.5f);
    EXPECT_EQ(menu->CurrentScreen, quillory::Screens::StoreCars);
}

} // namespace
} // namespace lobby_tests
