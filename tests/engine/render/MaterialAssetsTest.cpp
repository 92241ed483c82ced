// Materials, textures and meshes named by resource files and scenes: no graphics device needed.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using render_testing::WriteText;

// Starts with empty asset caches and collects error lines, so a test can check both what was
// loaded and what was complained about.
class MaterialAssetsTest : public testing_support::EngineFixture {
protected:
    MaterialAssetsTest() {
        // The caches are shared across the process. Without these resets, a "Mask" or "Ground"
        // loaded by an earlier test could be returned instead of the file this test writes.
        engine::Material::ResetCache();
        engine::Texture::ResetCache();
        engine::MeshFilter::ResetCache();
        // The callback holds a pointer to this fixture, so it must be removed before the fixture's
        // members go away. The destructor does that with the id kept here.
        listener = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            // Lower levels are dropped, so an empty list means that no errors were logged, not
            // that nothing was.
            if (level == engine::Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
    }
    ~MaterialAssetsTest() override { engine::Log::RemoveListener(listener); }

    // Only the top-left pixel is set, which makes the picture's orientation detectable. A failed
    // assertion here leaves just this helper, and the calling test carries on.
    void WritePng(const std::string& name, int w, int h) {
        std::filesystem::create_directories(AssetsDir() / "textures");
        engine::Image image(w, h);
        image.SetPixel(0, 0, {255, 0, 0, 255});
        ASSERT_TRUE(image.SavePng(AssetsDir() / "textures" / (name + ".png")).ok());
    }

    // Both fragments must occur in the same line. Finding one in each of two separate errors does
    // not count.
    bool Logged(const std::string& a, const std::string& b) const {
        for (const std::string& e : errors) {
            if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> errors;
    int listener = 0;
};

TEST_F(MaterialAssetsTest, AMaterialFileGivesItsShaderValuesTexturesAndState) {
    // Paint is a picture and Brush a render texture, yet the material names both in the same
    // "textures" block. The lookup by name has to find either kind.
    WritePng("Paint", 4, 2);
    WriteText(AssetsDir() / "rendertextures" / "Brush.json", R"({"width": 512, "height": 256, "depth": 0})");
    WriteText(AssetsDir() / "materials" / "Ground.json", R"({"shader": "Lit", "floats": {"_Lerp": 0.5},
        "colors": {"_Color": "#336699", "_Tint": [1, 0.5, 0]}, "vectors": {"_Tiling": [2, 3]},
        "textures": {"_MainTex": "Paint", "_Mask": "Brush"}, "keywords": ["SHADOWRT_ON"],
        "blend": "alpha", "cull": "off"})");
    auto loaded = engine::Material::Load("Ground");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const engine::Material& m = *loaded.value();
    // The message is evaluated only when the check fails, and then the list has at least one
    // entry, so front() has something to return.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(m.shader, nullptr);
    EXPECT_EQ(m.shader->name(), "Lit");
    EXPECT_EQ(m.GetFloat("_Lerp"), 0.5f);
    // The green byte of #336699 is 0x66, or 102, and 102 / 255 = 0.4.
    EXPECT_NEAR(m.color().g, 0.4f, 1e-3f);
    // The file gives three numbers for this colour, so alpha must default to 1.
    EXPECT_EQ(m.GetColor("_Tint").a, 1.0f);
    EXPECT_EQ(m.GetVector("_Tiling").y, 3.0f);
    ASSERT_NE(m.mainTexture(), nullptr);
    EXPECT_EQ(m.mainTexture()->width(), 4);
    auto mask = std::dynamic_pointer_cast<engine::RenderTexture>(m.GetTexture("_Mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width(), 512);
    EXPECT_EQ(mask->depth(), 0);
    EXPECT_TRUE(m.IsKeywordEnabled("SHADOWRT_ON"));
    EXPECT_EQ(m.blend, engine::BlendMode::Alpha);
    // The file sets neither the queue nor depth writing. Choosing alpha blending changes both.
    EXPECT_EQ(m.renderQueue, 3000) << "blended materials draw after the opaque ones";
    EXPECT_FALSE(m.zWrite);
    EXPECT_EQ(m.cull, engine::CullMode::Off);
    // Compares pointers: a second load must return the same material, so a change made through one
    // user is seen by the others.
    EXPECT_EQ(engine::Material::Load("Ground").value(), loaded.value()) << "loaded once, shared";
    EXPECT_EQ(engine::Texture::Find("Brush"), m.GetTexture("_Mask")) << "one render texture per name";
}

// Mistakes inside a material are logged and skipped, while a file that is absent makes the load
// itself fail.
TEST_F(MaterialAssetsTest, ABadPieceIsLoggedWithFileAndPathAndTheRestLoads) {
    // Each case has one mistake and also a good "_B" value of 2, which shows that reading went on
    // past the mistake.
    struct Case {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"shader": "Lit", "floats": {"_A": "x", "_B": 2}})", "floats._A"},
        {R"({"shader": "Lit", "floats": {"_B": 2}, "colors": {"_C": "#12345"}})", "colors._C"},
        {R"({"shader": "Lit", "floats": {"_B": 2}, "textures": {"_MainTex": "NoSuchPicture"}})",
         "textures._MainTex"},
        {R"({"shader": "Lit", "floats": {"_B": 2}, "keywords": "ON"})", "keywords"},
        {R"({"shader": "Lit", "floats": {"_B": 2}, "blend": "glow"})", "blend"},
        {R"({"shader": "Lit", "floats": {"_B": 2}, "glow": true})", "glow"},
        {R"({"shader": "NoSuchShader", "floats": {"_B": 2}})", "shader"},
        {R"({"floats": {"_B": 2}})", "shader"},
    };
    for (const Case& c : cases) {
        // Without this, an error from an earlier case could satisfy the check for this one.
        errors.clear();
        auto m = engine::Material::FromJsonText(c.json, "materials/Odd.json");
        ASSERT_NE(m, nullptr);
        // The colon pins the end of the path, so "floats._A:" is not matched by a longer key that
        // merely starts the same way.
        EXPECT_TRUE(Logged("materials/Odd.json", std::string(c.path) + ":")) << c.json;
        EXPECT_EQ(m->GetFloat("_B"), 2.0f) << c.json;
        ASSERT_NE(m->shader, nullptr) << "a missing shader draws with the error shader";
    }
    auto missing = engine::Material::Load("Absent");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("materials/Absent.json"), std::string::npos) << missing.error();
    // A name that climbs out of the materials folder is refused.
    EXPECT_FALSE(engine::Material::Load("../escape").ok());
}

TEST_F(MaterialAssetsTest, TexturesComeFromPngsAndBrokenOnesAreNamed) {
    WritePng("Tiny", 3, 2);
    auto tiny = std::dynamic_pointer_cast<engine::Texture2D>(engine::Texture::Find("Tiny"));
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->width(), 3);
    EXPECT_EQ(tiny->height(), 2);
    // The top-left pixel of the file is the texture's top row.
    EXPECT_EQ(tiny->GetPixel(0, 1), engine::Color::red);

    WriteText(AssetsDir() / "textures" / "Broken.png", "not a picture");
    // A file that is there but cannot be decoded gives null, as an absent one does, but the logged
    // reasons differ.
    EXPECT_EQ(engine::Texture::Find("Broken"), nullptr);
    EXPECT_TRUE(Logged("Broken.png", "not a PNG"));
    EXPECT_EQ(engine::Texture::Find("Nowhere"), nullptr);
    EXPECT_TRUE(Logged("Nowhere", "textures/Nowhere.png"));
    WriteText(AssetsDir() / "rendertextures" / "Huge.json", R"({"width": "wide", "height": 64})");
    auto huge = engine::Texture::Find("Huge");
    ASSERT_NE(huge, nullptr) << "a bad size falls back";
    // Only the width is unusable here, so the valid height must survive the fallback.
    EXPECT_EQ(huge->height(), 64);
    EXPECT_TRUE(Logged("rendertextures/Huge.json", "width"));

    WriteText(AssetsDir() / "rendertextures" / "Mask.json", R"({"width": 64, "height": 64, "format": "R8"})");
    WriteText(AssetsDir() / "rendertextures" / "Odd.json", R"({"width": 64, "height": 64, "format": "RGB"})");
    auto red = std::dynamic_pointer_cast<engine::RenderTexture>(engine::Texture::Find("Mask"));
    auto odd = std::dynamic_pointer_cast<engine::RenderTexture>(engine::Texture::Find("Odd"));
    ASSERT_NE(red, nullptr);
    // Unlike a broken picture, a bad format still produces a texture. It becomes Rgba8 and the
    // error names the key.
    ASSERT_NE(odd, nullptr) << "an unknown format falls back";
    EXPECT_EQ(red->format(), engine::RenderTextureFormat::Red8);
    EXPECT_EQ(odd->format(), engine::RenderTextureFormat::Rgba8);
    EXPECT_TRUE(Logged("rendertextures/Odd.json", "format"));
}

// A name that leads to no file lets the scene load with a logged error. A value of the wrong JSON
// type stops it, as the last part shows.
TEST_F(MaterialAssetsTest, ScenesNameMeshesAndMaterialsAndMissingOnesAreLoggedNotFatal) {
    WriteText(AssetsDir() / "materials" / "Roof.json",
              R"({"shader": "Lit", "colors": {"_Color": "#e0e0e0"}})");
    WriteText(AssetsDir() / "meshes" / "Tri.json",
              R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "indices": [0, 2, 1]})");
    WritePng("Stamp", 8, 8);
    // Each object covers one path: a built-in mesh with a material file, a mesh from a file, names
    // that do not exist, and a sprite cut from a picture.
    auto loaded = LoadSceneJson("City", R"({"objects": [
        {"name": "Block", "layer": 9, "components": [{"type": "MeshFilter", "mesh": "Box"},
            {"type": "MeshRenderer", "materials": ["Roof"], "castShadows": false}]},
        {"name": "Tool", "components": [{"type": "MeshFilter", "mesh": "Tri"}, {"type": "MeshRenderer"}]},
        {"name": "Lost", "components": [{"type": "MeshFilter", "mesh": "NoSuchMesh"},
            {"type": "MeshRenderer", "materials": ["NoSuchMaterial"]}]},
        {"name": "Stamp", "components": [{"type": "SpriteRenderer", "sprite": "Stamp", "spriteRect": [0, 0, 4, 8],
            "pixelsPerUnit": 4, "color": "#ffffff80", "sortingOrder": 2}]}]})");
    ASSERT_TRUE(loaded.ok()) << loaded.error();

    auto* block = engine::GameObject::Find("Block");
    // Pointer equality shows that the filter uses the shared built-in shape until a copy is asked
    // for.
    EXPECT_EQ(block->GetComponent<engine::MeshFilter>()->sharedMesh, engine::Mesh::Builtin("Box"));
    auto* roof = block->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(roof->sharedMaterial(), nullptr);
    EXPECT_EQ(roof->sharedMaterial()->name, "Roof");
    EXPECT_FALSE(roof->castShadows);
    EXPECT_EQ(roof->bounds().size(), engine::Vector3(1, 1, 1));
    // Its own mesh copy can grow its bounds without touching the shared shape.
    auto own = block->GetComponent<engine::MeshFilter>()->mesh();
    EXPECT_NE(own, engine::Mesh::Builtin("Box"));
    EXPECT_EQ(block->GetComponent<engine::MeshFilter>()->mesh(), own) << "copied once";
    // Expanding by 2 adds 2 to the full size on each axis, so 1 becomes 3. The renderer's bounds
    // must follow the filter's own copy, while the built-in shape stays at 1.
    own->bounds.Expand(2.0f);
    EXPECT_EQ(roof->bounds().size(), engine::Vector3(3, 3, 3));
    EXPECT_EQ(engine::Mesh::Builtin("Box")->bounds.size(), engine::Vector3(1, 1, 1));

    // "Tri" is not a built-in shape, so it comes from the file written above with its three
    // positions.
    EXPECT_EQ(
        engine::GameObject::Find("Tool")->GetComponent<engine::MeshFilter>()->sharedMesh->vertices.size(),
        3u);

    auto* lost = engine::GameObject::Find("Lost");
    EXPECT_EQ(lost->GetComponent<engine::MeshFilter>()->sharedMesh, nullptr);
    EXPECT_TRUE(Logged("NoSuchMesh", "meshes/NoSuchMesh.json"));
    // The material error also names the object that asked for it, which the file path alone would
    // not tell.
    EXPECT_TRUE(Logged("Lost", "materials/NoSuchMaterial.json"));
    // A missing mesh leaves a null pointer, but a missing material is replaced, so the renderer
    // still has something to draw with.
    EXPECT_EQ(lost->GetComponent<engine::MeshRenderer>()->sharedMaterial(),
              engine::Material::ErrorMaterial());

    auto* stamp = engine::GameObject::Find("Stamp")->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(stamp->sprite, nullptr);
    // The sprite takes 4 by 8 pixels at 4 pixels per unit, which is 1 by 2 units. Its 4 columns
    // out of 8 give a texture width of 0.5.
    EXPECT_EQ(stamp->sprite->size(), engine::Vector2(1.0f, 2.0f));
    EXPECT_EQ(stamp->sprite->uvRect().width, 0.5f);
    // 0x80 is 128, and 128 / 255 is about 0.502, hence the tolerance.
    EXPECT_NEAR(stamp->color.a, 0.5f, 0.01f);
    EXPECT_EQ(stamp->sortingOrder, 2);

    // "materials" must be a list even for a single name, so a bare string is an error for the
    // whole scene.
    auto wrongType = LoadSceneJson("Odd", R"({"objects": [{"name": "X", "components": [
        {"type": "MeshRenderer", "materials": "Roof"}]}]})");
    ASSERT_FALSE(wrongType.ok());
    EXPECT_NE(wrongType.error().find("materials"), std::string::npos) << wrongType.error();
}

TEST_F(MaterialAssetsTest, TheShippedTestbedLoadsEveryPieceItNames) {
    // Switches from the fixture's own assets to the project's real folder, whose path is supplied
    // by the build.
    engine::Paths::SetAssetsDir(QUILLORY_ASSETS_DIR);
    auto loaded = LoadScene("RenderTestbed");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(engine::Camera::main(), nullptr);
    EXPECT_TRUE(engine::Camera::main()->orthographic);
    ASSERT_NE(engine::Light::Sun(), nullptr);
    EXPECT_EQ(engine::Light::Sun()->shadows, engine::LightShadows::Soft);
    int drawn = 0;
    // The testbed is expected to hold mesh renderers only, so another kind of renderer added to
    // that scene fails the cast check.
    for (engine::Renderer* r : engine::Renderer::All()) {
        auto* mr = dynamic_cast<engine::MeshRenderer*>(r);
        ASSERT_NE(mr, nullptr);
        ASSERT_NE(mr->filter()->sharedMesh, nullptr) << mr->gameObject->name;
        // The error material stands in for anything that did not load, so meeting it here means a
        // broken name in the shipped scene.
        ASSERT_NE(mr->sharedMaterial(), engine::Material::ErrorMaterial()) << mr->gameObject->name;
        ++drawn;
    }
    // Keeps the loop from passing on an empty scene, where none of its checks would run.
    EXPECT_GT(drawn, 10);
}

} // namespace
