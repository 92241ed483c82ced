#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/GameObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

// A named method to call when a control fires, authored in the scene beside the control:
//   {"target": "Canvas/Hud", "method": "ExecutePauseButton", "argument": ""}
// The method is sent to the target object's components (SendMessage); a non-empty argument is passed
// as text. A missing target or an unknown method is reported with the control's name.
struct UICall {
    Ref<GameObject> target;
    std::string method;
    std::string argument;

    static void Describe(FieldList<UICall>& f) {
        f.Field("target", &UICall::target)
            .Field("method", &UICall::method)
            .Field("argument", &UICall::argument);
    }

    static void InvokeAll(const std::vector<UICall>& calls, std::string_view control);
};

} // namespace engine::ui
