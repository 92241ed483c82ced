// Drawing checked pixel by pixel, offscreen.
#include "engine/core/Log.h"
#include "engine/core/SdlPlatform.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderFixture.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::Color;
using engine::Vector3;
using render_testing::PixelIs;

// Sets up small scenes on an offscreen window, draws frames and compares single pixels, whole
// images or counters with values worked out from the scene's geometry. Most scenes go through one
// path: a camera looking straight down, shapes with plain materials, one stepped frame, then a
// read back at the pixel where a world point lands. Tests that change the render path set it
// before the frame they measure and put the default back afterwards. The last few build their own
// engine instead, to see what happens without a usable device.
class RenderTest : public render_testing::RenderFixture {};

TEST_F(RenderTest, ABoxLandsOnThePixelsItCoversSeenFromAbove) {
    TopDownCamera(5.0f);
    // x 1..3 and z -3..-1 of a 10 x 10 view on 64 x 64 pixels: columns 39..50 and, as world +z is
    // up on screen, rows 38..50 from the top.
    Shape("Box", {2.0f, 0.0f, -2.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::red));
    engine::Image frame = Frame();
    ASSERT_EQ(frame.Width(), kWidth);
    ASSERT_EQ(frame.Height(), kHeight);
    struct Probe {
        int x, y;
        Color want;
    } probes[] = {{44, 44, Color::red},   {39, 44, Color::red},   {50, 44, Color::red},
                  {44, 38, Color::red},   {44, 50, Color::red},   {37, 44, Color::black},
                  {52, 44, Color::black}, {44, 36, Color::black}, {44, 52, Color::black},
                  {19, 44, Color::black}, {44, 19, Color::black}};
    // The outer probes stand just beyond the edges, clear of rounding. The last two, at 63 - 44 =
    // 19, are where the box would show if the picture were mirrored in x or in z.
    for (const Probe& p : probes) {
        EXPECT_TRUE(PixelIs(frame, p.x, p.y, p.want));
    }
}

// Blended surfaces draw back to front; at the same distance, in the order they were made, so the
// last one made lies on top however many there are.
TEST_F(RenderTest, BlendedSurfacesAtOneDistanceDrawInTheOrderMade) {
    engine::Camera* cam = TopDownCamera(5.0f);
    auto blended = [](Color c) {
        auto m = std::make_shared<engine::Material>(engine::Shader::Find("Unlit"));
        m->blend = engine::BlendMode::Alpha;
        m->SetColor("_Color", c);
        return m;
    };
    // Each its own colour, so the one on top names itself.
    auto colour = [](int i) {
        return Color(static_cast<float>(i) / 63.0f, 0.5f, 1.0f - static_cast<float>(i) / 63.0f);
    };
    // This many surfaces at one distance, since a sort that loses the order of equals can still
    // come out right with only a few.
    for (int i = 0; i < 64; ++i) {
        Shape("Box", {0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, blended(colour(i)));
    }
    // Nearer the camera than all of them, but made first: still drawn last.
    Shape("Box", {3.0f, 2.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, blended(Color::green));
    // Made after the green one but two units lower, so distance has to win over the order made.
    Shape("Box", {3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, blended(Color::red));
    const engine::Image frame = Frame();
    // The boxes are one unit high, so their tops lie half a unit above their positions.
    auto [cx, cy] = PixelOf(*cam, {0.0f, 0.5f, 0.0f});
    auto [nx, ny] = PixelOf(*cam, {3.0f, 2.5f, 0.0f});
    // Neighbouring colours differ by 1/63, about 4 of 255, in red and blue. A tolerance of 2
    // therefore tells the last surface from the one before it, where the usual 3 would be close to
    // accepting both.
    EXPECT_TRUE(PixelIs(frame, cx, cy, colour(63), 2)) << "the last made of one distance on top";
    EXPECT_TRUE(PixelIs(frame, nx, ny, Color::green)) << "the nearer on top, whatever the order made";
}

TEST_F(RenderTest, OneSidedShapesShowOnlyTheirFront) {
    struct Case {
        float turn;
        bool seen;
    } cases[] = {{0.0f, true}, {180.0f, false}};
    engine::Camera* cam = TopDownCamera(5.0f);
    for (const Case& c : cases) {
        auto* plane = Shape("Plane", {0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 4.0f}, Solid(Color::green));
        // Half a turn about x points the plane's front down, away from the camera, so the
        // background shows through.
        plane->transform->SetEulerAngles({c.turn, 0.0f, 0.0f});
        engine::Image frame = Frame();
        auto [x, y] = PixelOf(*cam, Vector3::zero);
        EXPECT_TRUE(PixelIs(frame, x, y, c.seen ? Color::green : Color::black)) << "turned " << c.turn;
        // Removed at once, as the next case puts its plane in the same place and a green one left
        // over would hide the result.
        engine::Object::DestroyImmediate(plane->gameObject);
    }
}

TEST_F(RenderTest, TheCullingMaskLeavesOutLayers) {
    engine::Camera* cam = TopDownCamera(5.0f);
    Shape("Box", {-2.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::red), 0);
    Shape("Box", {2.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::green), 8);
    struct Case {
        int mask;
        Color left, right;
    } cases[] = {{-1, Color::red, Color::green},
                 {~(1 << 8), Color::red, Color::black},
                 {1 << 8, Color::black, Color::green}};
    // Bit n of the mask stands for layer n: -1 has every bit set, ~(1 << 8) all but layer 8, and 1
    // << 8 that layer alone. The scene stays the same, so only the mask can change the picture.
    for (const Case& c : cases) {
        cam->cullingMask = c.mask;
        engine::Image frame = Frame();
        auto [lx, ly] = PixelOf(*cam, {-2.0f, 0.0f, 0.0f});
        auto [rx, ry] = PixelOf(*cam, {2.0f, 0.0f, 0.0f});
        EXPECT_TRUE(PixelIs(frame, lx, ly, c.left)) << "mask " << c.mask;
        EXPECT_TRUE(PixelIs(frame, rx, ry, c.right)) << "mask " << c.mask;
    }
}

TEST_F(RenderTest, CamerasDrawInDepthOrderIntoTheirViewports) {
    engine::Camera* full = TopDownCamera(5.0f, Color::blue);
    engine::Camera* half = TopDownCamera(5.0f, Color::green);
    // The right half of the window, columns 32 to 63, so column 10 belongs to the full camera
    // alone and column 54 to both.
    half->rect = engine::Rect(0.5f, 0.0f, 0.5f, 1.0f);
    struct Case {
        float fullDepth, halfDepth;
        Color left, right;
    } cases[] = {{0.0f, 1.0f, Color::blue, Color::green}, {1.0f, 0.0f, Color::blue, Color::blue}};
    for (const Case& c : cases) {
        // The lower depth draws first. When the full camera comes second, its clear covers the
        // whole window and wipes out the green half.
        full->depth = c.fullDepth;
        half->depth = c.halfDepth;
        engine::Image frame = Frame();
        EXPECT_TRUE(PixelIs(frame, 10, 32, c.left)) << "depths " << c.fullDepth << ", " << c.halfDepth;
        EXPECT_TRUE(PixelIs(frame, 54, 32, c.right)) << "depths " << c.fullDepth << ", " << c.halfDepth;
    }
    EXPECT_EQ(half->pixelWidth(), kWidth / 2);
    EXPECT_EQ(half->pixelHeight(), kHeight);
}

TEST_F(RenderTest, ARenderTextureKeepsWhatWasDrawnUntilCleared) {
    auto target = std::make_shared<engine::RenderTexture>(32, 32);
    engine::Camera* cam = TopDownCamera(5.0f);
    cam->targetTexture = target;
    // Without any clear the second Render adds to the first, so both places of the box stay red.
    cam->clearFlags = engine::CameraClearFlags::Nothing;
    // A disabled camera takes no part in frames and draws only when Render is called, so the test
    // decides exactly what reaches the texture.
    cam->enabled = false;
    auto* box = Shape("Box", {-3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::red));
    cam->Render();
    box->transform->SetPosition({3.0f, 0.0f, 0.0f});
    cam->Render();
    // Frames in between draw the screen, not the texture.
    StepFrames(2);
    // Ten world units across 32 pixels are 3.2 pixels a unit from the centre at 16. The cast drops
    // the fraction towards zero: 3 gives 16 + 9 = 25 and -3 gives 16 - 9 = 7, both well inside a
    // box two units wide.
    auto at = [&](float x) { return 16 + static_cast<int>(x / 5.0f * 16.0f); };
    engine::Image kept = target->ReadPixels();
    ASSERT_EQ(kept.Width(), 32);
    EXPECT_TRUE(PixelIs(kept, at(-3.0f), 16, Color::red));
    EXPECT_TRUE(PixelIs(kept, at(3.0f), 16, Color::red));
    EXPECT_EQ(kept.GetPixel(16, 16).a, 0) << "never drawn: still transparent";

    engine::Texture2D copy(32, 32);
    // ReadPixels on a texture takes its pixels from the active render texture. The pointer does
    // not own the target, so it is set back to null before the target goes away.
    engine::RenderTexture::active = target.get();
    copy.ReadPixels(engine::Rect(0, 0, 32, 32), 0, 0);
    engine::RenderTexture::active = nullptr;
    // A Texture2D counts its rows from the bottom and an Image from the top, so row 16 of the
    // image above is row 31 - 16 = 15 here.
    EXPECT_EQ(copy.GetPixel(at(3.0f), 15).r, 1.0f);
    EXPECT_EQ(copy.GetPixel(16, 15).r, 0.0f);

    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    // The box now stands only at x = 3. The clear wipes the mark at -3, and the other is drawn
    // anew.
    cam->Render();
    engine::Image cleared = target->ReadPixels();
    EXPECT_TRUE(PixelIs(cleared, at(-3.0f), 16, Color::black));
    EXPECT_TRUE(PixelIs(cleared, at(3.0f), 16, Color::red));

    target->DiscardContents();
    // Discarding leaves transparent black, unlike the camera's clear, which left a drawn
    // background.
    EXPECT_EQ(target->ReadPixels().GetPixel(at(3.0f), 16), (engine::Image::Rgba{0, 0, 0, 0}));
}

// A red-only target keeps what a mask needs: its red channel, blended as in a full one, and shown
// as red wherever a material samples it.
TEST_F(RenderTest, ARedOnlyRenderTextureKeepsTheRedChannel) {
    auto mask = std::make_shared<engine::RenderTexture>(32, 32, 0, engine::RenderTextureFormat::Red8);
    engine::Camera* painter = TopDownCamera(5.0f);
    painter->targetTexture = mask;
    painter->clearFlags = engine::CameraClearFlags::Nothing;
    // The painter sees only layer 1 and the screen camera only layer 0, so the slab that shows the
    // mask is never drawn into the mask itself.
    painter->cullingMask = 1 << 1;
    painter->enabled = false;
    Shape("Box", {-3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::white), 1);
    Shape("Box", {3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::green), 1);
    auto half = std::make_shared<engine::Material>(engine::Shader::Find("Unlit"));
    half->blend = engine::BlendMode::Alpha;
    // Alpha 0.5 over an empty target gives a red of 0.5 * 1 + 0.5 * 0, which is 128 of 255.
    half->SetColor("_Color", Color(1.0f, 1.0f, 1.0f, 0.5f));
    Shape("Box", {0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, half, 1);
    painter->Render();
    auto at = [&](float x) { return 16 + static_cast<int>(x / 5.0f * 16.0f); };
    const engine::Image kept = mask->ReadPixels();
    ASSERT_EQ(kept.Width(), 32);
    // The format stores red only; the channels it lacks read back as 0 for green and blue and 255
    // for alpha.
    EXPECT_EQ(kept.GetPixel(at(-3.0f), 16), (engine::Image::Rgba{255, 0, 0, 255})) << "white keeps its red";
    EXPECT_EQ(kept.GetPixel(at(3.0f), 16).r, 0) << "green has no red";
    EXPECT_NEAR(kept.GetPixel(16, 16).r, 128, 2) << "half white over black blends to half";

    engine::Camera* screen = TopDownCamera(5.0f);
    screen->cullingMask = 1 << 0;
    auto shows = std::make_shared<engine::Material>(engine::Shader::Find("Unlit"));
    shows->SetMainTexture(mask);
    // Ten units square fills the camera's view exactly, so a world x on the slab shows the mask's
    // content painted at the same x.
    Shape("Box", {0.0f, 0.0f, 0.0f}, {10.0f, 0.1f, 10.0f}, shows);
    const engine::Image frame = Frame();
    auto [wx, wy] = PixelOf(*screen, {-3.0f, 0.1f, 0.0f});
    auto [gx, gy] = PixelOf(*screen, {3.0f, 0.1f, 0.0f});
    EXPECT_TRUE(PixelIs(frame, wx, wy, Color::red));
    // The green box left no red in the mask, so its place shows black.
    EXPECT_TRUE(PixelIs(frame, gx, gy, Color::black));
}

TEST_F(RenderTest, AnEnabledCameraWithoutClearingAccumulatesFrames) {
    auto target = std::make_shared<engine::RenderTexture>(32, 32);
    engine::Camera* cam = TopDownCamera(5.0f);
    cam->targetTexture = target;
    // Clears depth but keeps colour. Each stepped frame therefore leaves its white mark on top of
    // the earlier ones.
    cam->clearFlags = engine::CameraClearFlags::Depth;
    auto* box = Shape("Box", {-3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, Solid(Color::white));
    // The marks are one unit wide and three apart, so none can stand in for another.
    for (float x : {-3.0f, 0.0f, 3.0f}) {
        box->transform->SetPosition({x, 0.0f, 0.0f});
        StepFrames(1);
    }
    engine::Image trail = target->ReadPixels();
    for (float x : {-3.0f, 0.0f, 3.0f}) {
        EXPECT_TRUE(PixelIs(trail, 16 + static_cast<int>(x / 5.0f * 16.0f), 16, Color::white)) << x;
    }
}

// A frame drawn straight into the window cannot be read once shown: reading it draws the screen
// again, the same picture as the copied own frame, and leaves render textures as the frame did.
TEST_F(RenderTest, AFrameDrawnIntoTheWindowReadsBackAsTheCopiedFrameWould) {
    if (!render->DrawsToWindow()) {
        GTEST_SKIP() << "this window has no buffers to draw the frame into";
    }
    auto trail = std::make_shared<engine::RenderTexture>(32, 32);
    engine::Camera* painter = TopDownCamera(5.0f);
    painter->targetTexture = trail;
    // Keeps the colour of earlier frames, which makes the texture depend on how often it was
    // drawn: an extra drawing during a read would show in it.
    painter->clearFlags = engine::CameraClearFlags::Depth;
    painter->cullingMask = 1 << 1;
    engine::Camera* screen = TopDownCamera(5.0f);
    // Leaves the right quarter, columns 48 to 63, to no camera, so the read has to give black
    // there as well.
    screen->rect = engine::Rect(0.0f, 0.0f, 0.75f, 1.0f);
    screen->cullingMask = 1 << 0;
    auto* brush = Shape("Box", {-3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, Solid(Color::white), 1);
    Shape("Box", {-2.5f, 0.0f, -2.5f}, {2.0f, 1.0f, 2.0f}, Solid(Color::red));
    auto shows = std::make_shared<engine::Material>(engine::Shader::Find("Unlit"));
    shows->SetMainTexture(trail);
    Shape("Box", {1.5f, 0.0f, 1.5f}, {4.0f, 0.1f, 4.0f}, shows);
    for (float x : {-3.0f, 0.0f, 3.0f}) {
        brush->transform->SetPosition({x, 0.0f, 0.0f});
        StepFrames(1);
    }
    // Taken before the window is read, to compare with the texture after the reads.
    const engine::Image painted = trail->ReadPixels();
    // Moved after the frame: drawing the render texture again would leave a fourth mark.
    brush->transform->SetPosition({-1.5f, 0.0f, 0.0f});
    // Has to redraw the screen's cameras but not the painter, whose brush now stands at -1.5,
    // where no frame has painted.
    const engine::Image direct = render->ReadLastFrame();
    EXPECT_EQ(render->ReadLastFrame().Pixels(), direct.Pixels()) << "read twice, the same";
    EXPECT_EQ(trail->ReadPixels().Pixels(), painted.Pixels());

    auto [rx, ry] = PixelOf(*screen, {-2.5f, 0.5f, -2.5f});
    EXPECT_TRUE(PixelIs(direct, rx, ry, Color::red));
    EXPECT_TRUE(PixelIs(direct, kWidth - 4, kHeight / 2, Color::black)) << "no camera covers it";

    // Back on its last mark, so the frame drawn for the copy paints over white with white and the
    // texture shown stays the same.
    brush->transform->SetPosition({3.0f, 0.0f, 0.0f});
    engine::RenderPath copied = render->path();
    // Draws the next frame into the renderer's own image and copies that to the window, the other
    // way to reach the same picture.
    copied.drawToWindow = false;
    render->SetPath(copied);
    EXPECT_FALSE(render->DrawsToWindow());
    const engine::Image copy = Frame();
    render->SetPath(engine::RenderPath{});
    ASSERT_EQ(copy.Width(), direct.Width());
    ASSERT_EQ(copy.Height(), direct.Height());
    int differing = 0;
    for (int y = 0; y < copy.Height(); ++y) {
        for (int x = 0; x < copy.Width(); ++x) {
            const engine::Image::Rgba a = direct.GetPixel(x, y), b = copy.GetPixel(x, y);
            // Counts a pixel once if any of red, green or blue differs, without tolerance. Alpha
            // is not compared.
            differing += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(RenderTest, KeywordsValuesAndGlobalsReachTheShader) {
    engine::Camera* cam = TopDownCamera(5.0f);
    auto* lit = Shape("Box", {-2.5f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::red));
    // Written before the lookup below, which finds the shader by its file name without the
    // extension. _Level has a default in the code and _SCALEFACTOR has none, so it starts as 0.
    render_testing::WriteText(AssetsDir() / "shaders" / "Probe.glsl", R"(
uniform float _SCALEFACTOR;
uniform float _Level = 0.25;
#ifdef VERTEX
void main() { gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() { o_Color = vec4(_SCALEFACTOR, _Level, 0.0, 1.0); }
#endif
)");
    auto probe = std::make_shared<engine::Material>(engine::Shader::Find("Probe"));
    ASSERT_NE(probe->shader, nullptr);
    auto* probed = Shape("Box", {2.5f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, probe);
    auto [lx, ly] = PixelOf(*cam, {-2.5f, 0.0f, 0.0f});
    auto [px, py] = PixelOf(*cam, {2.5f, 0.0f, 0.0f});

    engine::Image frame = Frame();
    EXPECT_TRUE(PixelIs(frame, lx, ly, Color::red));
    EXPECT_TRUE(PixelIs(frame, px, py, Color(0.0f, 0.25f, 0.0f)));

    // material() gives the renderer its own copy, so the keyword and the values set later stay
    // with this one box.
    lit->material()->EnableKeyword("DESATURATION_ON");
    // A global value reaches materials that set none of their own: the probe's red goes from 0 to
    // 0.5 while _Level keeps its 0.25.
    engine::Shader::SetGlobalFloat("_SCALEFACTOR", 0.5f);
    frame = Frame();
    // Grey by brightness weights: pure red weighs 0.299, and all three channels take that value.
    EXPECT_TRUE(PixelIs(frame, lx, ly, Color(0.299f, 0.299f, 0.299f)));
    EXPECT_TRUE(PixelIs(frame, px, py, Color(0.5f, 0.25f, 0.0f)));

    lit->material()->DisableKeyword("DESATURATION_ON");
    // The material's own value wins over the global 0.5, which is still set.
    probed->material()->SetFloat("_SCALEFACTOR", 1.0f);
    probed->material()->SetFloat("_Level", 0.75f);
    frame = Frame();
    EXPECT_TRUE(PixelIs(frame, lx, ly, Color::red));
    EXPECT_TRUE(PixelIs(frame, px, py, Color(1.0f, 0.75f, 0.0f)));
}

TEST_F(RenderTest, ABrokenShaderDrawsMagentaAndLogsTheFileAndWhy) {
    engine::Camera* cam = TopDownCamera(5.0f);
    render_testing::WriteText(AssetsDir() / "shaders" / "Broken.glsl", R"(
#ifdef VERTEX
void main() { gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() { o_Color = vec4(1.0) + missing_value; }
#endif
)");
    std::vector<std::string> errors;
    // The listener writes into a local vector, so it has to be removed before the test returns. It
    // keeps errors only, as other levels may log freely.
    int listener = engine::Log::AddListener([&](engine::Log::Level level, std::string_view line) {
        if (level == engine::Log::Level::Error) {
            errors.emplace_back(line);
        }
    });
    Shape("Box", Vector3::zero, {2.0f, 1.0f, 2.0f},
          std::make_shared<engine::Material>(engine::Shader::Find("Broken")));
    engine::Image frame = Frame();
    // A second frame with the same broken shader, so a message repeated on every frame would make
    // two errors.
    Frame();
    engine::Log::RemoveListener(listener);
    auto [x, y] = PixelOf(*cam, Vector3::zero);
    // The box is drawn in magenta rather than left out, so the failure can be seen on screen too.
    EXPECT_TRUE(PixelIs(frame, x, y, Color::magenta));
    ASSERT_EQ(errors.size(), 1u) << "logged once, not every frame";
    EXPECT_NE(errors[0].find("shaders/Broken.glsl"), std::string::npos) << errors[0];
    // The compiler's own message names the undeclared identifier, and it has to come through into
    // the log line.
    EXPECT_NE(errors[0].find("missing_value"), std::string::npos) << errors[0];
}

TEST_F(RenderTest, AMeshWhoseIndicesRunPastItsVerticesDrawsNothingAndSaysWhy) {
    engine::Camera* cam = TopDownCamera(5.0f);
    auto* r = Shape("Box", Vector3::zero, {2.0f, 1.0f, 2.0f}, Solid(Color::red));
    // A copy of the built-in box, so that the extra indices do not reach other users of the shared
    // mesh.
    auto broken = std::make_shared<engine::Mesh>(*engine::Mesh::Box());
    broken->name = "Broken";
    // One more triangle, 0, 1, 4000, behind the good ones. Its last index lies far past the box's
    // vertices.
    broken->triangles.push_back(0);
    broken->triangles.push_back(1);
    broken->triangles.push_back(4000);
    r->GetComponent<engine::MeshFilter>()->sharedMesh = broken;
    std::vector<std::string> errors;
    int listener = engine::Log::AddListener([&](engine::Log::Level level, std::string_view line) {
        if (level == engine::Log::Level::Error) {
            errors.emplace_back(line);
        }
    });
    engine::Image frame = Frame();
    engine::Log::RemoveListener(listener);
    auto [x, y] = PixelOf(*cam, Vector3::zero);
    // The valid triangles are not drawn either: one bad index rejects the whole mesh.
    EXPECT_TRUE(PixelIs(frame, x, y, Color::black));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("Broken"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("4000"), std::string::npos) << errors[0];
}

TEST_F(RenderTest, ReadingMaterialGivesThatRendererItsOwnCopy) {
    engine::Camera* cam = TopDownCamera(5.0f);
    auto shared = Solid(Color::red);
    auto* a = Shape("Box", {-2.5f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, shared);
    Shape("Box", {2.5f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, shared);
    auto [ax, ay] = PixelOf(*cam, {-2.5f, 0.0f, 0.0f});
    auto [bx, by] = PixelOf(*cam, {2.5f, 0.0f, 0.0f});

    // The first read makes a copy and puts it in this renderer's place for the shared material;
    // later reads return the same one. Reading a material only to look at it therefore also cuts
    // the tie to the shared one.
    auto own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own) << "one copy, made once";
    EXPECT_EQ(a->sharedMaterial(), own);
    own->SetColor(Color::green);
    engine::Image frame = Frame();
    EXPECT_TRUE(PixelIs(frame, ax, ay, Color::green));
    EXPECT_TRUE(PixelIs(frame, bx, by, Color::red));

    // Reaches only the second box, which still uses the shared material. The first keeps its own
    // green.
    shared->SetColor(Color::blue);
    frame = Frame();
    EXPECT_TRUE(PixelIs(frame, ax, ay, Color::green));
    EXPECT_TRUE(PixelIs(frame, bx, by, Color::blue));
}

TEST_F(RenderTest, TheSunShadesFacesAndCastsSoftShadowsOnTheGround) {
    engine::Camera* cam = TopDownCamera(6.0f);
    Shape("Plane", Vector3::zero, {20.0f, 1.0f, 20.0f}, Solid(Color::white));
    Shape("Box", {0.0f, 2.0f, 0.0f}, {1.0f, 4.0f, 1.0f}, Solid(Color::white));
    auto* sunObject = engine::GameObject::Create("Sun");
    // The light travels towards +x and down at 45 degrees, so the four unit high block throws its
    // shadow four units along +x.
    sunObject->transform->SetRotation(engine::Quaternion::LookRotation(Vector3(1.0f, -1.0f, 0.0f)));
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->color = Color::white;
    sun->ambientColor = Color(0.3f, 0.3f, 0.3f);
    sun->shadowStrength = 1.0f;
    auto brightness = [](const engine::Image& f, std::pair<int, int> p) {
        return f.GetPixel(p.first, p.second).r;
    };
    // At x = 2.5 the ground lies inside the shadow, which ends near 4.5, and beyond the block
    // itself, which covers only -0.5 to 0.5 as seen from above. The other point is on the lit
    // side.
    auto behind = PixelOf(*cam, {2.5f, 0.0f, 0.0f});
    auto open = PixelOf(*cam, {-3.0f, 0.0f, 2.0f});

    engine::Image frame = Frame();
    // The ground gets cos 45 of the sun: 0.3 + 0.707.
    EXPECT_NEAR(brightness(frame, open), 255, 3);
    // Full shadow leaves only the ambient light, 0.3 * 255 = 76.5. The tolerance is wider as the
    // shadow is filtered.
    EXPECT_NEAR(brightness(frame, behind), 0.3 * 255, 6) << "the block's shadow";
    // The roof faces up like the ground; nothing shades it.
    EXPECT_NEAR(brightness(frame, PixelOf(*cam, {0.0f, 4.0f, 0.0f})), 255, 3);

    // Without shadows the same point gets the sun again, so the darkness above came from the
    // shadow and not from the angle of the ground.
    sun->shadows = engine::LightShadows::None;
    frame = Frame();
    EXPECT_NEAR(brightness(frame, behind), 255, 3);
}

// A program is built per distinct code: keywords a shader never names and the shadow sampling of
// a shader that does not light change nothing, so they share the program; a keyword the shader
// tests, and the sampling of one that lights, each build their own.
TEST_F(RenderTest, ProgramsAreBuiltOnlyForVariantsThatChangeTheCode) {
    TopDownCamera(6.0f);
    auto material = [](const char* shader, const char* keyword) {
        auto m = std::make_shared<engine::Material>(engine::Shader::Find(shader));
        if (keyword) {
            m->EnableKeyword(keyword);
        }
        return m;
    };
    // One lit and one unlit box, with the sun's shadows on, get their plain programs built in the
    // first frame, so that later frames add only what a new variant needs.
    Shape("Box", {-2.0f, 0.0f, 0.0f}, Vector3::one, material("Lit", nullptr));
    Shape("Box", {2.0f, 0.0f, 0.0f}, Vector3::one, material("Unlit", nullptr));
    auto* sunObject = engine::GameObject::Create("Sun");
    sunObject->transform->SetRotation(engine::Quaternion::LookRotation(Vector3(1.0f, -1.0f, 0.0f)));
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->shadowStrength = 1.0f;
    Frame();
    // The count only has meaning as a difference: each step below compares it with this one, and
    // the additions pile up.
    const size_t built = render->ProgramsBuilt();

    Shape("Box", {-2.0f, 0.0f, 2.0f}, Vector3::one, material("Lit", "NOT_IN_ANY_SHADER"));
    Shape("Box", {2.0f, 0.0f, 2.0f}, Vector3::one, material("Unlit", "NOT_IN_ANY_SHADER"));
    Frame();
    EXPECT_EQ(render->ProgramsBuilt(), built) << "keywords the shaders never name";

    // Turning shadows off changes the code of the lit shader alone. Its two boxes share the new
    // variant and the unlit ones keep theirs, so one program is added.
    sun->shadows = engine::LightShadows::None;
    Frame();
    EXPECT_EQ(render->ProgramsBuilt(), built + 1) << "only the lit shader samples shadows";

    // The shadows are still off, so the keyword is the only new thing and adds the second program.
    Shape("Box", {0.0f, 0.0f, -2.0f}, Vector3::one, material("Lit", "DESATURATION_ON"));
    Frame();
    EXPECT_EQ(render->ProgramsBuilt(), built + 2) << "a keyword the shader tests";
}

// One filtered lookup on a map of half the texels, as the fast path takes, keeps the soft edge
// that four lookups gave on the finer map: the same shade in all, an edge well wider than one
// lookup on the finer map would give, and no pixel far from the four lookups' picture.
TEST_F(RenderTest, SoftShadowsFromOneLookupOnTheCoarserMapKeepTheirSoftEdge) {
    TopDownCamera(4.0f);
    Shape("Plane", Vector3::zero, {40.0f, 1.0f, 40.0f}, Solid(Color::white));
    Shape("Box", {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 2.0f}, Solid(Color::white));
    auto* sunObject = engine::GameObject::Create("Sun");
    sunObject->transform->SetRotation(engine::Quaternion::LookRotation(Vector3(1.0f, -1.0f, 0.3f)));
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->color = Color::white;
    sun->ambientColor = Color(0.3f, 0.3f, 0.3f);
    sun->shadowStrength = 1.0f;
    struct Shade {
        // How much light the shadow takes, summed over the frame (filtering moves it, keeps it).
        double taken = 0;
        // Pixels between full shadow (0.3 of white) and full light.
        int edge = 0;
    };
    auto measure = [](const engine::Image& f) {
        Shade s;
        for (int y = 0; y < f.Height(); ++y) {
            for (int x = 0; x < f.Width(); ++x) {
                const int r = f.GetPixel(x, y).r;
                // A fully shaded pixel is about 77 and takes about 178; a fully lit one takes
                // nothing.
                s.taken += 255 - r;
                // Counts values from 85 to 246, eight steps clear of full shadow at 76.5 and full
                // light at 255, so small rounding does not pass for an edge.
                s.edge += r >= 0.3 * 255 + 8 && r < 255 - 8 ? 1 : 0;
            }
        }
        return s;
    };
    // Maps coarse enough for their texels to show on the fixture's small frame.
    engine::RenderPath fine;
    fine.shadowMapSize = 128;
    fine.softShadowFourTaps = true;
    render->SetPath(fine);
    const engine::Image four = Frame();
    // Starts from the same settings, so the number of lookups is the only difference at first, and
    // the map's size the only one after that.
    engine::RenderPath once = fine;
    once.softShadowFourTaps = false;
    render->SetPath(once);
    // One lookup on the finer map, the sharpest of the three pictures: the measure for how much
    // softer the coarser map has to be.
    const Shade sharp = measure(Frame());
    // Half of 128 is 64 texels a side, so each texel, and with it the filtered edge, covers twice
    // the width.
    once.shadowMapSize = fine.shadowMapSize / 2;
    render->SetPath(once);
    const engine::Image one = Frame();
    render->SetPath(engine::RenderPath{});

    const Shade a = measure(four), b = measure(one);
    // Worth about 140 fully shaded pixels. Without this and the next check, an empty picture would
    // pass the comparisons that follow.
    ASSERT_GT(a.taken, 100 * 255.0) << "the block casts a shadow";
    ASSERT_GT(a.edge, 50) << "with a soft edge";
    // A blurred edge darkens on one side what it lightens on the other, so the sum should hold
    // within a tenth however wide the edge is.
    EXPECT_NEAR(b.taken, a.taken, a.taken * 0.1);
    EXPECT_GT(b.edge, sharp.edge * 1.5) << "four lookups: " << a.edge;
    EXPECT_GT(b.edge, a.edge / 2);
    int far = 0;
    for (int y = 0; y < one.Height(); ++y) {
        for (int x = 0; x < one.Width(); ++x) {
            // A difference of 60 is about a third of the way from full shadow to full light, 178
            // steps.
            far += std::abs(one.GetPixel(x, y).r - four.GetPixel(x, y).r) > 60 ? 1 : 0;
        }
    }
    // Edges move by less than a coarse texel: only some of their pixels change much.
    EXPECT_LT(far, a.edge / 3) << "pixels that differ by more than 60 of 255";
}

// The depth pre-pass leaves in the depth buffer only what the surface's own pass would: a surface
// that drops its fragments, faces away, blends or writes no depth must not hide what is behind it.
TEST_F(RenderTest, TheDepthPrepassHidesOnlyWhatTheSurfaceItselfWouldHide) {
    // Every fragment is discarded, so the surface shows nothing and must leave no depth behind.
    render_testing::WriteText(AssetsDir() / "shaders" / "Holes.glsl", R"(
#ifdef VERTEX
void main() { gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() {
    discard;
}
#endif
)");
    struct Case {
        const char* what;
        // Changes the plane after it is made, so each case starts from the same solid green shape
        // and alters only what it is about.
        std::function<void(engine::MeshRenderer*)> make;
        Color shows;
    };
    const Case cases[] = {
        {"drops its fragments",
         [](engine::MeshRenderer* r) {
             r->SetSharedMaterial(std::make_shared<engine::Material>(engine::Shader::Find("Holes")));
         },
         Color::red},
        {"faces away",
         [](engine::MeshRenderer* r) {
             // Its back is towards the camera and is not drawn, so a pre-pass that ignored facing
             // would hide the box.
             r->transform->SetEulerAngles({180.0f, 0.0f, 0.0f});
         },
         Color::red},
        {"blends",
         [](engine::MeshRenderer* r) {
             r->material()->blend = engine::BlendMode::Alpha;
             // Half green over the red box gives (0.5, 0.5, 0), so the box has to be drawn under
             // it and not be hidden by the plane's depth.
             r->material()->SetColor(Color(0.0f, 1.0f, 0.0f, 0.5f));
             r->material()->renderQueue = 2400;
         },
         Color(0.5f, 0.5f, 0.0f)},
        // Drawn before the box, which then covers it as nothing stops it.
        {"writes no depth",
         [](engine::MeshRenderer* r) {
             r->material()->zWrite = false;
             r->material()->renderQueue = 1900;
         },
         Color::red},
    };
    engine::Camera* cam = TopDownCamera(5.0f);
    Shape("Box", Vector3::zero, {4.0f, 1.0f, 4.0f}, Solid(Color::red));
    // The camera, the box and the probe stay the same for all cases. The plane lies above the
    // box's top at 0.5, straight over the probed pixel.
    const auto [x, y] = PixelOf(*cam, Vector3::zero);
    for (const Case& c : cases) {
        auto* near = Shape("Plane", {0.0f, 2.0f, 0.0f}, {2.0f, 1.0f, 2.0f}, Solid(Color::green));
        c.make(near);
        engine::RenderPath path;
        // The same scene is drawn with and without the pre-pass, and the colours have to match
        // exactly. Alpha is left out of the comparison.
        path.depthPrepass = true;
        render->SetPath(path);
        const engine::Image::Rgba with = Frame().GetPixel(x, y);
        path.depthPrepass = false;
        render->SetPath(path);
        const engine::Image::Rgba without = Frame().GetPixel(x, y);
        EXPECT_EQ(std::tie(with.r, with.g, with.b), std::tie(without.r, without.g, without.b)) << c.what;
        render->SetPath(engine::RenderPath{});
        // The two pictures could agree and both be wrong, so the default path is checked against
        // the expected colour as well.
        EXPECT_TRUE(PixelIs(Frame(), x, y, c.shows)) << c.what;
        // A plane left behind would cover the box in the next case.
        engine::Object::DestroyImmediate(near->gameObject);
    }
}

// A caster far from anything the camera sees (a pooled car parked far below the city) leaves the
// shadows as they were; fitted to every caster's heights, the map stretched and the edges moved.
TEST_F(RenderTest, ACasterFarBelowTheViewLeavesTheShadowsAsTheyWere) {
    TopDownCamera(6.0f);
    Shape("Plane", Vector3::zero, {20.0f, 1.0f, 20.0f}, Solid(Color::white));
    Shape("Box", {0.0f, 2.0f, 0.0f}, {1.0f, 4.0f, 1.0f}, Solid(Color::white));
    auto* sunObject = engine::GameObject::Create("Sun");
    sunObject->transform->SetRotation(engine::Quaternion::LookRotation(Vector3(1.0f, -1.0f, 0.5f)));
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->color = Color::white;
    sun->ambientColor = Color(0.3f, 0.3f, 0.3f);
    sun->shadowStrength = 1.0f;
    auto differing = [](const engine::Image& a, const engine::Image& b) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                n += a.GetPixel(x, y).r != b.GetPixel(x, y).r ? 1 : 0;
            }
        }
        return n;
    };
    struct Case {
        bool fitsView;
        bool same;
    } cases[] = {{true, true}, {false, false}};
    // The second row is the control: with the fit to the view off, the far caster has to change
    // the picture. If it did not, the first row would prove nothing.
    for (const Case& c : cases) {
        engine::RenderPath path;
        path.shadowsFitView = c.fitsView;
        render->SetPath(path);
        // Drawn before the far box exists, with the same path, so that box is the only difference
        // between the two frames.
        const engine::Image alone = Frame();
        // A thousand units away on every axis, far outside the camera's view, and still a shadow
        // caster.
        auto* parked = Shape("Box", {-1000.0f, -1000.0f, -1000.0f}, Vector3::one, Solid(Color::white));
        const engine::Image withParked = Frame();
        EXPECT_EQ(differing(alone, withParked) == 0, c.same) << "fitted to the view: " << c.fitsView;
        // Removed so that the next case's first frame is again without it.
        engine::Object::DestroyImmediate(parked->gameObject);
    }
}

TEST_F(RenderTest, TimedFramesGiveEachPassItsDeviceTimeOnceTheDeviceIsDone) {
    TopDownCamera(6.0f);
    Shape("Plane", Vector3::zero, {20.0f, 1.0f, 20.0f}, Solid(Color::white));
    Shape("Box", {0.0f, 2.0f, 0.0f}, {1.0f, 4.0f, 1.0f}, Solid(Color::white));
    auto* sunObject = engine::GameObject::Create("Sun");
    sunObject->transform->SetRotation(engine::Quaternion::LookRotation(Vector3(1.0f, -1.0f, 0.0f)));
    sunObject->AddComponent<engine::Light>()->shadowStrength = 1.0f;

    StepFrames(3);
    EXPECT_TRUE(render->TakePassTimes().empty()) << "timing is off until asked for";

    render->TimePasses(true);
    // Results come in once the device is done with a frame, which on a busy machine takes a while.
    std::vector<engine::RenderPassTimes> timed;
    // Stops as soon as three timed frames are in and gives up after 240, so a slow device delays
    // the test but cannot hang it.
    for (int frame = 0; frame < 240 && timed.size() < 3; ++frame) {
        StepFrames(1);
        for (engine::RenderPassTimes& t : render->TakePassTimes()) {
            timed.push_back(t);
        }
    }
    ASSERT_FALSE(timed.empty());
    int64_t last = 0;
    for (const engine::RenderPassTimes& t : timed) {
        // Starting from 0, each number has to be larger than the last, which rules out both a
        // repeated frame and one out of order.
        EXPECT_GT(t.frame, last) << "oldest first, each frame once";
        last = t.frame;
        EXPECT_GT(t[engine::RenderPass::ShadowMap], 0.0);
        EXPECT_GT(t[engine::RenderPass::Scene], 0.0);
        // Nothing of these was drawn.
        EXPECT_EQ(t[engine::RenderPass::Particles], 0.0);
        EXPECT_EQ(t[engine::RenderPass::Interface], 0.0);
    }
    // A result cannot belong to a frame that has not been drawn yet.
    EXPECT_LE(last, render->FramesDrawn());

    // One frame in four: the frames timed lie four apart, and the ones between stay untimed.
    render->TimePasses(true, 4);
    // The number of the last frame drawn under the old setting. Results up to it may be one frame
    // apart and would break the spacing checked below.
    const int64_t switched = render->FramesDrawn();
    // Results come in a few frames late on a busy machine: ten timed frames leave some to check.
    std::vector<engine::RenderPassTimes> sampled;
    // Runs at least 40 frames, in which one in four gives ten timed ones, and goes on up to 400
    // while fewer than three have come in.
    for (int frame = 0; frame < 400 && (frame < 40 || sampled.size() < 3); ++frame) {
        StepFrames(1);
        for (engine::RenderPassTimes& t : render->TakePassTimes()) {
            // Frames timed before the switch may still come in.
            if (t.frame > switched) {
                sampled.push_back(t);
            }
        }
    }
    // Three results give at least two gaps to measure.
    ASSERT_GE(sampled.size(), 3u);
    for (size_t i = 1; i < sampled.size(); ++i) {
        // Exactly four, so a frame timed in between or a result lost on the way would both show.
        EXPECT_EQ(sampled[i].frame - sampled[i - 1].frame, 4);
        EXPECT_GT(sampled[i][engine::RenderPass::Scene], 0.0);
    }

    // Results of frames timed earlier may still arrive after the switch. Three frames let them in
    // and one call takes them away, so whatever came after that would be newly timed.
    render->TimePasses(false);
    StepFrames(3);
    (void)render->TakePassTimes();
    StepFrames(3);
    EXPECT_TRUE(render->TakePassTimes().empty());
}

TEST_F(RenderTest, SpritesDrawTheirRegionTintedByTheirColour) {
    engine::Camera* cam = TopDownCamera(5.0f);
    auto picture = std::make_shared<engine::Texture2D>(2, 1);
    picture->SetPixel(0, 0, Color::red);
    picture->SetPixel(1, 0, Color::blue);
    // Takes the nearest texel. A smoothing filter would mix the red neighbour into the blue
    // region.
    picture->filterMode = engine::FilterMode::Point;
    picture->Apply();
    auto* go = engine::GameObject::Create("Sprite");
    // The sprite stands upright by default; a quarter turn about x lays it flat to face the camera
    // above.
    go->transform->SetEulerAngles({90.0f, 0.0f, 0.0f});
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    // One pixel, four world units across.
    sprite->sprite = engine::Sprite::Create(picture, engine::Rect(1, 0, 1, 1), {0.5f, 0.5f}, 0.25f);
    auto centre = PixelOf(*cam, Vector3::zero);
    // The sprite reaches two units to each side of the centre, as one pixel at 0.25 pixels a unit
    // is four units wide, so 2.5 lies just outside.
    auto outside = PixelOf(*cam, {2.5f, 0.0f, 0.0f});

    engine::Image frame = Frame();
    EXPECT_TRUE(PixelIs(frame, centre.first, centre.second, Color::blue));
    EXPECT_TRUE(PixelIs(frame, outside.first, outside.second, Color::black));

    // Half transparent over the black background, blue comes out at half strength.
    sprite->color = Color(1.0f, 1.0f, 1.0f, 0.5f);
    frame = Frame();
    EXPECT_TRUE(PixelIs(frame, centre.first, centre.second, Color(0.0f, 0.0f, 0.5f)));
}

TEST_F(RenderTest, BlitsCopyATextureThroughAMaterial) {
    auto source = std::make_shared<engine::Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            source->SetPixel(x, y, x < 2 ? Color(0.8f, 0.4f, 0.2f) : Color::white);
        }
    }
    // The source is enlarged to twice its size: columns 0 to 3 of the target come from the left
    // half and 4 to 7 from the right. Nearest sampling keeps the border between them sharp.
    source->filterMode = engine::FilterMode::Point;
    source->Apply();
    auto target = std::make_shared<engine::RenderTexture>(8, 8);
    engine::Graphics::Blit(source.get(), target.get());
    engine::Image copied = target->ReadPixels();
    EXPECT_TRUE(PixelIs(copied, 1, 4, Color(0.8f, 0.4f, 0.2f)));
    EXPECT_TRUE(PixelIs(copied, 6, 4, Color::white));

    // The material's colour multiplies the source, so the white half turns mid grey.
    engine::Material half(engine::Shader::Find("Unlit"));
    half.SetColor(Color(0.5f, 0.5f, 0.5f));
    engine::Graphics::Blit(source.get(), target.get(), &half);
    EXPECT_TRUE(PixelIs(target->ReadPixels(), 6, 4, Color(0.5f, 0.5f, 0.5f)));
}

// Four distinct corners, so a flipped or mirrored upload shows.
engine::Image Corners() {
    engine::Image image(2, 2);
    // Image rows count from the top: red and green are the upper corners, blue and white the lower
    // ones.
    image.SetPixel(0, 0, {255, 0, 0, 255});
    image.SetPixel(1, 0, {0, 255, 0, 255});
    image.SetPixel(0, 1, {0, 0, 255, 255});
    image.SetPixel(1, 1, {255, 255, 255, 255});
    return image;
}

// Draws the texture into a small target and reads that back. Drawing is what brings the pixels to
// the device, so callers also use this to force the upload. Each corner of a two by two picture
// becomes a block of four by four pixels, and nearest sampling keeps the blocks pure.
engine::Image BlitOf(engine::Texture2D& texture) {
    texture.filterMode = engine::FilterMode::Point;
    engine::RenderTexture target(8, 8);
    engine::Graphics::Blit(&texture, &target);
    return target.ReadPixels();
}

// A picture read from a file is held once, by the device, after its upload; whatever asks for its
// pixels later gets the file's again, and an upload after that draws the same. A picture written in
// memory keeps its pixels, a file's picture written to keeps them from then on.
TEST_F(RenderTest, AFilesPictureLeavesItsPixelsToTheDeviceAndReadsThemAgainWhenAsked) {
    const std::filesystem::path file = AssetsDir() / "textures" / "Corners.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(Corners().SavePng(file));
    auto loaded = engine::Texture2D::LoadPng(file);
    ASSERT_TRUE(loaded) << loaded.error();
    engine::Texture2D& fromFile = *loaded.value();
    engine::Texture2D inMemory(Corners());

    // The picture made in memory is the reference: it never went through a file, so a difference
    // below would come from saving or loading.
    const engine::Image expected = BlitOf(inMemory);
    EXPECT_EQ(BlitOf(fromFile).Pixels(), expected.Pixels());
    // After the upload no pixels are held in memory, though the size is still known. The in-memory
    // picture has no file to return to and keeps its own.
    EXPECT_EQ(fromFile.PixelBytes(), 0u);
    EXPECT_EQ(inMemory.PixelBytes(), Corners().Pixels().size());
    EXPECT_EQ(fromFile.width(), 2);
    EXPECT_EQ(fromFile.height(), 2);

    // Asking for the image reads the file again, as the pixels had been given up.
    EXPECT_EQ(fromFile.image().Pixels(), Corners().Pixels());
    // Texture rows count from the bottom, so (0, 1) is the upper left corner, which is (0, 0) in
    // the image.
    EXPECT_EQ(fromFile.GetPixel(0, 1), Color::red);
    // Uploads the pixels read again. The next draw looks the same, and the memory is given up once
    // more.
    fromFile.Apply();
    EXPECT_EQ(BlitOf(fromFile).Pixels(), expected.Pixels());
    EXPECT_EQ(fromFile.PixelBytes(), 0u);

    // The lower right corner changes from white to black. From here the file no longer holds this
    // picture, so giving up the pixels would lose the change.
    fromFile.SetPixel(1, 0, Color::black);
    fromFile.Apply();
    const engine::Image written = BlitOf(fromFile);
    EXPECT_EQ(fromFile.PixelBytes(), Corners().Pixels().size());
    EXPECT_EQ(fromFile.GetPixel(1, 0), Color::black);
    EXPECT_EQ(fromFile.GetPixel(0, 1), Color::red);
    // The lower right block of the target, its rows counted from the top, while (1, 1) lies in the
    // untouched upper left one.
    EXPECT_TRUE(PixelIs(written, 6, 6, Color::black));
    EXPECT_TRUE(PixelIs(written, 1, 1, Color::red));
}

// Its file damaged or resized after the upload, the picture reads as opaque white, the error naming
// the file, and stays so rather than reading the file again.
TEST_F(RenderTest, AFilesPictureWhoseFileNoLongerReadsComesBackWhite) {
    const std::filesystem::path file = AssetsDir() / "textures" / "Corners.png";
    std::filesystem::create_directories(file.parent_path());
    const std::vector<std::function<void()>> damages = {
        [&] { render_testing::WriteText(file, "not a picture"); },
        [&] { ASSERT_TRUE(engine::Image(3, 2).SavePng(file)); },
        [&] { std::filesystem::remove(file); },
    };
    for (size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(i);
        // Each case starts from a good file, as the one before has overwritten or removed it.
        ASSERT_TRUE(Corners().SavePng(file));
        auto loaded = engine::Texture2D::LoadPng(file);
        ASSERT_TRUE(loaded) << loaded.error();
        // Uploads the picture first, so that its pixels are given up and the read below has to go
        // to the file.
        BlitOf(*loaded.value());
        damages[i]();
        std::vector<std::string> errors;
        // Listens only after the damage is done, so the errors counted are those of reading the
        // picture again.
        int listener = engine::Log::AddListener([&](engine::Log::Level level, std::string_view line) {
            if (level == engine::Log::Level::Error) {
                errors.emplace_back(line);
            }
        });
        EXPECT_EQ(loaded.value()->GetPixel(0, 1), Color::white);
        // The file is good again, so if the picture were read anew its upper left corner would be
        // red. White shows that the failure is remembered.
        ASSERT_TRUE(Corners().SavePng(file));
        loaded.value()->Apply();
        const engine::Image frame = BlitOf(*loaded.value());
        engine::Log::RemoveListener(listener);
        EXPECT_TRUE(PixelIs(frame, 1, 1, Color::white));
        // One error for the failed read; neither Apply nor the draw after it tries again.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Corners.png"), std::string::npos) << errors[0];
    }
}

TEST_F(RenderTest, ParticlesDrawAsDotsFacingTheCamera) {
    engine::Camera* cam = TopDownCamera(5.0f);
    auto* go = engine::GameObject::Create("Sparks");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    go->AddComponent<engine::ParticleSystemRenderer>();
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = 3.0f;
    ps->main.startColor = Color::yellow;
    // Without a shape the particle starts at the emitter, here the origin, and with no speed it
    // stays there.
    ps->shape.enabled = false;
    // No particles come by themselves, so the one emitted by hand is the only thing in the
    // picture.
    ps->emission.rateOverTime = 0.0f;
    ps->Emit(1);
    engine::Image frame = Frame();
    auto [x, y] = PixelOf(*cam, Vector3::zero);
    EXPECT_TRUE(PixelIs(frame, x, y, Color::yellow, 6));
    // The dot is three units across and ends at 1.5, so 2.5 is outside it.
    auto [ox, oy] = PixelOf(*cam, {2.5f, 0.0f, 0.0f});
    EXPECT_TRUE(PixelIs(frame, ox, oy, Color::black));
}

TEST_F(RenderTest, CamerasFollowTheWindowSize) {
    engine::Camera* cam = TopDownCamera(5.0f);
    // Resizes the window behind the renderer's back; the next frame has to notice, and the
    // camera's size and its aspect of 96 / 48 = 2 follow.
    SDL_SetWindowSize(engine::SdlPlatform::WindowOf(Engine()), 96, 48);
    engine::Image frame = Frame();
    EXPECT_EQ(frame.Width(), 96);
    EXPECT_EQ(frame.Height(), 48);
    EXPECT_EQ(cam->pixelWidth(), 96);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
}

TEST_F(RenderTest, F11AndAltEnterSwitchTheFullScreen) {
    SDL_Window* window = engine::SdlPlatform::WindowOf(Engine());
    // Puts a key event into SDL's queue, as a real key would. Nothing happens until the next
    // stepped frame takes it out.
    auto press = [](SDL_Keycode key, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    auto full = [&] {
        // This flag is made of more than one bit and shares one with plain full screen, so the
        // whole mask is compared rather than tested for being non-zero.
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    ASSERT_FALSE(full());
    press(SDLK_F11, KMOD_NONE);
    StepFrames(1);
    EXPECT_TRUE(full());
    // The other shortcut turns off what F11 turned on, so both switch the same state.
    press(SDLK_RETURN, KMOD_LALT);
    StepFrames(1);
    EXPECT_FALSE(full());
    press(SDLK_RETURN, KMOD_NONE);
    StepFrames(1);
    EXPECT_FALSE(full()) << "Enter alone is not the shortcut";
}

TEST(RenderSystem, AWindowNotMadeForOpenGlIsAClearError) {
    // A plain window: the dummy driver makes one without loading any GL library.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::EngineOptions options;
    options.mode = engine::EngineMode::Windowed;
    options.windowWidth = 32;
    options.windowHeight = 32;
    engine::Engine eng(options);
    if (!eng.platform()) {
        GTEST_SKIP() << "no window on this machine";
    }
    // Declared after the engine and so destroyed before it, as it is built on that engine.
    engine::RenderSystem render(eng);
    EXPECT_FALSE(render.ok());
    EXPECT_FALSE(render.HasDevice());
    EXPECT_NE(render.error().find("OpenGL"), std::string::npos) << render.error();
    // Stepping still works with a render system that failed to start, and the last frame is simply
    // empty.
    eng.Step();
    EXPECT_TRUE(render.ReadLastFrame().Empty());
}

TEST(RenderSystem, AVideoDriverWithoutOpenGlIsAClearError) {
    // The dummy driver has no OpenGL at all, as a machine without a GL driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::EngineOptions options;
    options.mode = engine::EngineMode::Windowed;
    // Asks for a window made for OpenGL, which this driver cannot give, so the render system has
    // to report an error even if the engine has no window at all.
    options.windowFlags = engine::RenderSystem::WindowFlags();
    engine::Engine eng(options);
    engine::RenderSystem render(eng);
    EXPECT_FALSE(render.ok());
    EXPECT_NE(render.error().find("OpenGL"), std::string::npos) << render.error();
}

TEST(RenderSystem, AHeadlessEngineDrawsNothingAndNeedsNoDevice) {
    // The default options make an engine without a window. Having no device is then not a failure:
    // the system reports ok, draws no frames and returns an empty image.
    engine::Engine eng;
    engine::RenderSystem render(eng);
    EXPECT_TRUE(render.ok());
    EXPECT_FALSE(render.HasDevice());
    eng.Step();
    EXPECT_EQ(render.FramesDrawn(), 0);
    EXPECT_TRUE(render.ReadLastFrame().Empty());
}

} // namespace
