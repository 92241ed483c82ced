/*
 * Writes a level's goals into reward widgets and then, depending on the mode set by the
 * initialiser, announces, animates or settles them. AddReward puts one goal into one widget, and
 * the state functions then show its star as open or finished. On the after-screen a coroutine
 * moves the bar, plays each goal it passes and starts particle emitters whose landing callbacks
 * refresh the main bar. Goals live in the shared level settings and are looked up again by index
 * when needed. Their rewardingAnimation flag is shared state too, marking goals whose star has
 * already been played. An initialiser has to run first, since type, isGameReward and the widgets
 * steer the rest.
 */
#include "game/ui/game/UiRewards.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "game/audio/MusicManager.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/FontCacheManager.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/UiParticleEmitter.h"
#include "game/ui/game/GUIGame.h"
#include "game/utility/Functions.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(UiRewards);

// The strings are separate from the member names, so renaming a member in C++ leaves the exposed
// name as it is, while changing a string changes what others must refer to.
void UiRewards::Describe(engine::FieldList<UiRewards>& f) {
    f.EnumNames<Type>({{"None", Type::None},
                       {"Game", Type::Game},
                       {"Afterscreen", Type::Afterscreen},
                       {"Menu", Type::Menu},
                       {"LastSavePopUp", Type::LastSavePopUp}});
    f.Field("progressBar", &UiRewards::progressBar)
        .Field("barRT", &UiRewards::barRT)
        .Field("sliderTransform", &UiRewards::sliderTransform)
        .Field("sliderLabel", &UiRewards::sliderLabel)
        .Field("warningAnimation", &UiRewards::warningAnimation)
        .Field("coinsParticleEmitter", &UiRewards::coinsParticleEmitter)
        .Field("blueprintParticleEmitter", &UiRewards::blueprintParticleEmitter)
        .Field("batteryParticleEmitter", &UiRewards::batteryParticleEmitter)
        .Field("widgetTemplate", &UiRewards::widgetTemplate)
        .Field("rewards", &UiRewards::rewards);
    // The three methods exposed by name are the same ones StartPayout hands to the emitters as
    // landing callbacks.
    f.Method("UpdateGameCoins", &UiRewards::UpdateGameCoins)
        .Method("UpdateGameBlueprints", &UiRewards::UpdateGameBlueprints)
        .Method("UpdateGameBattery", &UiRewards::UpdateGameBattery);
}

namespace {

// Goals count from zero, so goal 0 plays RewardStar1 and goal 2 plays RewardStar3. A fourth goal
// is silent instead of reading past the table.
void StarSound(int goal) {
    static constexpr MusicManager::SoundType kStars[] = {MusicManager::SoundType::RewardStar1,
                                                         MusicManager::SoundType::RewardStar2,
                                                         MusicManager::SoundType::RewardStar3};
    if (goal >= 0 && goal < 3) {
        MusicManager::OneShot(kStars[goal]);
    }
}

// Names the children a widget may lack without a warning. The suffix test covers both
// "TextPercent" and "Panel/TextPercent"; StarOutlineMap is matched exactly because it is only
// looked up without the prefix.
bool IsOptional(const std::string& path) {
    return path.ends_with("TextPercent") || path == "StarOutlineMap";
}

// Cuts off the fraction instead of rounding, so 66.9 reads "66%" and the label never claims a
// share that has not been reached.
std::string PercentLabel(float value) {
    return std::to_string(static_cast<int>(value)) + "%";
}

} // namespace

// The result points into the shared levelSettings vector, so it must not be kept across anything
// that may resize that vector. It is null without settings or for an index outside the list, and
// callers treat that as nothing to show.
LevelSettings* UiRewards::Level(int levelIndex) const {
    GameSettings* hub = GameSettings::Instance();
    if (!hub || !hub->levelPreferences.Get()) {
        return nullptr;
    }
    auto& levels = hub->levelPreferences->levelSettings;
    if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size())) {
        return nullptr;
    }
    return &levels[static_cast<size_t>(levelIndex)];
}

// Returns the shared goals themselves, not a copy: setting a flag through this pointer changes the
// level settings that other users read.
std::vector<RewardStruct>* UiRewards::Goals(int levelIndex) const {
    LevelSettings* level = Level(levelIndex);
    return level ? &level->rewards : nullptr;
}

// Prefers the game GUI's figure, asks the mask directly when there is no GUI, and gives 0 when
// neither exists, so callers need no check of their own.
float UiRewards::RoundPercent() const {
    if (GUIGame* gui = GUIGame::Instance()) {
        return gui->RoundPercent();
    }
    if (MaskCamera* mask = MaskCamera::Instance()) {
        return mask->PercentCompleted();
    }
    return 0.0f;
}

engine::GameObject* UiRewards::Child(engine::GameObject* widget, const std::string& path) {
    if (!widget) {
        return nullptr;
    }
    engine::Transform* child = widget->transform->Find(path);
    if (!child) {
        // insert reports true only for a new key, which limits the log to one line per widget name
        // and path. Widgets with the same name share that one line.
        if (!IsOptional(path) && reported.insert(widget->name + "/" + path).second) {
            engine::Log::Warning("UiRewards '{}': widget '{}' has no child '{}'; it is left out",
                                 gameObject->name, widget->name, path);
        }
        return nullptr;
    }
    return child->gameObject;
}

void UiRewards::SetText(engine::GameObject* widget, const std::string& path, const std::string& value) {
    if (engine::GameObject* go = Child(widget, path)) {
        go->SetActive(true);
        if (auto* text = go->GetComponent<engine::ui::Text>()) {
            // A reused widget may still carry a term from SetTerm, so the term is dropped before
            // the literal text goes in.
            text->term.clear();
            text->text = value;
        }
    }
}

void UiRewards::SetTerm(engine::GameObject* widget, const std::string& path, const std::string& term) {
    if (engine::GameObject* go = Child(widget, path)) {
        go->SetActive(true);
        if (auto* text = go->GetComponent<engine::ui::Text>()) {
            text->term = term;
            // Set on each call, not only for the free car, so a widget that last showed a car goes
            // back to centred text for its next goal.
            text->alignment =
                term == "FREE CAR" ? engine::TextAnchor::UpperCenter : engine::TextAnchor::MiddleCenter;
        }
    }
}

void UiRewards::Show(engine::GameObject* widget, const std::string& path, bool visible) {
    if (engine::GameObject* go = Child(widget, path)) {
        go->SetActive(visible);
    }
}

// A widget that is null or has no Animator is passed over, so callers can fire triggers without
// checking first.
void UiRewards::Fire(engine::GameObject* widget, const char* trigger) {
    if (!widget) {
        return;
    }
    if (auto* animator = widget->GetComponent<engine::Animator>()) {
        animator->SetTrigger(trigger);
    }
}

// Gives the widget to fill: either a fresh copy of the template under this object, or the existing
// entry at rewardIndex. A copy is not yet in rewards; AddReward appends it once it is filled. Null
// means the goal is skipped.
engine::GameObject* UiRewards::Widget(bool instantiate, int rewardIndex) {
    if (instantiate) {
        engine::GameObject* source = widgetTemplate.Get();
        if (!source) {
            if (reported.insert("widgetTemplate").second) {
                engine::Log::Warning("UiRewards '{}': no widget template to copy", gameObject->name);
            }
            return nullptr;
        }
        engine::GameObject* copy = engine::Object::Instantiate(source, transform);
        // The copy gets a neutral position and scale under its new parent, and is activated
        // explicitly because the template itself may be inactive.
        copy->transform->SetLocalPosition({0, 0, 0});
        copy->transform->SetLocalScale({1, 1, 1});
        copy->SetActive(true);
        return copy;
    }
    if (rewardIndex < 0 || rewardIndex >= static_cast<int>(rewards.size()) || !rewards[rewardIndex].Get()) {
        // The index is part of the key, so a missing widget 1 and a missing widget 2 are each
        // logged once.
        if (reported.insert("widget" + std::to_string(rewardIndex)).second) {
            engine::Log::Warning("UiRewards '{}': no widget {} to show a goal in", gameObject->name,
                                 rewardIndex);
        }
        return nullptr;
    }
    return rewards[static_cast<size_t>(rewardIndex)].Get();
}

// Fills one widget from one goal. Widgets are reused (the in-round notification puts each goal
// into widget 0), so each case must set or hide the coin amount, the blueprint amount and the
// description. A new reward type that leaves one out would show the previous goal's content. With
// instantiate set, rewardIndex does not choose the widget.
void UiRewards::AddReward(const RewardStruct& reward, bool instantiate, int rewardIndex) {
    const int percent = static_cast<int>(reward.GetUnlockPercent());
    engine::GameObject* widget = Widget(instantiate, rewardIndex);
    if (!widget) {
        return;
    }
    // The menu shows its stars by switching the Star image on and off, so the animator is turned
    // off to keep it from driving the widget as well.
    if (type == Type::Menu) {
        if (auto* animator = widget->GetComponent<engine::Animator>()) {
            animator->enabled = false;
        }
    }
    const std::string p = Prefix();
    // The in-round layout has two plain values to hide, while the other layouts group each amount
    // under a parent of its own. keepMapStar matters only in those other layouts.
    auto hideAmounts = [&](bool keepMapStar) {
        if (isGameReward) {
            Show(widget, p + "CoinValue", false);
            Show(widget, p + "BlueprintValue", false);
        } else {
            Show(widget, "Layout", false);
            Show(widget, "LayoutBlueprint", false);
            Show(widget, "StarOutlineMap", keepMapStar);
        }
    };
    // Shared by the rewards that are described by a term alone. Only UnlockMap keeps the
    // StarOutlineMap child visible.
    auto description = [&](const char* term) {
        hideAmounts(reward.rewardType == Rewards::UnlockMap);
        SetTerm(widget, p + "Description", term);
    };
    switch (reward.rewardType) {
    case Rewards::Coins:
        if (isGameReward) {
            SetText(widget, p + "CoinValue", "+" + Functions::GetCurrencyFormat(reward.coinsReward));
            Show(widget, p + "BlueprintValue", false);
        } else {
            // The parent must be switched on as well as the value, because an earlier goal may
            // have hidden the whole group through hideAmounts.
            Show(widget, "Layout", true);
            SetText(widget, "Layout/CoinValue", Functions::GetCurrencyFormat(reward.coinsReward));
            Show(widget, "LayoutBlueprint", false);
            Show(widget, "StarOutlineMap", false);
        }
        Show(widget, p + "Description", false);
        break;
    case Rewards::Blueprint:
        if (isGameReward) {
            SetText(widget, p + "BlueprintValue",
                    "+" + Functions::GetCurrencyFormat(reward.blueprintsReward));
            Show(widget, p + "CoinValue", false);
        } else {
            Show(widget, "LayoutBlueprint", true);
            SetText(widget, "LayoutBlueprint/Value", Functions::GetCurrencyFormat(reward.blueprintsReward));
            Show(widget, "Layout", false);
            Show(widget, "StarOutlineMap", false);
        }
        Show(widget, p + "Description", false);
        break;
    case Rewards::UnlockMap:
        description("UNLOCK NEXT MAP");
        break;
    case Rewards::UnlockCarPrice:
        description("UNLOCK NEXT CAR");
        break;
    case Rewards::FreeSave:
        description("FREE LAST SAVE");
        break;
    case Rewards::EnergyRefill:
        description("REFILL BATTERIES");
        break;
    case Rewards::EnergyIncrease:
        description("+1 BATTERY SLOT");
        break;
    case Rewards::FreeCar:
        description("FREE CAR");
        break;
    case Rewards::PercentualCoinBonus:
        // Its card says what it grants (the bonus is the goal's own percentage) rather than keeping
        // the amount of whatever goal the widget showed before.
        hideAmounts(false);
        // Goes in as literal text, since the number is already merged into the translated sentence
        // and the result is no longer a term.
        SetText(
            widget, p + "Description",
            engine::Format::Composite(engine::Localization::GetTranslation("PERCENT COINS BONUS"), percent));
        break;
    // A reward type without a case of its own shows neither amount nor description, leaving the
    // percentage as its only text.
    default:
        hideAmounts(false);
        Show(widget, p + "Description", false);
        break;
    }
    if (engine::GameObject* car = Child(widget, p + "Car")) {
        // Switched for all reward types, so the car of an earlier goal disappears when the widget
        // is reused.
        car->SetActive(reward.rewardType == Rewards::FreeCar);
        if (reward.rewardType == Rewards::FreeCar) {
            GameSettings* hub = GameSettings::Instance();
            CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
            auto* image = car->GetComponent<engine::ui::Image>();
            // A carID outside the car list keeps whatever sprite the image already has.
            if (cars && image && reward.carID >= 0 &&
                reward.carID < static_cast<int>(cars->carSettings.size())) {
                image->sprite = cars->carSettings[static_cast<size_t>(reward.carID)].uiSprite;
            }
        }
    }
    // Written directly because SetText would also activate the label; here its visibility stays as
    // the scene set it.
    if (engine::GameObject* label = Child(widget, p + "TextPercent")) {
        if (auto* text = label->GetComponent<engine::ui::Text>()) {
            text->term.clear();
            text->text = std::to_string(percent) + "%";
        }
    }
    // Appending in goal order is what makes rewards[i] belong to goal i. This holds only if the
    // list was empty before the first copy and no copy failed.
    if (instantiate) {
        rewards.emplace_back(widget);
    }
}

// Puts each widget into its resting state. The return value is true when a completed goal still
// has its star animation ahead of it, which can happen only in the Game and Afterscreen modes.
bool UiRewards::SetDefaultStates(int levelIndex) {
    LevelSettings* level = Level(levelIndex);
    if (!level) {
        return false;
    }
    bool waiting = false;
    for (int i = 0; i < static_cast<int>(level->rewards.size()); ++i) {
        const RewardStruct& goal = level->rewards[static_cast<size_t>(i)];
        // Passes 0 as the share, so the current round's progress does not enter into this test.
        if (level->IsGoalCompleted(i, 0.0f)) {
            // Such a goal gets no trigger at all here; its star is left for the animation to
            // finish. Once rewardingAnimation is set, the same goal goes straight to the finished
            // look.
            if ((type == Type::Game || type == Type::Afterscreen) && !goal.rewardingAnimation) {
                waiting = true;
            } else {
                SetFinishedState(i);
            }
        } else if (i < static_cast<int>(rewards.size())) {
            engine::GameObject* widget = rewards[static_cast<size_t>(i)].Get();
            if (type == Type::Menu) {
                if (engine::GameObject* star = Child(widget, "Star")) {
                    if (auto* image = star->GetComponent<engine::ui::Image>()) {
                        image->enabled = false;
                    }
                }
            } else {
                Fire(widget, "Default");
            }
        }
    }
    return waiting;
}

// Ignores an index without a widget, so callers can loop over the goals even when there are fewer
// widgets. The menu switches the image because AddReward has disabled the animator that would
// react to the trigger.
void UiRewards::SetFinishedState(int rewardIndex) {
    if (rewardIndex < 0 || rewardIndex >= static_cast<int>(rewards.size())) {
        return;
    }
    engine::GameObject* widget = rewards[static_cast<size_t>(rewardIndex)].Get();
    if (type == Type::Menu) {
        if (engine::GameObject* star = Child(widget, "Star")) {
            if (auto* image = star->GetComponent<engine::ui::Image>()) {
                image->enabled = true;
            }
        }
    } else {
        Fire(widget, "Finished");
    }
}

void UiRewards::PlayCompletedAnimation(int rewardIndex) {
    if (rewardIndex < 0 || rewardIndex >= static_cast<int>(rewards.size())) {
        return;
    }
    engine::GameObject* widget = rewards[static_cast<size_t>(rewardIndex)].Get();
    if (engine::GameObject* outline = Child(widget, "StarOutline")) {
        // A random turn for the outline, so that stars bursting one after another do not look
        // identical.
        outline->transform->SetLocalEulerAngles({0, 0, static_cast<float>(engine::Random::Range(0, 360))});
    }
    Fire(widget, "Explosion");
    StarSound(rewardIndex);
}

// Takes a fraction from 0 to 1, not a percentage. The slider is placed relative to the middle of
// the bar: with a width of 400, 0.25 gives 400 x 0.25 - 200 = -100.
void UiRewards::SetBarPosition(float percent) {
    if (engine::ui::RectTransform* bar = barRT.Get()) {
        if (engine::Transform* slider = sliderTransform.Get()) {
            const float w = bar->rect().width;
            const engine::Vector3 at = slider->localPosition();
            slider->SetLocalPosition({w * percent - w * 0.5f, at.y, 0.0f});
        }
    }
    if (engine::ui::Image* fill = progressBar.Get()) {
        fill->fillAmount = percent;
    }
}

// Each half of the bar covers the span between two neighbouring goals, whatever their distance.
// With goals at 30, 60 and 90, a share of 45 gives 0.25, 60 gives 0.5 and 75 gives 0.75; anything
// below 30 stays at 0.
float UiRewards::BarPosition(float v, float g0, float g1, float g2) {
    if (v < g0) {
        return 0.0f;
    }
    if (v <= g1) {
        return g1 > g0 ? 0.5f * (v - g0) / (g1 - g0) : 0.5f;
    }
    if (v <= g2) {
        return g2 > g1 ? std::min(1.0f, 0.5f + 0.5f * (v - g1) / (g2 - g1)) : 1.0f;
    }
    return 1.0f;
}

// Destroys the widget objects as well as forgetting them, so it suits copies made from the
// template; widgets placed in the scene would be gone afterwards.
void UiRewards::ClearRewards() {
    for (auto& widget : rewards) {
        if (widget.Get()) {
            engine::Object::Destroy(widget.Get());
        }
    }
    rewards.clear();
}

// Hands the translated goal descriptions to the font cache ahead of their first display. Needs
// currentLevel and isGameReward to be set already, for the goal list and the child path. The terms
// repeat those in AddReward, so a change there has to be made here too.
void UiRewards::PrecacheDescription() {
    std::vector<RewardStruct>* goals = Goals(currentLevel);
    FontCacheManager* cache = FontCacheManager::Instance();
    if (!goals || !cache || rewards.empty()) {
        return;
    }
    // Used when the first widget has no description text to read the real size from.
    int size = 14;
    if (engine::GameObject* description = Child(rewards[0].Get(), Prefix() + "Description")) {
        if (auto* text = description->GetComponent<engine::ui::Text>()) {
            size = text->fontSize;
        }
    }
    for (const RewardStruct& goal : *goals) {
        const char* term = nullptr;
        switch (goal.rewardType) {
        case Rewards::UnlockMap:
            term = "UNLOCK NEXT MAP";
            break;
        case Rewards::FreeSave:
            term = "FREE LAST SAVE";
            break;
        case Rewards::UnlockCarPrice:
            term = "UNLOCK NEXT CAR";
            break;
        case Rewards::EnergyRefill:
            term = "REFILL BATTERIES";
            break;
        case Rewards::EnergyIncrease:
            term = "+1 BATTERY SLOT";
            break;
        case Rewards::FreeCar:
            term = "FREE CAR";
            break;
        case Rewards::PercentualCoinBonus:
            term = "PERCENT COINS BONUS";
            break;
        default:
            break;
        }
        if (term) {
            cache->AddText(size, engine::Localization::GetTranslation(term));
        }
    }
}

void UiRewards::InitAsGameReward(int levelIndex) {
    // Only the first call takes effect. A repeated call would otherwise clear isNotified and
    // announce goals a second time.
    if (type != Type::None) {
        return;
    }
    currentLevel = levelIndex;
    type = Type::Game;
    isGameReward = true;
    std::vector<RewardStruct>* goals = Goals(levelIndex);
    // One flag per goal. An unknown level leaves the list empty, which also ends the loop in
    // CheckAndNotifyInGame at once.
    isNotified.assign(goals ? goals->size() : 0, false);
    PrecacheDescription();
    if (FontCacheManager* cache = FontCacheManager::Instance()) {
        // Runs after PrecacheDescription so that the goal texts have already been added.
        cache->CacheAllFonts();
    }
}

// Announces goals the round's share has reached, each once per component. Only the local
// isNotified flag is set; the shared goal is not marked, so the after-screen can still play and
// pay it.
void UiRewards::CheckAndNotifyInGame() {
    LevelSettings* level = Level(currentLevel);
    if (type != Type::Game || !level) {
        return;
    }
    const float p = RoundPercent();
    for (int i = 0; i < static_cast<int>(level->rewards.size()) && i < static_cast<int>(isNotified.size());
         ++i) {
        const RewardStruct& goal = level->rewards[static_cast<size_t>(i)];
        if (!level->IsGoalCompleted(i, p) || goal.isRewarded || isNotified[static_cast<size_t>(i)] ||
            goal.rewardingAnimation) {
            continue;
        }
        isNotified[static_cast<size_t>(i)] = true;
        // Goals share widget 0, so if one call finds two newly reached goals, both sounds start
        // but the widget ends up showing the later one.
        AddReward(goal, false, 0);
        // AddReward has filled the first widget, while this takes the last. Both are the same
        // object only when the in-round variant has a single widget in its list.
        if (!rewards.empty()) {
            if (engine::GameObject* widget = rewards.back().Get()) {
                widget->SetActive(true);
                if (engine::GameObject* outline = Child(widget, "StarOutline")) {
                    outline->transform->SetLocalEulerAngles(
                        {0, 0, static_cast<float>(engine::Random::Range(0, 360))});
                }
                if (auto* animator = widget->GetComponent<engine::Animator>()) {
                    animator->enabled = true;
                    animator->SetTrigger("ExplosionGame");
                }
            }
        }
        StarSound(i);
    }
}

// True while the third goal is reached but not yet announced. Ask this before CheckAndNotifyInGame
// runs, because that call sets isNotified[2] and turns the answer to false. Level 0 never gets the
// offer.
bool UiRewards::ShouldShowFinishNow() {
    LevelSettings* level = Level(currentLevel);
    if (type != Type::Game || !level || currentLevel < 1 || level->rewards.size() < 3 ||
        isNotified.size() < 3) {
        return false;
    }
    const RewardStruct& goal = level->rewards[2];
    return level->IsGoalCompleted(2, RoundPercent()) && !goal.isRewarded && !isNotified[2] &&
           !goal.rewardingAnimation;
}

void UiRewards::HideGameReward() {
    if (!rewards.empty() && rewards[0].Get()) {
        rewards[0]->SetActive(false);
    }
}

// Works on widgets already in the list, filling them before SetDefaultStates sets their look. The
// bar and label start at zero and move only once PlayAfterscreenAnimation runs.
void UiRewards::InitAsAfterscreenReward(int levelIndex) {
    type = Type::Afterscreen;
    currentLevel = levelIndex;
    if (std::vector<RewardStruct>* goals = Goals(levelIndex)) {
        for (int i = 0; i < static_cast<int>(goals->size()); ++i) {
            AddReward((*goals)[static_cast<size_t>(i)], false, i);
        }
    }
    SetDefaultStates(levelIndex);
    SetBarPosition(0.0f);
    if (engine::ui::Text* label = sliderLabel.Get()) {
        label->term.clear();
        label->text = "0%";
    }
    // The source stays silent for now; the coroutine gives it a clip and starts it. Each call adds
    // a source, so this initialiser is meant to run once per component.
    auto* source = gameObject->AddComponent<engine::AudioSourceComponent>();
    source->playOnAwake = false;
    if (MusicManager* music = MusicManager::Instance()) {
        source->outputAudioMixerGroup = music->soundMixerGroup;
    }
    loopSound = source;
}

// Started under a name, which is how StopAfterscreenAnimation finds it again. Running it with anim
// false after a stop brings the bar and the passed goals to their final state at once.
engine::Coroutine UiRewards::PlayAfterscreenAnimation(bool anim) {
    return StartCoroutine("IE_AfterscreenAnimation", IE_AfterscreenAnimation(anim));
}

void UiRewards::StopAfterscreenAnimation() {
    StopCoroutine("IE_AfterscreenAnimation");
}

// Starts only the visible side of a reward and credits nothing itself. Returns true when something
// was started, which makes the coroutine hold the bar a little longer.
bool UiRewards::StartPayout(int goal) {
    std::vector<RewardStruct>* goals = Goals(currentLevel);
    if (!goals || goal >= static_cast<int>(goals->size())) {
        return false;
    }
    const RewardStruct& reward = (*goals)[static_cast<size_t>(goal)];
    engine::GameObject* widget =
        goal < static_cast<int>(rewards.size()) ? rewards[static_cast<size_t>(goal)].Get() : nullptr;
    auto launch = [&](UiParticleEmitter* emitter, const std::string& startPath,
                      void (UiRewards::*landing)()) {
        // Without the named child the emitter keeps the start point it had.
        if (engine::GameObject* start = Child(widget, startPath)) {
            emitter->from = start->transform;
        }
        // The callback can fire after this component is gone, so it holds a Ref and looks the
        // object up again instead of capturing this.
        emitter->onFirstParticleDisabled = [self = engine::Ref<UiRewards>(this), landing] {
            if (UiRewards* live = self.Get()) {
                (live->*landing)();
            }
        };
        emitter->Activate();
        return true;
    };
    switch (reward.rewardType) {
    case Rewards::Coins:
        if (UiParticleEmitter* e = coinsParticleEmitter.Get()) {
            return launch(e, "Layout/Coin", &UiRewards::UpdateGameCoins);
        }
        return false;
    case Rewards::Blueprint:
        if (UiParticleEmitter* e = blueprintParticleEmitter.Get()) {
            // Small rewards send one particle and larger ones five: 3 blueprints give 1, 4 give 5.
            e->amount = reward.blueprintsReward >= 4 ? 5 : 1;
            return launch(e, "LayoutBlueprint/Blueprint", &UiRewards::UpdateGameBlueprints);
        }
        return false;
    case Rewards::EnergyIncrease:
    case Rewards::EnergyRefill:
        if (UiParticleEmitter* e = batteryParticleEmitter.Get()) {
            e->amount = 1;
            return launch(e, "Description", &UiRewards::UpdateGameBattery);
        }
        return false;
    // Unlocks have no emitter and no counter to refresh; their lock animation is simply shown.
    case Rewards::UnlockMap:
    case Rewards::UnlockCarPrice:
    case Rewards::FreeCar:
        Show(widget, "AnimatedLock", true);
        return true;
    case Rewards::FreeSave:
        Show(widget, "FreeLastSaveAnimation", true);
        return true;
    default:
        return false;
    }
}

// Fills the bar up to the round's share and plays each goal on the way. With anim false it does
// the same work in one pass, without waits or star effects. Progress is kept in members, so
// currentVisualPercent and animating can be read from outside while it runs.
engine::Routine UiRewards::IE_AfterscreenAnimation(bool anim) {
    currentVisualPercent = 0.0f;
    paintedPercent = RoundPercent();
    // The step is per pass, and there is one pass per frame, so a share of 70 takes about 60
    // frames. 200 is beyond any percentage and reaches the end in the first pass.
    increment = anim ? 1.1666667f : 200.0f;
    animating = true;
    // With nothing painted there is no fill to wait for or to accompany with sound, and the first
    // pass ends the animation.
    if (anim && paintedPercent > 0.0f) {
        co_await engine::WaitForSeconds(1.0f);
        if (engine::AudioSourceComponent* loop = loopSound.Get()) {
            if (MusicManager* music = MusicManager::Instance()) {
                const MusicManager::Sound sound = music->GetSound(MusicManager::SoundType::CoinsLoop);
                loop->clip = sound.audioClip;
                loop->volume = sound.volume;
            }
            loop->loop = true;
            loop->Play();
        }
    }
    while (true) {
        currentVisualPercent += increment;
        if (currentVisualPercent >= paintedPercent) {
            // Clamped so that the label and goal tests use the exact share and not an overshoot.
            // animating is cleared here but tested only at the bottom, so goals reached in this
            // last pass are still handled.
            currentVisualPercent = paintedPercent;
            animating = false;
        }
        if (engine::ui::Text* label = sliderLabel.Get()) {
            label->term.clear();
            label->text = PercentLabel(currentVisualPercent);
        }
        std::vector<RewardStruct>* goals = Goals(currentLevel);
        const float v = currentVisualPercent;
        // The bar needs three goals to place its ends and middle. With fewer, only the label
        // counts up and no goal is played.
        if (goals && goals->size() >= 3) {
            const float g0 = (*goals)[0].GetUnlockPercent();
            const float g1 = (*goals)[1].GetUnlockPercent();
            const float g2 = (*goals)[2].GetUnlockPercent();
            SetBarPosition(BarPosition(v, g0, g1, g2));
            if (v >= g0) {
                for (int i = 0; i < static_cast<int>(goals->size()); ++i) {
                    // Looked up again for each goal because the waits below suspend the coroutine,
                    // and the settings may have changed in the meantime.
                    goals = Goals(currentLevel);
                    if (!goals || i >= static_cast<int>(goals->size())) {
                        break;
                    }
                    RewardStruct& goal = (*goals)[static_cast<size_t>(i)];
                    // The flag keeps later passes from playing a goal again. Without animation it
                    // is ignored, so goals whose payout was interrupted are settled too.
                    if (v < goal.GetUnlockPercent() || (anim && goal.rewardingAnimation)) {
                        continue;
                    }
                    // Set before the first wait, so a goal whose animation is stopped midway is
                    // not replayed. In the animated branch goal is not used after a wait, since
                    // the reference might no longer be valid.
                    goal.rewardingAnimation = true;
                    if (anim) {
                        PlayCompletedAnimation(i);
                        if (engine::AudioSourceComponent* loop = loopSound.Get()) {
                            loop->Stop();
                        }
                        // The bar stands still during these waits. A coin goal with its emitter
                        // holds it for 0.4 + 0.5 = 0.9 seconds, a percentage bonus for only 0.4.
                        co_await engine::WaitForSeconds(0.4f);
                        if (StartPayout(i)) {
                            co_await engine::WaitForSeconds(0.5f);
                        }
                        // The sound resumes for the rest of the fill. If this was the last pass,
                        // it is stopped again just below.
                        if (engine::AudioSourceComponent* loop = loopSound.Get();
                            loop && loop->clip.IsValid()) {
                            loop->Play();
                        }
                    } else {
                        SetFinishedState(i);
                        // Clears particles that an interrupted animated run may have left in
                        // flight.
                        for (auto* emitter : {coinsParticleEmitter.Get(), blueprintParticleEmitter.Get(),
                                              batteryParticleEmitter.Get()}) {
                            if (emitter) {
                                emitter->Reset();
                            }
                        }
                        engine::GameObject* widget = i < static_cast<int>(rewards.size())
                                                         ? rewards[static_cast<size_t>(i)].Get()
                                                         : nullptr;
                        // Hides the same overlays that StartPayout shows for these reward types.
                        if (goal.rewardType == Rewards::UnlockMap ||
                            goal.rewardType == Rewards::UnlockCarPrice ||
                            goal.rewardType == Rewards::FreeCar) {
                            Show(widget, "AnimatedLock", false);
                        } else if (goal.rewardType == Rewards::FreeSave) {
                            Show(widget, "FreeLastSaveAnimation", false);
                        }
                    }
                }
            }
        }
        if (!animating) {
            if (engine::AudioSourceComponent* loop = loopSound.Get()) {
                loop->Stop();
            }
            co_return;
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

// Fills the card's own widgets, then sets the stars. The level is passed along as an argument and
// currentLevel is left alone.
void UiRewards::InitAsMenuReward(int levelIndex) {
    type = Type::Menu;
    if (std::vector<RewardStruct>* goals = Goals(levelIndex)) {
        for (int i = 0; i < static_cast<int>(goals->size()); ++i) {
            AddReward((*goals)[static_cast<size_t>(i)], false, i);
        }
    }
    SetDefaultStates(levelIndex);
}

void UiRewards::InitAsLastSavePopUpReward(int levelIndex) {
    type = Type::LastSavePopUp;
    // Removes the copies of an earlier call first, so the offer can be set up repeatedly and
    // widget indices start at 0 again.
    ClearRewards();
    LevelSettings* level = Level(levelIndex);
    if (!level) {
        return;
    }
    for (int i = 0; i < static_cast<int>(level->rewards.size()); ++i) {
        AddReward(level->rewards[static_cast<size_t>(i)], true, i);
    }
    const float p = RoundPercent();
    for (int i = 0; i < static_cast<int>(level->rewards.size()); ++i) {
        // Unlike SetDefaultStates, this passes the round's current share, so goals reached in the
        // running round appear finished on the offer.
        if (level->IsGoalCompleted(i, p)) {
            SetFinishedState(i);
        }
    }
}

// Runs when the first coin particle lands, so the counter changes as the coins arrive. Without a
// game GUI or main bar it does nothing.
void UiRewards::UpdateGameCoins() {
    if (!Singleton<GUIGame>::IsNull()) {
        if (UiMainBar* bar = GUIGame::Instance()->uiMainBar.Get()) {
            bar->UpdateCoins(true, false);
        }
    }
}

void UiRewards::UpdateGameBlueprints() {
    if (!Singleton<GUIGame>::IsNull()) {
        if (UiMainBar* bar = GUIGame::Instance()->uiMainBar.Get()) {
            bar->UpdateBlueprints(true, false);
        }
    }
}

void UiRewards::UpdateGameBattery() {
    if (!Singleton<GUIGame>::IsNull()) {
        if (UiMainBar* bar = GUIGame::Instance()->uiMainBar.Get()) {
            bar->UpdateBattery();
            // Turns the battery text green to mark the gain.
            bar->SetBatteryTextColor(1.0f, engine::Color(0, 1, 0, 1));
        }
    }
}

} // namespace quillory
