#pragma once

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/render/Material.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// What makes an object visible. Materials come in two kinds, as game code expects:
//   sharedMaterial(s)  the materials as given, possibly shared with other renderers and assets;
//                      changing one changes every user
//   material(s)        this renderer's own copies: the first read copies each shared material once
//                      and puts the copy in its place, so later changes touch this renderer only
// Authored fields: materials (resource names, assets/materials), castShadows, sortingLayerName,
// sortingOrder.
class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    bool castShadows = true;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> value);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return shared; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> value);
    std::shared_ptr<Material> material();
    // Makes value this renderer's own material (no copy).
    void SetMaterial(std::shared_ptr<Material> value);
    const std::vector<std::shared_ptr<Material>>& materials();

    // World-space box around what it draws.
    virtual Bounds bounds() const = 0;

    static void Describe(FieldList<Renderer>& f);
    void Awake() override;

    // Every live renderer, for the cameras.
    static const std::vector<Renderer*>& All();

protected:
    std::vector<std::string> materialNames;
    std::vector<std::shared_ptr<Material>> shared;
    // The copies material() made, by slot; a slot whose shared entry is still its copy is owned.
    std::vector<std::shared_ptr<Material>> own;
};

} // namespace engine
