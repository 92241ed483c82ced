#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/menu/UiScreen.h"

#include <array>
#include <string>

namespace engine {
class Animator;
class GameObject;
namespace ui {
class Button;
class CanvasGroup;
class Image;
class RawImage;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class LocalPlayer;
class UiCanvasGroupFader;
class UiLooseEmoji;
class UiMainBar;
class UiMpAfterTeamContainer;

// The results of a local team match (menu screen MpAfter): both teams' cars and "P" names, each
// team's share counted up, the praise line by the colour team's share, the winner or a draw, each
// team's wins since the players came together, the coins and blueprints the match brought (paid
// into the record here) and the photo of the painted map. Two routines run it: the rewards panel
// (only when something was collected), which writes the record, then the results. From then on
// every player can flex (lights and honks on the winning side, an emoji on the other) until one
// continues to the lobby.
//
// A flex names the player's own car by its seat in the match's player table: the cars are laid
// out from that table, and the lobby's slot order can differ from it.
//
// Authored fields (object paths): uiMainBar, after1, inGameCoins, inGameBlueprints, infoCoinsText,
// infoBlueprintsText, animatorInGameCoins, animatorInGameBlueprints, after1ButtonsCanvas,
// buttonDoubleRewards, noThanksButton, after2, teamContainer1, teamContainer2, headlineWinner,
// headlineLoser, headlineDraw, headlineWinnerParticle, headlineLoserParticle,
// headlinePlaceholderLeft, headlinePlaceholderRight, snapshotImage, snapshotFlash, rideText,
// peopleOnline, shareText, shareButton, nextButton, buttonsFader, thanksScreen, steamButton.
class UiScreenMpAfter : public UiScreen {
public:
    // The name the match photo is shown under by raw images.
    static constexpr const char* PHOTO_TEXTURE = "TeamMatchPhoto";
    // The flex entries of the four cars, in flexFlashes order.
    static constexpr int COLOR_CAR_1 = 0;
    static constexpr int COLOR_CAR_2 = 1;
    static constexpr int GRAY_CAR_1 = 2;
    static constexpr int GRAY_CAR_2 = 3;

    engine::Ref<UiMainBar> uiMainBar;
    engine::Ref<engine::GameObject> after1;
    engine::Ref<engine::GameObject> inGameCoins;
    engine::Ref<engine::GameObject> inGameBlueprints;
    engine::Ref<engine::ui::Text> infoCoinsText;
    engine::Ref<engine::ui::Text> infoBlueprintsText;
    engine::Ref<engine::Animator> animatorInGameCoins;
    engine::Ref<engine::Animator> animatorInGameBlueprints;
    engine::Ref<engine::ui::CanvasGroup> after1ButtonsCanvas;
    engine::Ref<engine::ui::Button> buttonDoubleRewards;
    engine::Ref<engine::ui::Button> noThanksButton;
    engine::Ref<engine::GameObject> after2;
    engine::Ref<UiMpAfterTeamContainer> teamContainer1;
    engine::Ref<UiMpAfterTeamContainer> teamContainer2;
    engine::Ref<engine::GameObject> headlineWinner;
    engine::Ref<engine::GameObject> headlineLoser;
    engine::Ref<engine::GameObject> headlineDraw;
    engine::Ref<engine::GameObject> headlineWinnerParticle;
    engine::Ref<engine::GameObject> headlineLoserParticle;
    engine::Ref<engine::Transform> headlinePlaceholderLeft;
    engine::Ref<engine::Transform> headlinePlaceholderRight;
    engine::Ref<engine::ui::RawImage> snapshotImage;
    engine::Ref<engine::ui::Image> snapshotFlash;
    engine::Ref<engine::ui::Text> rideText;
    engine::Ref<engine::ui::Text> peopleOnline;
    engine::Ref<engine::ui::Text> shareText;
    engine::Ref<engine::ui::Button> shareButton;
    engine::Ref<engine::ui::Button> nextButton;
    engine::Ref<UiCanvasGroupFader> buttonsFader;
    engine::Ref<engine::GameObject> thanksScreen;
    engine::Ref<engine::ui::Button> steamButton;

    int percentLocal = 0;
    int percentRemote = 0;
    int playerCount = 0;
    bool wonColor = false;
    bool wonGray = false;
    bool coinRewardingAnimationFinished = false;
    bool blueprintRewardingAnimationFinisher = false;
    bool hidingAfter1Buttons = false;
    float hidingAfter1ButtonsDelay = 0.0f;
    bool shouldAllowRaycasts = false;
    float allowRaycastsForTime = 2.0f;
    std::array<engine::Coroutine, 4> flexFlashes{};

    static void Describe(engine::FieldList<UiScreenMpAfter>& f);

    void OnEnable() override;
    void OnDisable() override;
    // Flex keys, and the pending re-enable of menu input.
    void Update() override;

    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    // Left for another menu screen (the top bar's home or store): the players' flex and exit end
    // and the menu's own pad input comes back, as after Next.
    void ScreenDeactivation() override;

    bool testMode() const { return mTestMode; }
    void SetTestMode(bool value) { mTestMode = value; }

    void ExecuteButtonNoThanks();
    void ExecuteButtonDoubleRewards();
    void ExecuteButtonShare();
    // Back to the lobby with the same players; only the first press acts.
    void ExecuteNextButton();
    // A player's flex (touchCarIndex -1), or a touch button's with no player.
    void OnGamepadFlex(LocalPlayer* localPlayer, int touchCarIndex);
    void OnTouchFlex(int playerID);
    // The touch flex buttons' handler: scene data passes the player number as text.
    void OnTouchFlexButton(const std::string& playerNumber);
    void DoubleReward();
    void VideoFailed();
    void CreateSnapshot();

    void ShowThanksScreen();
    void ExecuteThanksMenuButton();
    void ExecuteThanksSteamButton();
    void ExecuteDiscordButton();
    void OnInstagramClicked();
    void OnTwitterClicked();

    // The praise line's term for the colour team's share.
    static const char* RideTerm(int yourPercent);
    // The flex entry (COLOR_CAR_1...) of the seat that holds this input index; -1 when no shown
    // car is that player's.
    int CarOfPlayer(int playerID) const;
    // Leaving for the lobby or the menu has begun.
    bool isLeaving() const { return leaving; }

private:
    void SetRideText(int yourPercent);
    // Back from another menu screen: the match is paid and counted already, so only its end shows.
    void ShowResultAgain();
    // Menu input on, the closing buttons in, and every player's flex and exit live.
    void OpenFlexPhase(bool instantButtons);
    // The players' own actions stop and the menu's single-player input takes the pad again.
    void HandInputToMenu();
    void HideAfter1();
    // The flex of one car: lights and honks on a winning team, else an emoji.
    void Flex(int car);
    void FlexKeys();
    UiMpAfterTeamContainer* PanelOf(int car) const;
    static void DestroySnapshotHolders();

    engine::Routine IE_After();
    engine::Routine IE_After2();
    engine::Routine IE_UpdateCoins(int amount);
    engine::Routine IE_UpdateBlueprints(int amount);
    engine::Routine IE_UpdateValue(engine::ui::Text* label, std::string stringFormat, float startValue,
                                   float endValue, float speed);
    engine::Routine IE_Snapshot();
    engine::Routine IE_CarLightAnimation(engine::GameObject* carLight1, engine::GameObject* carLight2,
                                         bool sound, int index);
    engine::Routine IE_CarLooseAnimation(UiLooseEmoji* looseParticles);

    bool mTestMode = false;
    bool leaving = false;
    // This menu visit's activation has paid the match and counted its win.
    bool activated = false;
    // The match brought coins or blueprints, and the record with them has been written.
    bool rewarded = false;
    bool saved = false;
    // The input index shown in each car (flexFlashes order); -1 for an empty car.
    std::array<int, 4> seatPlayers{-1, -1, -1, -1};
    int afterscreenSubscription = 0;
};

} // namespace quillory
