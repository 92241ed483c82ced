/*
 * Drives two separate pick-up displays. When a player touches a pick-up, its label component asks
 * the shared pool for a free slot and has it show the value in world space. The power-up indicator
 * works by polling: each Update picks one running power-up, or none, and Step turns its type and
 * remaining time into showing, relabelling or hiding. Both halves format numbers through the
 * current game GUI, but only the indicator can do without one.
 */
#include "game/ui/game/UiPickUpWidgets.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/core/IGameGui.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/PowerUpManager.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(Ui3DCoinContainer);
ENGINE_COMPONENT(Ui3DCoinLabel);
ENGINE_COMPONENT(UiPowerUp);

void Ui3DCoinContainer::Describe(engine::FieldList<Ui3DCoinContainer>& f) {
    f.Field("objects", &Ui3DCoinContainer::objects)
        .Field("objectAnimations", &Ui3DCoinContainer::objectAnimations)
        .Field("objectTexts1", &Ui3DCoinContainer::objectTexts1)
        .Field("objectTexts2", &Ui3DCoinContainer::objectTexts2)
        .Field("objectTextsSign2", &Ui3DCoinContainer::objectTextsSign2);
}

// Returns the lowest usable index, which is valid across the parallel lists. Entries whose object
// is gone are skipped, and an animation list shorter than the object list is allowed: labels past
// its end are judged by their active state.
int Ui3DCoinContainer::FreeLabel() const {
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].Get()) {
            continue;
        }
        const engine::Animation* animation =
            i < objectAnimations.size() ? objectAnimations[i].Get() : nullptr;
        // A label without a pop animation is free once it has gone again.
        const bool busy = animation ? animation->isPlaying() : objects[i]->activeSelf();
        if (!busy) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Ui3DCoinContainer::ShowLabel(int i, engine::Vector3 position, const std::string& text,
                                  engine::Color color) {
    // Also covers the -1 that FreeLabel returns, so a caller that passes it on draws nothing.
    if (i < 0 || i >= static_cast<int>(objects.size()) || !objects[static_cast<size_t>(i)].Get()) {
        return;
    }
    const size_t k = static_cast<size_t>(i);
    engine::GameObject* label = objects[k].Get();
    label->transform->SetPosition(position);
    // Each text list may be shorter than the object list or hold empty references; such parts are
    // left out and the rest of the label still shows.
    auto write = [&](const std::vector<engine::Ref<engine::ui::Text>>& list, bool coloured, bool withText) {
        if (k < list.size()) {
            if (engine::ui::Text* t = list[k].Get()) {
                if (coloured) {
                    t->color = color;
                }
                if (withText) {
                    t->term.clear();
                    t->text = text;
                }
            }
        }
    };
    // The first text keeps its own colour, the sign changes colour but keeps its own characters,
    // and the second text takes both.
    write(objectTexts1, false, true);
    write(objectTextsSign2, true, false);
    write(objectTexts2, true, true);
    // Activated before Play, so that the animation starts on an active object.
    label->SetActive(true);
    if (k < objectAnimations.size()) {
        if (engine::Animation* animation = objectAnimations[k].Get()) {
            animation->Play();
        }
    }
}

void Ui3DCoinLabel::Describe(engine::FieldList<Ui3DCoinLabel>& f) {
    f.Field("value", &Ui3DCoinLabel::value).Field("textColor", &Ui3DCoinLabel::textColor);
}

void Ui3DCoinLabel::Update() {
    // Looks the pool up by name until it is found, and again if the reference becomes empty. A
    // trigger that comes before the lookup succeeds shows no label.
    if (!coinsContainer.Get()) {
        if (engine::GameObject* pool = engine::GameObject::Find("CoinsContainer")) {
            coinsContainer = pool->GetComponent<Ui3DCoinContainer>();
        }
    }
}

void Ui3DCoinLabel::OnTriggerEnter(engine::Collider* other) {
    if (!other) {
        return;
    }
    engine::GameObject* go = other->gameObject;
    bool player = false;
    // One matching tag out of the five is enough.
    for (const char* tag : {"Player", "P1", "P2", "P3", "P4"}) {
        player = player || go->CompareTag(tag);
    }
    Ui3DCoinContainer* pool = coinsContainer.Get();
    IGameGui* gui = GuiManager::Gui();
    if (!player || !pool || !gui) {
        return;
    }
    const int i = pool->FreeLabel();
    // With all labels busy the value is dropped; a running label is not cut short.
    if (i < 0) {
        return;
    }
    // The order of preference is the valueSource callback, then the Collectable on the same
    // object, then the value field.
    float shown = value;
    if (valueSource) {
        shown = valueSource();
    } else if (const Collectable* pickUp = GetComponent<Collectable>()) {
        shown = pickUp->value;
    }
    // Truncates toward zero, so 12.9 shows as 12 and -3.7 as -3.
    const int v = static_cast<int>(std::trunc(shown));
    pool->ShowLabel(i, transform->position() + engine::Vector3(0, 1, 0), gui->GetStringValue(v), textColor);
}

void UiPowerUp::Describe(engine::FieldList<UiPowerUp>& f) {
    f.Field("index", &UiPowerUp::index)
        .Field("isLocalTeam", &UiPowerUp::isLocalTeam)
        .Field("isMultiplayer", &UiPowerUp::isMultiplayer)
        .Field("CopFreezer", &UiPowerUp::CopFreezer)
        .Field("CopTime", &UiPowerUp::CopTime)
        .Field("Micromachine", &UiPowerUp::Micromachine)
        .Field("BrushUP", &UiPowerUp::BrushUP)
        .Field("SuperSwitch", &UiPowerUp::SuperSwitch)
        .Field("CashOMagnet", &UiPowerUp::CashOMagnet)
        .Field("Turbo", &UiPowerUp::Turbo)
        .Field("Invisible", &UiPowerUp::Invisible)
        .Field("icon", &UiPowerUp::icon)
        .Field("timeLabel", &UiPowerUp::timeLabel)
        .Field("animation", &UiPowerUp::animation)
        .Field("container", &UiPowerUp::container);
}

// The container may be authored visible; hiding it here matches isActive, which starts false.
void UiPowerUp::Start() {
    Hide();
}

void UiPowerUp::Hide() {
    if (engine::GameObject* c = container.Get()) {
        c->SetActive(false);
    }
}

void UiPowerUp::SetIcon(PowerUpType type) {
    const std::string* sprite = nullptr;
    switch (type) {
    case PowerUpType::CopFreezer:
        sprite = &CopFreezer;
        break;
    case PowerUpType::CopTime:
        sprite = &CopTime;
        break;
    case PowerUpType::Micromachine:
        sprite = &Micromachine;
        break;
    case PowerUpType::BrushUP:
        sprite = &BrushUP;
        break;
    case PowerUpType::SuperSwitch:
        sprite = &SuperSwitch;
        break;
    case PowerUpType::CashOMagnet:
        sprite = &CashOMagnet;
        break;
    case PowerUpType::Turbo:
        sprite = &Turbo;
        break;
    case PowerUpType::Invisible:
        sprite = &Invisible;
        break;
    // A type without a case leaves the picture as it was.
    default:
        break;
    }
    if (engine::ui::Image* image = icon.Get(); image && sprite) {
        image->sprite = *sprite;
    }
}

// With Turbo at 3.4 seconds the container opens and the label reads 3; at 2.9 it is rewritten to
// 2, through the last second it reads 0, and at 0 the container is hidden.
void UiPowerUp::Step(PowerUpType type, float s) {
    // Clearing isActive on a change of type lets the next block set up the new power-up while time
    // is left. The same type running on does not restart the animation.
    if (isActive && type != PowerUpType::Count && type != currentType) {
        isActive = false;
    }
    if (s > 0.0f && type != PowerUpType::Count && !isActive) {
        currentType = type;
        isActive = true;
        if (engine::GameObject* c = container.Get()) {
            c->SetActive(true);
        }
        SetIcon(type);
        if (!isMultiplayer) {
            if (engine::Animation* a = animation.Get()) {
                a->Play();
            }
        }
        // No whole second count is -1 here, so the label is written at once even if the new
        // power-up has the same seconds left as the last.
        shownSeconds = -1;
    }
    if (s > 0.0f && isActive) {
        const int seconds = static_cast<int>(s);
        // The label changes once a second; the cached texts keep the frame free of allocations.
        if (seconds != shownSeconds) {
            shownSeconds = seconds;
            if (engine::ui::Text* label = timeLabel.Get()) {
                label->term.clear();
                IGameGui* gui = GuiManager::Gui();
                label->text = gui ? gui->GetStringValue(seconds) : std::to_string(seconds);
            }
        }
    }
    if (s <= 0.0f && isActive) {
        isActive = false;
        Hide();
    }
}

void UiPowerUp::Update() {
    if (!isMultiplayer) {
        // The defaults, Count and zero seconds, stand when there is neither a source nor a
        // manager, and Step then hides an open indicator.
        Running running;
        if (activeSource) {
            running = activeSource();
        } else if (const PowerUpManager* manager = PowerUpManager::Instance()) {
            const PowerUpManager::PuReturn active = manager->GetActivePowerUps();
            running = Running{active.type, active.duration, -1};
        }
        Step(running.type, running.actualDuration);
        return;
    }
    const int team = isLocalTeam ? 1 : 2;
    if (runningSource || PowerUpManager::Instance()) {
        int count = 0;
        std::vector<Running> all;
        if (runningSource) {
            all = runningSource();
        } else if (const PowerUpManager* manager = PowerUpManager::Instance()) {
            for (const PowerUpManager::RunningPuData& r : manager->activePowerUps) {
                all.push_back(Running{r.type, r.actualDuration, r.team});
            }
        }
        // The index counts only entries of this indicator's team. With teams 1, 2, 1 and index 1,
        // the local indicator skips the second entry and shows the third. When an earlier entry
        // ends, later ones move up a slot and Step swaps the picture.
        for (const Running& r : all) {
            if (r.team != team) {
                continue;
            }
            if (count == index) {
                Step(r.type, r.actualDuration);
                return;
            }
            ++count;
        }
    }
    // Reached when the team has too few running power-ups for this slot, so an indicator left open
    // from an earlier frame is closed.
    if (isActive) {
        isActive = false;
        Hide();
    }
}

} // namespace quillory
