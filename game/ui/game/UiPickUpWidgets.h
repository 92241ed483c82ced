#pragma once

#include "engine/animation/Animation.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/PowerUpType.h"

#include <functional>
#include <string>
#include <vector>

namespace quillory {

// The pool of floating pick-up labels, on the scene object named "CoinsContainer": parallel lists,
// one entry per label. A label is free while its pop animation does not play.
class Ui3DCoinContainer : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> objects;
    std::vector<engine::Ref<engine::Animation>> objectAnimations;
    std::vector<engine::Ref<engine::ui::Text>> objectTexts1;
    std::vector<engine::Ref<engine::ui::Text>> objectTexts2;
    std::vector<engine::Ref<engine::ui::Text>> objectTextsSign2;

    // The first free label, or -1 when all are busy.
    int FreeLabel() const;
    // Pops label i at the world position with the text, its second text and sign in the colour.
    void ShowLabel(int i, engine::Vector3 position, const std::string& text, engine::Color color);

    static void Describe(engine::FieldList<Ui3DCoinContainer>& f);
};

// On a pick-up: pops its value over it when a player car drives through.
class Ui3DCoinLabel : public engine::Component {
public:
    // The value shown; a pick-up that knows its own value hands it in through valueSource.
    float value = 0.0f;
    std::function<float()> valueSource;
    engine::Color textColor = engine::Color::white;
    engine::Ref<Ui3DCoinContainer> coinsContainer;

    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

    static void Describe(engine::FieldList<Ui3DCoinLabel>& f);
};

// The running power-up's picture and whole seconds left; in a team match one indicator per team
// slot. Power-ups reach it through two sources the power-up manager provides (none: nothing runs).
class UiPowerUp : public engine::Component {
public:
    struct Running {
        PowerUpType type = PowerUpType::Count;
        float actualDuration = 0.0f;
        int team = -1;
    };
    // The oldest running power-up of a single-player round (Count and 0 when none runs).
    static inline std::function<Running()> activeSource;
    // Every running power-up, oldest first; empty when there is no manager.
    static inline std::function<std::vector<Running>()> runningSource;

    int index = 0;
    bool isLocalTeam = false;
    bool isMultiplayer = true;
    std::string CopFreezer = "ui/powerup_CopFreezer";
    std::string CopTime = "ui/powerup_CopTime";
    std::string Micromachine = "ui/powerup_Micromachine";
    std::string BrushUP = "ui/powerup_BrushUP";
    std::string SuperSwitch = "ui/powerup_SuperSwitch";
    std::string CashOMagnet = "ui/powerup_CashOMagnet";
    std::string Turbo = "ui/powerup_Turbo";
    std::string Invisible = "ui/powerup_Invisible";
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::ui::Text> timeLabel;
    engine::Ref<engine::Animation> animation;
    engine::Ref<engine::GameObject> container;
    bool isActive = false;
    PowerUpType currentType = PowerUpType::Count;

    void Start() override;
    void Update() override;
    // One frame of the indicator for a running power-up of that type with s seconds left.
    void Step(PowerUpType type, float s);

    static void Describe(engine::FieldList<UiPowerUp>& f);

private:
    void SetIcon(PowerUpType type);
    void Hide();
    int shownSeconds = -1;
};

} // namespace quillory
