#pragma once

#include <string>

namespace engine {

// An authored field naming a template (assets/templates/NAME.json); the loader checks it exists.
// Instantiate it with Object::Instantiate(ref.name).
struct TemplateRef {
    std::string name;

    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

} // namespace engine
