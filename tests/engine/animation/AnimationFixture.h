#pragma once

#include "engine/animation/AnimationAssets.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "tests/support/EngineFixture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace animation_testing {

// Stands in for another layer's coloured component; its colour is registered as animatable.
class FakeSprite : public engine::Component {
public:
    engine::Color color = engine::Color::white;
};

// Records the named methods that clip events call on it, as "Name" or "Name:argument".
class EventLog : public engine::Component {
public:
    std::vector<std::string> calls;

    void Ping() { calls.push_back("Ping"); }
    void Count(int n) { calls.push_back("Count:" + std::to_string(n)); }
    void Say(std::string text) { calls.push_back("Say:" + text); }
    void Level(float v) { calls.push_back("Level:" + std::to_string(v)); }
    void Hit(engine::GameObject* target) {
        calls.push_back("Hit:" + (target ? target->name : std::string("none")));
    }
    // Disables its object from inside an event, as a popup's end-of-fade event does.
    void Deactivate() {
        calls.push_back("Deactivate");
        gameObject->SetActive(false);
    }

    static void Describe(engine::FieldList<EventLog>& f);
};

// A headless engine stepping 0.25 s frames with the animation system running, and helpers that
// write clip and controller files into the test's assets folder.
class AnimationFixture : public testing_support::EngineFixture {
protected:
    AnimationFixture();
    ~AnimationFixture() override;

    void WriteClip(std::string_view name, std::string_view json);
    void WriteController(std::string_view name, std::string_view json);

    std::unique_ptr<engine::AnimationSystem> animation;
};

} // namespace animation_testing
