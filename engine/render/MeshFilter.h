#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <string>

namespace engine {

// Holds the mesh a MeshRenderer on the same object draws. Authored field: mesh, a built-in shape
// (Box, Quad, Plane, Cylinder, Wedge) or a mesh resource (assets/meshes/NAME.json).
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;

    // This filter's own copy of the shared mesh, made on the first call and put in its place, so
    // changes (its bounds, say) touch this object only.
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> value);

    // Loads a mesh by the names above, once; nullptr and a logged error naming the file otherwise.
    static std::shared_ptr<Mesh> LoadMesh(std::string_view name);
    static void ResetCache();

    static void Describe(FieldList<MeshFilter>& f);
    void Awake() override;

private:
    std::string meshName;
    std::shared_ptr<Mesh> own;
};

} // namespace engine
