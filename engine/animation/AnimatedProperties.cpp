/*
 * Keeps one process-wide table of animatable floats, each found by component type and property
 * name. The register templates in the header fill it through Add, and lookups hand out pointers
 * into it.
 */
#include "engine/animation/AnimatedProperties.h"

#include <deque>

namespace engine {

namespace {

// A deque keeps each entry where it is, so bindings may hold pointers to them for the whole run.
std::deque<AnimatedProperty>& Registry() {
    // Built on first use, so static initialisers in other files can register whatever order they
    // run in.
    static std::deque<AnimatedProperty> properties;
    return properties;
}

} // namespace

bool AnimatedProperties::Add(AnimatedProperty property) {
    for (AnimatedProperty& existing : Registry()) {
        if (existing.componentType == property.componentType && existing.name == property.name) {
            // Overwritten in place, so pointers already handed out reach the new accessors.
            existing = std::move(property);
            return true;
        }
    }
    Registry().push_back(std::move(property));
    return true;
}

const AnimatedProperty* AnimatedProperties::Find(std::string_view componentType, std::string_view property) {
    for (const AnimatedProperty& p : Registry()) {
        if (p.componentType == componentType && p.name == property) {
            return &p;
        }
    }
    return nullptr;
}

std::vector<const AnimatedProperty*> AnimatedProperties::FindAll(std::string_view property) {
    std::vector<const AnimatedProperty*> found;
    for (const AnimatedProperty& p : Registry()) {
        if (p.name == property) {
            found.push_back(&p);
        }
    }
    return found;
}

} // namespace engine
