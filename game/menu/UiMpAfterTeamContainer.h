#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Animator;
class GameObject;
namespace ui {
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class UiLooseEmoji;

// One team's half of the team-match results screen, as scene references only: the screen fills
// and animates it. Car 1 is the team's first seat, car 2 its second; each car picture is shown and
// hidden through its parent object.
class UiMpAfterTeamContainer : public engine::Component {
public:
    engine::Ref<engine::ui::Text> winsText;
    engine::Ref<engine::ui::Text> paintText;
    engine::Ref<engine::ui::Text> cupText;
    engine::Ref<engine::ui::Text> nick1;
    engine::Ref<engine::ui::Text> nick2;
    engine::Ref<engine::ui::Image> carImage1;
    engine::Ref<engine::ui::Image> carImage2;
    engine::Ref<engine::GameObject> carImage1Light1;
    engine::Ref<engine::GameObject> carImage1Light2;
    engine::Ref<engine::GameObject> carImage2Light1;
    engine::Ref<engine::GameObject> carImage2Light2;
    engine::Ref<engine::GameObject> disconnect1;
    engine::Ref<engine::GameObject> disconnect2;
    engine::Ref<engine::ui::Image> crownImage1;
    engine::Ref<engine::ui::Image> crownImage2;
    std::vector<std::string> crownSprites;
    engine::Ref<engine::Animator> cupAnimator;
    engine::Ref<engine::GameObject> winnersCupParticle;
    engine::Ref<engine::GameObject> losersCupParticle;
    engine::Ref<UiLooseEmoji> looseEmo1;
    engine::Ref<UiLooseEmoji> looseEmo2;
    // The emoji pictures a losing car throws, one picked at random per throw.
    std::vector<std::string> looseEmoMaterials;

    static void Describe(engine::FieldList<UiMpAfterTeamContainer>& f);
};

} // namespace quillory
