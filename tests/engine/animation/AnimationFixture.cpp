/*
 * Registers the test components and sets up and tears down the animation system for the fixture.
 * Its write helpers put JSON where clips and controllers are looked for.
 */
#include "tests/engine/animation/AnimationFixture.h"

#include "engine/animation/AnimatedProperties.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Paths.h"

#include <filesystem>
#include <fstream>

namespace animation_testing {

ENGINE_COMPONENT(FakeSprite);
ENGINE_COMPONENT(EventLog);

// Only the side effect of this initializer matters: it makes the colour's channels, such as
// color.a, available to curves.
[[maybe_unused]] static const bool fakeSpriteAnimated = engine::AnimatedProperties::RegisterColor<FakeSprite>(
    "FakeSprite", "color", [](const FakeSprite& s) { return s.color; },
    [](FakeSprite& s, engine::Color c) { s.color = c; });

// Clip events call these methods by the names given here.
void EventLog::Describe(engine::FieldList<EventLog>& f) {
    f.Method("Ping", &EventLog::Ping)
        .Method("Count", &EventLog::Count)
        .Method("Say", &EventLog::Say)
        .Method("Level", &EventLog::Level)
        .Method("Hit", &EventLog::Hit)
        .Method("Deactivate", &EventLog::Deactivate);
}

namespace {

// A stream does not create missing folders. The temporary stream closes at the end of its
// statement, so the file is complete on return.
void WriteFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

AnimationFixture::AnimationFixture() {
    Engine().SetFrameTime(0.25);
    animation = std::make_unique<engine::AnimationSystem>(Engine());
}

// The system was built on Engine(), so it must go first.
AnimationFixture::~AnimationFixture() {
    animation.reset();
}

void AnimationFixture::WriteClip(std::string_view name, std::string_view json) {
    WriteFile(AssetsDir() / "animations" / (std::string(name) + ".json"), json);
}

void AnimationFixture::WriteController(std::string_view name, std::string_view json) {
    WriteFile(AssetsDir() / "animations" / "controllers" / (std::string(name) + ".json"), json);
}

} // namespace animation_testing
