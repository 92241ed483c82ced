#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Message.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>

// Small steps the round's screens take on authored references that a scene may leave empty.
namespace quillory::GameScreenHelpers {

inline void SetActive(const engine::Ref<engine::GameObject>& ref, bool value) {
    if (engine::GameObject* go = ref.Get()) {
        go->SetActive(value);
    }
}

// Shows a text as it is, replacing the term the text was authored with.
inline void SetText(const engine::Ref<engine::ui::Text>& ref, const std::string& value) {
    if (engine::ui::Text* text = ref.Get()) {
        text->term.clear();
        text->text = value;
    }
}

// The round's follow camera takes messages by name; a round without one simply has none to take.
inline void TellFollowCamera(std::string_view method, const engine::MessageArg& arg = {}) {
    if (engine::Camera* camera = engine::Camera::main()) {
        camera->gameObject->SendMessage(method, arg);
    }
}

} // namespace quillory::GameScreenHelpers
