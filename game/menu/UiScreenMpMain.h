#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/menu/UiScreen.h"
#include "game/online/InternetConnectionStatus.h"
#include "game/online/Operations.h"

#include <string>

namespace engine {
class Animator;
class GameObject;
namespace ui {
class Button;
class InputField;
class Text;
class Toggle;
class ToggleGroup;
} // namespace ui
} // namespace engine

namespace quillory {

class UiCanvasGroupFader;
class UiCarSelector;
class UiLeaderboardControllerMini;
class UiNews;
class UiQuickPopUp;
class UiTips;

// The league hub: the player's league nickname in an editable field, the common and special mini
// boards with their rounds' time left, the news-and-tips tab, the car card, the players online and
// a banner back to single play while the batteries are full. While shown it listens to the
// connection and leaves for the main menu when the internet or the game's server goes.
//
// Authored fields (object paths): leaderboardController, leaderboardsFader, newsFader,
// uiCarSelector, uiQuickPopUp, uiQuickPopUpWifiWarning, nameInputField, nickNameNotification,
// peopleOnline, uiNews, tips, toggleGroup, toggleLeaderboards, toggleNews, singleplayerBanner,
// singleplayerBannerText, singleplayerAnimator, playButton.
class UiScreenMpMain : public UiScreen, public InternetConnectionStatus::Listener {
public:
    static constexpr float BANNER_FIRST_DELAY = 2.0f;
    static constexpr float BANNER_INTERVAL = 8.0f;
    static constexpr float SWITCH_DELAY = 0.3f;
    static constexpr float TOAST_SECONDS = 1.5f;
    // Longest a tab change keeps the menu's input off when its fades never report their end.
    static constexpr float TAB_FADE_TIME_OUT = 3.0f;
    // The prefix of the nicknames the web service makes up for new players.
    static constexpr const char* DEFAULT_NICKNAME_PREFIX = "QY";

    engine::Ref<UiLeaderboardControllerMini> leaderboardController;
    engine::Ref<UiCanvasGroupFader> leaderboardsFader;
    engine::Ref<UiCanvasGroupFader> newsFader;
    engine::Ref<UiCarSelector> uiCarSelector;
    engine::Ref<UiQuickPopUp> uiQuickPopUp;
    engine::Ref<UiQuickPopUp> uiQuickPopUpWifiWarning;
    engine::Ref<engine::ui::InputField> nameInputField;
    engine::Ref<engine::GameObject> nickNameNotification;
    engine::Ref<engine::ui::Text> peopleOnline;
    engine::Ref<UiNews> uiNews;
    engine::Ref<UiTips> tips;
    engine::Ref<engine::ui::ToggleGroup> toggleGroup;
    engine::Ref<engine::ui::Toggle> toggleLeaderboards;
    engine::Ref<engine::ui::Toggle> toggleNews;
    engine::Ref<engine::GameObject> singleplayerBanner;
    engine::Ref<engine::ui::Text> singleplayerBannerText;
    engine::Ref<engine::Animator> singleplayerAnimator;
    engine::Ref<engine::ui::Button> playButton;

    bool isSingleplayerBannerActive = false;
    float singleplayerBannerAnimDelay = BANNER_FIRST_DELAY;
    bool isNewsVisible = false;
    bool isRaycastAllowed = true;

    static void Describe(engine::FieldList<UiScreenMpMain>& f);

    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;
    void Update() override;

    void InternetConnectionChanged(bool oldInternetConnection, bool newInternetConnection) override;
    void DovetrixServerOnlineChanged(bool oldDovetrixServerOnline, bool newDovetrixServerOnline) override;
    void InternetReachabilityChanged(engine::NetworkReachability oldInternetReachability,
                                     engine::NetworkReachability newInternetReachability) override;

    void ExecuteMPButton();
    void OnNameInputEndEdit();
    void ExecuteToggleButtonLeaderboards();
    void ExecuteToggleButtonNews();
    void ExecuteButtonLeaderboardPanel(bool startCommon);
    void ExecuteButtonLeaderboardCommon() { ExecuteButtonLeaderboardPanel(true); }
    void ExecuteButtonLeaderboardSpecial() { ExecuteButtonLeaderboardPanel(false); }
    void ExecuteButtonSingleplayer();

    void SetNicknameNotification(const std::string& nick);
    void CheckDisconnectionFlags();
    void TryAutoSetNickname();

    // The name field's text; empty without a field.
    std::string FieldText() const;
    // Whether a nickname is one the service made up: its first two letters, in upper case, "QY".
    static bool IsDefaultNickname(const std::string& nick);
    // The toast's text for a nickname change's answer: a refusal by the service says why, a
    // change that failed on the way says it did not happen.
    static std::string NicknameAnswerText(bool failedOnTheWay, Operations::ChangeNicknameResult result);

protected:
    // The local-play twin leaves the room service's player name alone.
    virtual bool SetsRoomPlayerName() const { return true; }

private:
    void NicknameAnswered(const std::optional<Operations::OperationError>& error,
                          Operations::ChangeNicknameResult result);
    void InputOffForTabs();
    void InputBack();
    void WriteRoundTimes();

    float tabFadeTime = 0.0f;
};

} // namespace quillory
