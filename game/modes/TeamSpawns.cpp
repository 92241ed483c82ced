/*
 * Turns a team car's number into the transform it starts from, looking first for the car's own tag
 * and then for one shared tag.
 */
#include "game/modes/TeamSpawns.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

#include <string>

namespace quillory {

engine::Transform* FindTeamSpawn(int number) {
    const std::string tag = "MPSpawn" + std::to_string(number);
    if (engine::GameObject* spawn = engine::GameObject::FindWithTag(tag)) {
        return spawn->transform;
    }
    // Number 3 looks for "MPSpawn3" and then comes here. Cars that lack their own tag all get this
    // same lookup.
    engine::GameObject* fallback = engine::GameObject::FindWithTag("PlayerSpawn");
    engine::Log::Error("Team map \"{}\" has no object tagged \"{}\"; the car starts at {}",
                       engine::SceneManager::GetActiveScene().name(), tag,
                       fallback ? "\"PlayerSpawn\"" : "the origin");
    return fallback ? fallback->transform : nullptr;
}

} // namespace quillory
