#pragma once

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

// One float of a component that clips and tweens can drive, found by the component's type name and
// the property's name ("Image", "color.a").
struct AnimatedProperty {
    std::string componentType;
    std::string name;
    // The first component on the object that has the property, or nullptr.
    std::function<Component*(GameObject&)> find;
    std::function<float(Component&)> get;
    std::function<void(Component&, float)> set;
};

// Animatable properties of other layers' components. Each layer registers its own at start-up, so
// this layer never needs to know a renderer or an interface type:
//   [[maybe_unused]] static const bool animated = AnimatedProperties::RegisterColor<Image>(
//       "Image", "color", [](const Image& i) { return i.color; }, [](Image& i, Color c) { i.color = c; });
class AnimatedProperties {
public:
    template <typename T>
    static bool RegisterFloat(std::string_view componentType, std::string_view property,
                              std::function<float(const T&)> get, std::function<void(T&, float)> set);
    // Registers property.r, property.g, property.b and property.a.
    template <typename T>
    static bool RegisterColor(std::string_view componentType, std::string_view property,
                              std::function<Color(const T&)> get, std::function<void(T&, Color)> set);

    static const AnimatedProperty* Find(std::string_view componentType, std::string_view property);
    // Every property of that name, whichever type it belongs to, in registration order.
    static std::vector<const AnimatedProperty*> FindAll(std::string_view property);

private:
    static bool Add(AnimatedProperty property);
};

template <typename T>
bool AnimatedProperties::RegisterFloat(std::string_view componentType, std::string_view property,
                                       std::function<float(const T&)> get,
                                       std::function<void(T&, float)> set) {
    AnimatedProperty p;
    p.componentType = std::string(componentType);
    p.name = std::string(property);
    p.find = [](GameObject& go) -> Component* { return go.GetComponent<T>(); };
    p.get = [get](Component& c) { return get(static_cast<const T&>(c)); };
    p.set = [set](Component& c, float v) { set(static_cast<T&>(c), v); };
    return Add(std::move(p));
}

template <typename T>
bool AnimatedProperties::RegisterColor(std::string_view componentType, std::string_view property,
                                       std::function<Color(const T&)> get,
                                       std::function<void(T&, Color)> set) {
    static constexpr float Color::*channels[] = {&Color::r, &Color::g, &Color::b, &Color::a};
    static constexpr const char* names[] = {"r", "g", "b", "a"};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        float Color::*channel = channels[i];
        ok = RegisterFloat<T>(
                 componentType, std::string(property) + "." + names[i],
                 [get, channel](const T& c) { return get(c).*channel; },
                 [get, set, channel](T& c, float v) {
                     Color color = get(c);
                     color.*channel = v;
                     set(c, color);
                 }) &&
             ok;
    }
    return ok;
}

} // namespace engine
