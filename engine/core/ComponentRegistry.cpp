/*
 * Stores what is known about each component type and finds it by C++ type or by name. byType owns
 * the records and byName only points at them, so both must change together. Add describes a type
 * afresh, while RememberFactory just fills gaps; a type known only that way has no name and does
 * not appear in All.
 */
#include "engine/core/ComponentRegistry.h"

#include "engine/core/Log.h"

#include <map>
#include <unordered_map>

namespace engine {

namespace {

struct Registry {
    // The records sit behind unique_ptr, so the pointers in byName and those handed out survive a
    // rehash.
    std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> byType;
    // Ordered, which gives All its sorting by name; std::less<> allows lookup by string_view
    // without building a string.
    std::map<std::string, ComponentType*, std::less<>> byName;
};

Registry& Types() {
    // Built on first use, because registrations run from static initialisers in other source
    // files, whose order is not fixed.
    static Registry registry;
    return registry;
}

} // namespace

const MethodDesc* ComponentType::FindMethod(std::string_view method) const {
    for (const MethodDesc& m : methods) {
        if (m.name == method) {
            return &m;
        }
    }
    return nullptr;
}

ComponentType* ComponentRegistry::Add(std::type_index type, std::string_view name) {
    Registry& r = Types();
    auto named = r.byName.find(name);
    // Checked before anything is changed, so a refused name leaves both maps as they were.
    if (named != r.byName.end() && named->second->type != type) {
        Log::Error("Component name \"{}\" is registered twice, for different types", name);
        return nullptr;
    }
    auto& entry = r.byType[type];
    if (!entry) {
        entry = std::make_unique<ComponentType>();
        entry->type = type;
    }
    // A type registered under a new name gives up its old one.
    if (!entry->name.empty() && entry->name != name) {
        r.byName.erase(entry->name);
    }
    entry->name = std::string(name);
    // Registering again (a second object file with the same line) describes afresh.
    entry->fields = RecordDesc{entry->name, {}};
    entry->methods.clear();
    r.byName[entry->name] = entry.get();
    return entry.get();
}

std::vector<const ComponentType*> ComponentRegistry::All() {
    std::vector<const ComponentType*> all;
    for (const auto& [name, type] : Types().byName) {
        all.push_back(type);
    }
    return all;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    Registry& r = Types();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    Registry& r = Types();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

void ComponentRegistry::RememberFactory(std::type_index type, std::unique_ptr<Component> (*create)(),
                                        void* (*self)(Component*)) {
    auto& entry = Types().byType[type];
    if (!entry) {
        entry = std::make_unique<ComponentType>();
        entry->type = type;
    }
    // Keeps a factory that is already there. Register assigns its own outright, so it wins in
    // either order.
    if (!entry->create) {
        entry->create = create;
    }
    if (!entry->self && self) {
        entry->self = self;
    }
}

} // namespace engine
