#pragma once

#include "engine/core/FieldList.h"
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

// Fades and locks a whole branch. Authored fields:
//   alpha              1     multiplies the opacity of everything below
//   interactable       true  false makes every selectable below non-interactable
//   blocksRaycasts     true  false lets pointers pass through everything below
//   ignoreParentGroups false stops the groups above from reaching this branch
// Groups nest: values multiply (alpha) or must all hold (the flags) up to a group that ignores its parents.
class CanvasGroup : public UIBehaviour {
public:
    CanvasGroup() : UIBehaviour(KindGroup) {}
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // What the groups from the object up to the canvas allow together.
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectAt(const GameObject* object);

    static void Describe(FieldList<CanvasGroup>& f);
};

} // namespace engine::ui
