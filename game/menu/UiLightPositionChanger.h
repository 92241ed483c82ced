#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"

#include <string>
#include <vector>

namespace engine {
class Transform;
namespace ui {
class Image;
}
} // namespace engine

namespace quillory {

// Where a card's two headlights sit on one car or skin picture: their positions in the parent's
// space (a light with a rectangle: its anchored position, anchors at the parent's centre).
struct CarLight {
    std::string carSprite;
    engine::Vector2 leftLight;
    engine::Vector2 rightLight;

    static void Describe(engine::FieldList<CarLight>& f);
};

// Keeps a card's headlights on the car picture it shows: whenever the watched image changes its
// sprite, the first entry for that sprite places both lights; a picture without an entry leaves
// them where they were. Authored fields: carImage, leftLight, rightLight (object paths),
// carLightPosition (list of {carSprite, leftLight [x, y], rightLight [x, y]}).
class UiLightPositionChanger : public engine::Component {
public:
    engine::Ref<engine::ui::Image> carImage;
    engine::Ref<engine::Transform> leftLight;
    engine::Ref<engine::Transform> rightLight;
    std::vector<CarLight> carLightPosition;
    std::string currentCarSprite;

    static void Describe(engine::FieldList<UiLightPositionChanger>& f);

    void Update() override;
    void ChangePosition();
    // Authoring aid: records where the lights now stand for the picture shown.
    void SavePosition();

private:
    bool handledOnce = false;
};

} // namespace quillory
