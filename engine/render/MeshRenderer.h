#pragma once

#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter;

// Draws the mesh of the object's MeshFilter, lit by the scene's directional light.
class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;
    MeshFilter* filter() const;

    static void Describe(FieldList<MeshRenderer>& f);
};

} // namespace engine
