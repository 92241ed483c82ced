#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/menu/UiLeaderboardController.h"
#include "game/menu/UiScreen.h"

#include <array>
#include <cstdint>

namespace engine {
class GameObject;
namespace ui {
class Text;
class Toggle;
class ToggleGroup;
} // namespace ui
} // namespace engine

namespace quillory {

class UiCanvasGroupFader;
class UiTierRewardController;

// The league board screen: one of the three leagues at a time, chosen by its tabs, with the
// league's name, the time left in its round (common and special), its number of players, its board
// and the tier strip under it. A tab change fades the league's content out, shows the new league
// and fades it in, menu input off meanwhile. Next (shown only when the screen was not opened from
// the league hub) leads on to the hub, or to the car store while a sale stands.
//
// Every visit and every league change takes a new token for the player count, so a count that
// comes late never names another league's players.
//
// Authored: leaderboardController, tierRewardController, timer, leaderboardPeopleCount,
// leaderboardFader, toggleCommon, toggleSpecial, toggleLegendary, toggleGroup, nextButtonObject,
// notificationIconCommon, notificationIconSpecial, leaderboardName, testButtonAfter (shown only
// under the Editor profile).
class UiScreenMpLeaderboard : public UiScreen {
public:
    using LeaderboardType = LeagueBoard;

    static constexpr float SWITCH_DELAY = 0.3f;
    static constexpr float STACK_DELAY = 0.4f;

    engine::Ref<UiLeaderboardController> leaderboardController;
    engine::Ref<UiTierRewardController> tierRewardController;
    engine::Ref<engine::ui::Text> timer;
    engine::Ref<engine::ui::Text> leaderboardPeopleCount;
    engine::Ref<UiCanvasGroupFader> leaderboardFader;
    engine::Ref<engine::ui::Toggle> toggleCommon;
    engine::Ref<engine::ui::Toggle> toggleSpecial;
    engine::Ref<engine::ui::Toggle> toggleLegendary;
    engine::Ref<engine::ui::ToggleGroup> toggleGroup;
    engine::Ref<engine::GameObject> nextButtonObject;
    engine::Ref<engine::GameObject> notificationIconCommon;
    engine::Ref<engine::GameObject> notificationIconSpecial;
    engine::Ref<engine::ui::Text> leaderboardName;
    engine::Ref<engine::GameObject> testButtonAfter;

    LeaderboardType selectedLeaderboard = LeaderboardType::Common;
    LeaderboardType shouldSwitchToLeaderboard = LeaderboardType::Common;
    // Set by the league hub before it switches here.
    LeaderboardType startLeaderboardType = LeaderboardType::Common;

    bool isLoadedLeaderboard() const;
    int myRank() const;

    static void Describe(engine::FieldList<UiScreenMpLeaderboard>& f);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;

    void SwitchToLeaderboard(LeaderboardType type, bool freshData);
    void ExecuteButtonLeaderboardCommon() { ExecuteTab(LeaderboardType::Common); }
    void ExecuteButtonLeaderboardSpecial() { ExecuteTab(LeaderboardType::Special); }
    void ExecuteButtonLeaderboardLegendary() { ExecuteTab(LeaderboardType::Legendary); }
    void OnLeaderboardHidingFinished();
    void ExecuteNextButton();
    // A developer control of the Editor profile: opens the team results screen in its test mode.
    void ExecuteTestButtonAfter();

private:
    void ExecuteTab(LeaderboardType type);
    void RequestPlayerCount(LeaderboardType type);
    void UpdateTimer();
    engine::ui::Toggle* ToggleOf(LeaderboardType type) const;

    unsigned countToken = 0;
    int64_t shownSeconds = -1;
    LeaderboardType shownTimerLeague = LeaderboardType::Common;
    std::array<int, 3> tabSubscriptions{-1, -1, -1};
};

} // namespace quillory
