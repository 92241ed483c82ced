/*
 * Draws interface geometry in batches with one small program. DrawUi has EnsureUi build the
 * program and vertex layout on first need, turns each batch's source into a texture id, binds the
 * target, uploads all the vertices at once and then draws the batches in their given order, which
 * decides what covers what when blending. GlyphPage keeps a GPU copy of each glyph page and
 * refreshes it when the page changes. The program, vertex buffer and page textures stay in Impl
 * between calls.
 */
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlDeviceImpl.h"
#include "engine/text/fonts/GlyphAtlas.h"

#include <algorithm>
#include <cstddef>

namespace engine::detail {

using namespace gl;

namespace {

// The interface's one program: textured or glyph-coverage quads times the vertex colour, with
// fragments outside the clip rectangle dropped (the rectangle is in the vertices' own plane, so it
// clips world canvases as well as screen ones).
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 in_Position;
layout(location = 1) in vec2 in_UV;
layout(location = 2) in vec4 in_Color;
uniform mat4 u_Matrix;
out vec2 v_Plane;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_Plane = in_Position;
    v_UV = in_UV;
    v_Color = in_Color;
    gl_Position = u_Matrix * vec4(in_Position, 0.0, 1.0);
}
)";
// The clip test is half-open: with u_Clip at 0, 0, 10, 10 a fragment at x = 0 stays and one at x =
// 10 goes, so adjoining rectangles do not both draw their common edge. With u_Coverage set, the
// red channel becomes the alpha of a white texel, which leaves the colour to v_Color.
constexpr const char* kUiFragment = R"(#version 330 core
uniform sampler2D u_Texture;
uniform int u_Coverage;
uniform int u_Clipped;
uniform vec4 u_Clip;
in vec2 v_Plane;
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    if (u_Clipped != 0 && (v_Plane.x < u_Clip.x || v_Plane.y < u_Clip.y || v_Plane.x >= u_Clip.z ||
                           v_Plane.y >= u_Clip.w)) {
        discard;
    }
    vec4 t = texture(u_Texture, v_UV);
    if (u_Coverage != 0) {
        t = vec4(1.0, 1.0, 1.0, t.r);
    }
    o_Color = t * v_Color;
}
)";

} // namespace

// The outcome is remembered either way: after a failure later calls return false at once, so the
// error is logged once rather than on every draw.
bool GlDevice::Impl::EnsureUi() {
    if (ui.id || ui.failed) {
        return !ui.failed;
    }
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, kUiVertex, log);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kUiFragment, log);
    if (!vs || !fs) {
        Log::Error("Render: the interface shader does not compile: {}", log);
        ui.failed = true;
        // One of the two may be 0, which glDeleteShader ignores.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint prog = LinkProgram(vs, fs, log);
    if (!prog) {
        Log::Error("Render: the interface shader does not link");
        ui.failed = true;
        return false;
    }
    ui.id = prog;
    ui.matrix = glGetUniformLocation(prog, "u_Matrix");
    ui.texture = glGetUniformLocation(prog, "u_Texture");
    ui.coverage = glGetUniformLocation(prog, "u_Coverage");
    ui.clipped = glGetUniformLocation(prog, "u_Clipped");
    ui.clip = glGetUniformLocation(prog, "u_Clip");
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so uiVbo
    // must be bound before the calls below.
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised bytes reach the shader as 0 to 1: 255 becomes 1.0 and 128 about 0.502.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);
    return true;
}

// Pages are keyed by the atlas's address and the page number. An index out of range yields
// whiteTex instead of an error. A valid one leaves its texture bound to the active unit.
GLuint GlDevice::Impl::GlyphPage(const GlyphAtlas& atlas, int index) {
    if (index < 0 || static_cast<size_t>(index) >= atlas.PageCount()) {
        return whiteTex;
    }
    const GlyphAtlas::Page& page = atlas.GetPage(static_cast<size_t>(index));
    GlyphPageTexture& t = glyphPages[{&atlas, index}];
    if (!t.id) {
        glGenTextures(1, &t.id);
        // Starts from the largest value so that a page at version 0 still counts as changed and
        // gets its first upload.
        t.version = ~uint64_t{0};
    }
    glBindTexture(GL_TEXTURE_2D, t.id);
    if (t.version != page.version || t.width != page.width || t.height != page.height) {
        t.version = page.version;
        t.width = page.width;
        t.height = page.height;
        // Rows go up as they are: the atlas's v grows downwards, and so does the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The alignment of 1 matters because rows are single bytes without padding: at GL's
        // default of 4, a page 5 wide would be read 8 bytes a row. A null pointer reserves the
        // storage without filling it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     page.pixels.empty() ? nullptr : page.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return t.id;
}

void GlDevice::DrawUi(const UiDraw& draw) {
    if (draw.vertices.empty() || draw.batches.empty() || !impl->EnsureUi()) {
        return;
    }
    Impl& d = *impl;
    d.timers.Switch(RenderPass::Interface);
    // Render texture sources are made before the target is bound: making one binds its own target.
    std::vector<GLuint> textures(draw.batches.size());
    for (size_t i = 0; i < draw.batches.size(); ++i) {
        const UiBatch& b = draw.batches[i];
        textures[i] = b.atlas ? d.GlyphPage(*b.atlas, b.page) : d.TextureId(b.texture);
    }
    d.BindTarget(draw.target);
    glViewport(draw.x, draw.y, draw.width, draw.height);
    glScissor(draw.x, draw.y, draw.width, draw.height);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The interface may be tested against scene depth but does not write any, so its quads do not
    // hide one another by depth.
    glDepthMask(GL_FALSE);
    if (draw.depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of one so that coverage adds up: 0.5 over an opaque 1.0
    // gives 0.5 + 0.5 = 1.0, where GL_SRC_ALPHA would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(d.ui.id);
    glUniformMatrix4fv(d.ui.matrix, 1, GL_FALSE, draw.matrix.m);
    glUniform1i(d.ui.texture, 0);
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    const size_t bytes = draw.vertices.size() * sizeof(UiVertex);
    // Growth at least doubles, so slowly growing interfaces seldom resize: holding 1000 bytes and
    // needing 1100 gives 2000.
    if (bytes > d.uiBytes) {
        d.uiBytes = std::max(bytes, d.uiBytes * 2);
    }
    // Orphans the old storage so a draw still reading it does not stall this write.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.uiBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), draw.vertices.data());
    glActiveTexture(GL_TEXTURE0);
    for (size_t i = 0; i < draw.batches.size(); ++i) {
        const UiBatch& b = draw.batches[i];
        if (b.count == 0) {
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glUniform1i(d.ui.coverage, b.atlas ? 1 : 0);
        glUniform1i(d.ui.clipped, b.clipped ? 1 : 0);
        glUniform4f(d.ui.clip, b.clip.xMin(), b.clip.yMin(), b.clip.xMax(), b.clip.yMax());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    // Later clears and depth-tested drawing depend on these three being put back.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

} // namespace engine::detail
