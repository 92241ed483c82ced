#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class LocalPlayer;
class UiCarAnimator;
struct CarSettings;

// The car card outside the store: the pre-round screen, the league hub and each local lobby player.
// It shows the chosen car (or its selected skin) with name, engine text, star and canister bars,
// and its arrows step the saved selection through the bought cars in display order and the bought
// skins of the shown car. Every reference is an object path; a card without one skips what it
// would show (the skin group's presence makes the card manage its skin arrows).
class UiCarSelector : public engine::Component {
public:
    engine::Ref<engine::ui::Text> name;
    engine::Ref<engine::ui::Text> capacity;
    engine::Ref<engine::ui::Image> carImage;
    engine::Ref<engine::GameObject> rare;
    engine::Ref<engine::ui::Button> buttonLeft;
    engine::Ref<engine::ui::Button> buttonRight;
    engine::Ref<engine::GameObject> notificationIcon;
    std::vector<engine::Ref<engine::ui::Image>> stars;
    std::vector<engine::Ref<engine::ui::Image>> canisters;
    engine::Ref<engine::GameObject> skin;
    engine::Ref<engine::ui::Button> buttonSkinLeft;
    engine::Ref<engine::ui::Button> buttonSkinRight;
    engine::Ref<engine::ui::Text> textNickname;
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::GameObject> questionMark;
    engine::Ref<engine::ui::Image> skinColorerRect;
    engine::Ref<engine::GameObject> skinObject;
    std::string whiteRect;
    engine::Ref<UiCarAnimator> carAnimator;
    engine::Ref<engine::ui::Image> crownImage;
    std::vector<std::string> crownSprites;
    engine::Ref<engine::ui::Image> readyCheck;
    engine::Ref<engine::GameObject> readyCheckObject;
    int currentCarIndex = 0;
    std::string nickname;
    // The lobby player owning the card.
    engine::Ref<engine::GameObject> localPlayer;

    static void Describe(engine::FieldList<UiCarSelector>& f);

    // Fills the card; skinIndex -2 means the car's selected skin, playerId 0 the local player.
    void InitAsSelector(int carIndex, int skinIndex, const std::string& nickname, int playerId);
    void Deactivate();
    void ExecuteButtonLeft();
    void ExecuteButtonRight();
    // The car arrows of a lobby player's card.
    void ExecuteButtonLeftMP();
    void ExecuteButtonRightMP();
    void ExecuteSkinButtonLeft();
    void ExecuteSkinButtonRight();
    void ExecuteOnCarClick();
    void SetSelectionLockedState(bool locked);
    void SetReadyCheckVisible(bool visible);
    void Reset();
    void SetStars(float value);
    void SetCanisters(float value);

    // A value spread over a bar in order: full images first, one partial, the rest empty.
    static void FillBar(const std::vector<engine::Ref<engine::ui::Image>>& bar, float value);

    int CurrentCarIndex() const { return currentCarIndex; }
    int playerId() const { return mPlayerId; }
    void SetPlayerId(int value) { mPlayerId = value; }
    bool lockedSelection() const { return mLockedSelection; }

private:
    // The card's lobby player while the lobby lives; none elsewhere.
    LocalPlayer* LobbyPlayer() const;
    // The car shown, none when the index is outside the car table.
    CarSettings* ShownCar() const;
    // Steps the selection to the nearest bought car before (-1) or after (+1) the shown one.
    void StepCar(int direction);

    int mPlayerId = 0;
    bool mLockedSelection = false;
};

} // namespace quillory
