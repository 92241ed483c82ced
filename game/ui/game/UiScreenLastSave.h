#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <set>
#include <string>
#include <vector>

namespace engine {
class Animator;
class GameObject;
namespace ui {
class Text;
class Image;
class Button;
class CanvasGroup;
} // namespace ui
} // namespace engine

namespace quillory {

class UiRewards;

// The last-save offer of a round whose car ran dry: the round pauses and the player revives the car
// with a free save, with coins at a rising price or with a rewarded video, or gives up. Every offer
// after the first one a record ever makes runs a 10-second countdown that gives up at its end.
// Its parts are found by child path when it wakes; a missing one is reported by name and left out.
class UiScreenLastSave : public engine::Component {
public:
    static constexpr float COUNTDOWN_TIME_START = 10.0f;
    // The countdown's last seconds are marked with the low-fuel sound.
    static constexpr float LOW_GAS_WARNING = 5.0f;
    static constexpr float FREE_REPAIR_DELAY = 1.0f;

    std::vector<engine::Ref<engine::Animator>> animators;
    engine::Ref<engine::ui::Text> totalCoinsText;
    engine::Ref<engine::ui::Text> priceText;
    engine::Ref<engine::GameObject> BuyLabel;
    engine::Ref<engine::GameObject> PriceLabel;
    engine::Ref<engine::GameObject> FreeLabel;
    engine::Ref<engine::ui::Text> remainingFreeText;
    engine::Ref<engine::ui::Text> countdownLabel;
    engine::Ref<engine::ui::Image> countdownCircle;
    engine::Ref<engine::ui::Button> giveUpButton;
    engine::Ref<engine::ui::Text> giveUpLabel;
    engine::Ref<engine::GameObject> saveWithVideoGO;
    engine::Ref<UiRewards> uiRewards;

    float currentCountdownTime = 0.0f;
    bool isShowing = false;
    bool countdownRunning = false;

    static void Describe(engine::FieldList<UiScreenLastSave>& f);
    void Awake() override;
    void Start() override;

    void Show();
    void Hide(bool hideOnly);
    void FreeLastSave();
    void LastSaveWithCoins();
    void LastSaveWithVideo();
    void ContinueWithoutLastSave();

private:
    engine::Routine IE_Countdown();
    engine::Routine IE_StartFreeRepairAnimation();
    engine::GameObject* Child(const std::string& path);
    template <typename T> T* ChildComponent(const std::string& path);
    void SetBlocking(bool blocking);

    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    engine::Ref<engine::Animator> freeRepairAnimation;
    std::set<std::string> reported;
};

} // namespace quillory
