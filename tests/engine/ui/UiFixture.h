#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/support/EngineFixture.h"

#include <memory>
#include <string_view>

namespace ui_testing {

using namespace engine;
using namespace engine::ui;

// A headless engine with the UI system on an 800 × 600 screen and helpers that build screens in code.
class UiFixture : public testing_support::EngineFixture {
protected:
    UiFixture() : system(std::make_unique<UISystem>(Engine(), UISystemOptions{{800.0f, 600.0f}})) {}
    ~UiFixture() override { system.reset(); }

    UISystem& Ui() { return *system; }

    // A screen-space canvas (no scaler: one unit is one pixel).
    GameObject* MakeCanvas(std::string_view name, int sortingOrder = 0) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        return go;
    }

    // An element at a point anchor of its parent; position is the pivot's offset from the anchor.
    GameObject* MakeRect(std::string_view name, GameObject* parent, Vector2 anchor, Vector2 position,
                         Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = GameObject::Create(name);
        go->transform->SetParent(parent->transform, false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return go;
    }

    // An element filling its parent.
    GameObject* MakeStretch(std::string_view name, GameObject* parent) {
        GameObject* go = MakeRect(name, parent, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
        auto* rt = go->GetComponent<RectTransform>();
        rt->anchorMin = {0.0f, 0.0f};
        rt->anchorMax = {1.0f, 1.0f};
        return go;
    }

    // An element whose rectangle is given in screen pixels on an unscaled canvas (x, y of its bottom-left).
    GameObject* MakeAt(std::string_view name, GameObject* parent, Rect screenRect) {
        return MakeRect(name, parent, {0.0f, 0.0f}, {screenRect.x, screenRect.y}, screenRect.size(),
                        {0.0f, 0.0f});
    }

    GameObject* MakeEventSystem() {
        GameObject* go = GameObject::Create("EventSystem");
        go->AddComponent<EventSystem>();
        return go;
    }

    Rect WorldRectOf(GameObject* go) { return go->GetComponent<RectTransform>()->LaidOutFrame().World(); }

    void Tap(Vector2 p, int pointer = 0) {
        Ui().Input().PointerDown(pointer, p, PointerKind::Touch);
        Ui().Input().PointerUp(pointer, p, PointerKind::Touch);
        StepFrames(1);
    }

private:
    std::unique_ptr<UISystem> system;
};

inline ::testing::AssertionResult RectNear(const Rect& got, const Rect& want, float tolerance = 0.01f) {
    if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
        std::fabs(got.width - want.width) <= tolerance && std::fabs(got.height - want.height) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.width << ", " << got.height << "), want ("
           << want.x << ", " << want.y << ", " << want.width << ", " << want.height << ")";
}

} // namespace ui_testing
