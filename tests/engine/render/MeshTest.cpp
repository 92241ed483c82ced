// Meshes built in code and read from the content tools' JSON.
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using engine::Mesh;
using engine::Vector3;

// Checks winding by geometry instead of comparing index lists, so a shape may be rebuilt with
// other vertices as long as its faces still point outwards.
TEST(Mesh, BuiltInShapesFitTheUnitCubeAndFaceOutwards) {
    struct Case {
        const char* name;
        Vector3 size;
        // For a solid, every face turns away from a point inside; a flat shape faces one way.
        bool solid;
        Vector3 facing;
    } cases[] = {{"Box", {1, 1, 1}, true, {}},
                 {"Cylinder", {1, 1, 1}, true, {}},
                 {"Wedge", {1, 1, 1}, true, {}},
                 {"Quad", {1, 1, 0}, false, {0, 0, -1}},
                 {"Plane", {1, 0, 1}, false, {0, 1, 0}}};
    for (const Case& c : cases) {
        auto mesh = Mesh::Builtin(c.name);
        ASSERT_NE(mesh, nullptr) << c.name;
        // A second request must return the same object, so code that changes a built-in mesh
        // changes it for its other users too.
        EXPECT_EQ(Mesh::Builtin(c.name), mesh) << "shared";
        ASSERT_TRUE(mesh->Validate().ok()) << c.name << ": " << mesh->Validate().error();
        EXPECT_EQ(mesh->bounds.size(), c.size) << c.name;
        EXPECT_EQ(mesh->bounds.center, Vector3::zero) << c.name;
        ASSERT_FALSE(mesh->triangles.empty());
        // The average of the vertices lies inside a convex solid, which gives the outward test
        // below a reference point.
        Vector3 inside;
        for (Vector3 v : mesh->vertices) {
            inside += v / static_cast<float>(mesh->vertices.size());
        }
        // Three consecutive indices form one triangle, and dividing by 3 in the messages gives its
        // number.
        for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
            Vector3 a = mesh->vertices[mesh->triangles[t]], b = mesh->vertices[mesh->triangles[t + 1]],
                    d = mesh->vertices[mesh->triangles[t + 2]];
            // The cross product of two edges gives the direction the winding faces. A triangle
            // with no area gives zero and fails the strict comparison below.
            Vector3 n = Vector3::Cross(b - a, d - a);
            // For a solid, outwards is the direction from the inner point to the triangle's
            // centre. A flat shape has no inside, so its stated facing is used.
            Vector3 out = c.solid ? (a + b + d) / 3.0f - inside : c.facing;
            EXPECT_GT(Vector3::Dot(n, out), 0.0f) << c.name << " triangle " << t / 3;
            // Stored normals agree with the winding.
            EXPECT_GT(Vector3::Dot(mesh->normals[mesh->triangles[t]], n), 0.0f)
                << c.name << " triangle " << t / 3;
        }
    }
    // An unknown name gives null and not some default shape.
    EXPECT_EQ(Mesh::Builtin("Sphere"), nullptr);
}

TEST(Mesh, ToolJsonGivesAMeshWithNormalsAndBounds) {
    // No normals are supplied, so they must be computed. Colours come as four numbers per vertex,
    // which makes the second vertex green.
    auto mesh = Mesh::FromJsonText(R"({"positions": [0, 0, 0, 2, 0, 0, 0, 0, 4], "indices": [0, 2, 1],
                                       "colors": [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1]})",
                                   "meshes/Tri.json");
    ASSERT_TRUE(mesh.ok()) << mesh.error();
    const Mesh& m = *mesh.value();
    EXPECT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.bounds.size(), Vector3(2, 0, 4));
    EXPECT_EQ(m.bounds.center, Vector3(1, 0, 2));
    ASSERT_EQ(m.normals.size(), 3u);
    // The order 0, 2, 1 gives edges (0, 0, 4) and (2, 0, 0). Their cross product is (0, 8, 0),
    // which normalises to up. The order 0, 1, 2 would face down.
    EXPECT_EQ(m.normals[0], Vector3::up) << "worked out from the winding";
    EXPECT_EQ(m.colors[1].g, 1.0f);
}

TEST(Mesh, BrokenToolJsonIsAnErrorThatNamesTheFileAndTheKey) {
    // The cases go from text that is not a usable object, through missing or mistyped keys, to
    // lists whose counts or indices do not fit together. With three vertices, for example, the
    // highest valid index is 2, so 3 is rejected.
    struct Case {
        const char* json;
        const char* mentions;
    } cases[] = {
        {"[1, 2]", "expected an object"},
        {"{\"positions\": [0, 0, 0]", "malformed JSON"},
        {R"({"indices": [0, 1, 2]})", "positions: missing"},
        {R"({"positions": [0, 0, 0, 1, 0], "indices": []})", "positions: 5 numbers"},
        {R"({"positions": [0, 0, "x"], "indices": []})", "positions[2]"},
        {R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1]})", "indices"},
        {R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "indices": [0, 1, 3]})", "past the 3 vertices"},
        {R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "indices": [0, -1, 2]})", "indices[1]"},
        {R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "indices": [0, 1]})", "whole number of triangles"},
        {R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "uvs": [0, 0], "indices": [0, 1, 2]})",
         "1 uvs for 3 vertices"},
    };
    for (const Case& c : cases) {
        // The name passed in serves to label errors, and no such file has to exist.
        auto mesh = Mesh::FromJsonText(c.json, "meshes/Bad.json");
        ASSERT_FALSE(mesh.ok()) << c.json;
        EXPECT_NE(mesh.error().find("meshes/Bad.json"), std::string::npos) << mesh.error();
        // Only a fragment is compared, so the rest of the message can be reworded without touching
        // this table.
        EXPECT_NE(mesh.error().find(c.mentions), std::string::npos) << mesh.error();
    }
}

} // namespace
