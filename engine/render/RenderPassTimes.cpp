/*
 * Maps each render pass to a string literal, which callers must not free; a value outside the enum
 * gives "?".
 */
#include "engine/render/RenderPassTimes.h"

namespace engine {

const char* RenderPassTimes::Name(RenderPass pass) {
    switch (pass) {
    case RenderPass::ShadowMap:
        return "shadowMap";
    case RenderPass::Scene:
        return "scene";
    case RenderPass::PaintMask:
        return "paintMask";
    case RenderPass::Particles:
        return "particles";
    case RenderPass::Interface:
        return "interface";
    }
    return "?";
}

} // namespace engine
