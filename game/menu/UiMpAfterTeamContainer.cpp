/*
 * Ties the team panel's scene references to the names that authored data uses for them, and
 * registers the component. It holds no behaviour of its own.
 */
#include "game/menu/UiMpAfterTeamContainer.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menu/UiLooseEmoji.h"

namespace quillory {

ENGINE_COMPONENT(UiMpAfterTeamContainer);

// Each string is the authored name of one member, so renaming the member in C++ leaves the string
// alone, while changing the string breaks the match with data saved under the old name. A field
// added to the class needs its own entry here to be listed. The two string lists, crownSprites and
// looseEmoMaterials, are registered in the same way as the object references.
void UiMpAfterTeamContainer::Describe(engine::FieldList<UiMpAfterTeamContainer>& f) {
    f.Field("winsText", &UiMpAfterTeamContainer::winsText)
        .Field("paintText", &UiMpAfterTeamContainer::paintText)
        .Field("cupText", &UiMpAfterTeamContainer::cupText)
        .Field("nick1", &UiMpAfterTeamContainer::nick1)
        .Field("nick2", &UiMpAfterTeamContainer::nick2)
        .Field("carImage1", &UiMpAfterTeamContainer::carImage1)
        .Field("carImage2", &UiMpAfterTeamContainer::carImage2)
        .Field("carImage1Light1", &UiMpAfterTeamContainer::carImage1Light1)
        .Field("carImage1Light2", &UiMpAfterTeamContainer::carImage1Light2)
        .Field("carImage2Light1", &UiMpAfterTeamContainer::carImage2Light1)
        .Field("carImage2Light2", &UiMpAfterTeamContainer::carImage2Light2)
        .Field("disconnect1", &UiMpAfterTeamContainer::disconnect1)
        .Field("disconnect2", &UiMpAfterTeamContainer::disconnect2)
        .Field("crownImage1", &UiMpAfterTeamContainer::crownImage1)
        .Field("crownImage2", &UiMpAfterTeamContainer::crownImage2)
        .Field("crownSprites", &UiMpAfterTeamContainer::crownSprites)
        .Field("cupAnimator", &UiMpAfterTeamContainer::cupAnimator)
        .Field("winnersCupParticle", &UiMpAfterTeamContainer::winnersCupParticle)
        .Field("losersCupParticle", &UiMpAfterTeamContainer::losersCupParticle)
        .Field("looseEmo1", &UiMpAfterTeamContainer::looseEmo1)
        .Field("looseEmo2", &UiMpAfterTeamContainer::looseEmo2)
        .Field("looseEmoMaterials", &UiMpAfterTeamContainer::looseEmoMaterials);
}

} // namespace quillory
