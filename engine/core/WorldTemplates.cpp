/*
 * Makes new objects from template files and from live ones. Instantiate gets its JSON from
 * TemplateJson and has SceneLoader build it, while Clone walks the original's hierarchy and copies
 * it node by node. Both collect the result in a local Staging and hand it to Adopt as the last
 * step, so a failure before that returns nullptr with nothing added to the world.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SceneLoader.h"
#include "engine/core/detail/World.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

namespace engine {

// The cache owns the document behind the returned pointer. A failed read is not cached, so the
// next call tries the file again; error is set only on failure.
const nlohmann::json* World::TemplateJson(std::string_view name, std::string& error) {
    auto it = templateCache.find(name);
    if (it != templateCache.end()) {
        return it->second.get();
    }
    auto doc = std::make_shared<nlohmann::json>();
    std::string label = "templates/" + std::string(name) + ".json";
    Result<> read =
        SceneLoader::ReadFile(Paths::AssetsDir() / "templates" / (std::string(name) + ".json"), label, *doc);
    if (!read) {
        error = read.error();
        return nullptr;
    }
    return templateCache.emplace(std::string(name), doc).first->second.get();
}

GameObject* World::Instantiate(std::string_view templateName, Transform* parent, const Vector3* position,
                               const Quaternion* rotation) {
    std::string error;
    const nlohmann::json* doc = TemplateJson(templateName, error);
    if (!doc) {
        Log::Error("{}", error);
        return nullptr;
    }
    Staging staging;
    Result<> built =
        SceneLoader::Build(*this, *doc, "templates/" + std::string(templateName) + ".json", staging, true);
    if (!built) {
        Log::Error("{}", built.error());
        return nullptr;
    }
    // The build was asked for a single root, so the front one is the whole template. It is renamed
    // before Adopt so that Awake sees the final name.
    GameObject* root = staging.roots.front();
    root->name += "(Clone)";
    int handle = parent ? parent->gameObject->sceneHandle : activeScene;
    Adopt(staging, handle, parent, position, rotation);
    return root;
}

GameObject* World::Clone(const GameObject* original, Transform* parent, const Vector3* position,
                         const Quaternion* rotation) {
    if (!original || original->destroyed) {
        Log::Error("Instantiate: the original object is missing or destroyed");
        return nullptr;
    }
    Staging staging;
    // Leads from each original object, transform and component to its copy, so that CopyFields can
    // redirect references within the hierarchy.
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject*, Transform*)> cloneNode = [&](const GameObject* src,
                                                                              Transform* stagedParent) {
        auto up = NewStaged(src->name);
        GameObject* dst = up.get();
        staging.objects.push_back(std::move(up));
        dst->tag = src->tag;
        dst->layer = src->layer;
        dst->active = src->active;
        map[src] = dst;
        map[src->transform] = dst->transform;
        dst->transform->localPos = src->transform->localPos;
        dst->transform->localRot = src->transform->localRot;
        dst->transform->localScl = src->transform->localScl;
        if (stagedParent) {
            // Attaching at the current child count appends, which keeps siblings in their order.
            dst->transform->Attach(stagedParent, stagedParent->childCount());
        }
        // The copy already has its own transform, filled in above, so slot 0 is skipped.
        for (size_t i = 1; i < src->components.size(); ++i) {
            const Component* c = src->components[i].get();
            if (c->destroyed) {
                continue;
            }
            const ComponentType* type = ComponentRegistry::Find(*c);
            if (!type || !type->create) {
                Log::Warning("Instantiate: a component of \"{}\" has a type the engine cannot make; left out",
                             src->name);
                continue;
            }
            Component* copy = dst->AttachComponent(type->create());
            copy->enabled.value = c->enabled.value;
            map[c] = copy;
            pairs.emplace_back(c, copy);
        }
        for (Transform* child : *src->transform) {
            cloneNode(child->gameObject, dst->transform);
        }
        return dst;
    };
    GameObject* root = cloneNode(original, nullptr);
    staging.roots.push_back(root);
    root->name += "(Clone)";
    // Without a parent, local values are world values: an original at local (1, 0, 0) under an
    // unrotated, unscaled parent at (10, 0, 0) gives (11, 0, 0). The scale stays the local one.
    if (!parent) {
        // A clone at the root keeps where the original is in the world.
        root->transform->localPos = original->transform->position();
        root->transform->localRot = original->transform->rotation();
    }
    // Waits until the whole hierarchy is mapped, since a component may refer to one on a child
    // cloned later. Find is dereferenced unchecked because pairs holds only components whose type
    // was found.
    for (auto& [src, dst] : pairs) {
        SceneLoader::CopyFields(*ComponentRegistry::Find(*src), src, dst, map);
    }
    int handle = parent ? parent->gameObject->sceneHandle : activeScene;
    Adopt(staging, handle, parent, position, rotation);
    return root;
}

} // namespace engine
