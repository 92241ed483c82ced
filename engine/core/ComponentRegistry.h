#pragma once

#include "engine/core/FieldList.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

// What the engine knows about a component type: the name scenes use, how to make one, its
// authored fields and its named methods.
struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::unique_ptr<Component> (*create)() = nullptr;
    // From the component to its exact type, as the field and method accessors expect it.
    void* (*self)(Component*) = nullptr;
    RecordDesc fields;
    std::vector<MethodDesc> methods;

    const MethodDesc* FindMethod(std::string_view method) const;
};

// Component types by name and by C++ type. Types register once, at start-up, with
// ENGINE_COMPONENT(Type) in their source file (inside the type's namespace), which also picks up
// a static Describe(FieldList<Type>&) when there is one.
class ComponentRegistry {
public:
    template <typename T> static bool Register(std::string_view name);

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    static const ComponentType* Find(const Component& component) {
        return Find(std::type_index(typeid(component)));
    }
    // Every registered type, by name: for checks that walk all authored fields.
    static std::vector<const ComponentType*> All();

    // Lets clones make types that never registered (they copy no fields).
    static void RememberFactory(std::type_index type, std::unique_ptr<Component> (*create)(),
                                void* (*self)(Component*));

private:
    static ComponentType* Add(std::type_index type, std::string_view name);
};

template <typename T> bool ComponentRegistry::Register(std::string_view name) {
    static_assert(std::is_base_of_v<Component, T>);
    ComponentType* entry = Add(std::type_index(typeid(T)), name);
    if (!entry) {
        return false;
    }
    entry->create = []() -> std::unique_ptr<Component> {
        auto component = std::make_unique<T>();
        component->frameHooks = detail::FrameHooksOf<T>();
        return component;
    };
    entry->self = [](Component* c) -> void* { return static_cast<T*>(c); };
    if constexpr (detail::Described<T>) {
        FieldList<T> list(entry->fields, &entry->methods);
        T::Describe(list);
    }
    return true;
}

} // namespace engine

// Registers a component type under its own name: ENGINE_COMPONENT(Spawner); in the type's source
// file. A type only named by scene data must have its object file linked into the program.
#define ENGINE_COMPONENT(Type)                                                                               \
    [[maybe_unused]] static const bool engineComponentRegistered_##Type =                                    \
        ::engine::ComponentRegistry::Register<Type>(#Type)
#define ENGINE_COMPONENT_NAMED(Type, Name)                                                                   \
    [[maybe_unused]] static const bool engineComponentRegistered_##Type =                                    \
        ::engine::ComponentRegistry::Register<Type>(Name)
