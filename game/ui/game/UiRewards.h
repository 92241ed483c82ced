#pragma once

#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/settings/LevelPreferences.h"

#include <set>
#include <string>
#include <vector>

namespace quillory {

class UiParticleEmitter;

// The three paint goals of a map, in one of four uses fixed by the first initialiser: the in-round
// notification (and the finish-now decision), the after-screen bar that fills to the round's share
// and pays the goals it passes, a level card's stars, and the goals on the last-save offer.
// Widgets are objects with named children; a missing child is reported once by name and skipped.
class UiRewards : public engine::Component {
public:
    enum class Type : int { None = 0, Game = 1, Afterscreen = 2, Menu = 3, LastSavePopUp = 4 };

    engine::Ref<engine::ui::Image> progressBar;
    engine::Ref<engine::ui::RectTransform> barRT;
    engine::Ref<engine::Transform> sliderTransform;
    engine::Ref<engine::ui::Text> sliderLabel;
    engine::Ref<engine::GameObject> warningAnimation;
    engine::Ref<UiParticleEmitter> coinsParticleEmitter;
    engine::Ref<UiParticleEmitter> blueprintParticleEmitter;
    engine::Ref<UiParticleEmitter> batteryParticleEmitter;
    // A scene object (usually inactive) copied for each widget of the last-save variant.
    engine::Ref<engine::GameObject> widgetTemplate;
    std::vector<engine::Ref<engine::GameObject>> rewards;
    int currentLevel = 0;
    std::vector<bool> isNotified;
    bool isGameReward = false;
    engine::Ref<engine::AudioSourceComponent> loopSound;
    Type type = Type::None;

    static void Describe(engine::FieldList<UiRewards>& f);

    void InitAsGameReward(int levelIndex);
    void CheckAndNotifyInGame();
    bool ShouldShowFinishNow();
    void HideGameReward();
    void InitAsAfterscreenReward(int levelIndex);
    engine::Coroutine PlayAfterscreenAnimation(bool anim);
    void StopAfterscreenAnimation();
    void InitAsMenuReward(int levelIndex);
    void InitAsLastSavePopUpReward(int levelIndex);

    void AddReward(const RewardStruct& reward, bool instantiate, int rewardIndex);
    bool SetDefaultStates(int levelIndex);
    void SetFinishedState(int rewardIndex);
    void PlayCompletedAnimation(int rewardIndex);
    void SetBarPosition(float percent);
    void ClearRewards();
    void PrecacheDescription();

    void UpdateGameCoins();
    void UpdateGameBlueprints();
    void UpdateGameBattery();

    // The bar position 0..1 for a painted share v between the three goals. An empty span between
    // two goals counts as full, so equal goals never give a position that is not a number.
    static float BarPosition(float v, float g0, float g1, float g2);

    // What the after-screen fill shows now.
    float currentVisualPercent = 0.0f;
    bool animating = false;

private:
    engine::Routine IE_AfterscreenAnimation(bool anim);
    std::vector<RewardStruct>* Goals(int levelIndex) const;
    LevelSettings* Level(int levelIndex) const;
    float RoundPercent() const;
    // The child of a widget by path, reported once by name when it is missing.
    engine::GameObject* Child(engine::GameObject* widget, const std::string& path);
    engine::GameObject* Widget(bool instantiate, int rewardIndex);
    void SetText(engine::GameObject* widget, const std::string& path, const std::string& value);
    void SetTerm(engine::GameObject* widget, const std::string& path, const std::string& term);
    void Show(engine::GameObject* widget, const std::string& path, bool visible);
    void Fire(engine::GameObject* widget, const char* trigger);
    bool StartPayout(int goal);
    std::string Prefix() const { return isGameReward ? "Panel/" : ""; }

    std::set<std::string> reported;
    float paintedPercent = 0.0f;
    float increment = 0.0f;
};

} // namespace quillory
