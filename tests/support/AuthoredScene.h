#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// The object of the shipped start-up scene (assets/scenes/Loader.json) that carries a component
// of the given type, so tests can use the authored tables exactly as the game loads them.
nlohmann::json AuthoredObject(const std::string& componentType);

// Just that component's authored fields, as one JSON object text.
std::string AuthoredComponent(const std::string& componentType);

} // namespace testing_support
