/*
 * Loads clips and controllers by name from JSON under the assets directory and keeps them in one
 * shared library. A lookup tries the library first, then checks the name, reads and parses the
 * file, logs the errors and stores the outcome, even when it is null. Every access goes through
 * Assets(), which empties the library when the engine generation has changed.
 */
#include "engine/animation/AnimationAssets.h"

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <fmt/format.h>
#include <map>
#include <string>

namespace engine {

namespace {

struct Library {
    uint64_t generation = 0;
    // A null entry remembers a name that could not be loaded, so it is reported once.
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers;
};

Library& Assets() {
    static Library library;
    if (library.generation != Engine::Generation()) {
        library.generation = Engine::Generation();
        library.clips.clear();
        library.controllers.clear();
    }
    return library;
}

bool ReadText(const std::string& label, std::string& out) {
    Result<std::string> text = ReadFile(Paths::AssetsDir() / label, label);
    if (!text) {
        Log::Error("{}", text.error());
        return false;
    }
    out = std::move(text).value();
    return true;
}

void Report(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) {
        Log::Error("{}", e);
    }
}

} // namespace

std::shared_ptr<const AnimationClip> AnimationAssets::FindClip(std::string_view name) {
    Library& lib = Assets();
    if (auto it = lib.clips.find(name); it != lib.clips.end()) {
        return it->second;
    }
    std::shared_ptr<const AnimationClip> clip;
    const std::string label = fmt::format("animations/{}.json", name);
    std::string text;
    // Checked before the file is read, because the name becomes part of its path.
    if (!IsPlainFileName(name, 100)) {
        Log::Error("{}: not a usable clip name", label);
    } else if (ReadText(label, text)) {
        AnimationClip::ParseResult parsed = AnimationClip::Parse(std::string(name), text, label);
        Report(parsed.errors);
        clip = std::move(parsed.clip);
    }
    lib.clips[std::string(name)] = clip;
    return clip;
}

std::shared_ptr<const AnimatorController> AnimationAssets::FindController(std::string_view name) {
    Library& lib = Assets();
    if (auto it = lib.controllers.find(name); it != lib.controllers.end()) {
        return it->second;
    }
    std::shared_ptr<const AnimatorController> controller;
    const std::string label = fmt::format("animations/controllers/{}.json", name);
    std::string text;
    if (!IsPlainFileName(name, 100)) {
        Log::Error("{}: not a usable controller name", label);
    } else if (ReadText(label, text)) {
        // Parsing a controller looks up its clips through FindClip, so they land in the same
        // library and are shared with players that use them by name. This adds to lib.clips while
        // lib is held, which leaves the reference valid.
        AnimatorController::ParseResult parsed = AnimatorController::Parse(
            std::string(name), text, label, [](std::string_view clip) { return FindClip(clip); });
        Report(parsed.errors);
        controller = std::move(parsed.controller);
    }
    lib.controllers[std::string(name)] = controller;
    return controller;
}

void AnimationAssets::Register(std::shared_ptr<const AnimationClip> clip) {
    if (clip) {
        // std::move is only a cast here, so the name is still readable as the key before the
        // assignment empties the pointer. A null remembered for that name is replaced too.
        Assets().clips[clip->name] = std::move(clip);
    }
}

void AnimationAssets::Register(std::shared_ptr<const AnimatorController> controller) {
    if (controller) {
        Assets().controllers[controller->name] = std::move(controller);
    }
}

void AnimationAssets::Clear() {
    // Drops the library's own references only; a clip still held elsewhere lives on. Names that
    // failed before are tried, and logged, again.
    Assets().clips.clear();
    Assets().controllers.clear();
}

} // namespace engine
