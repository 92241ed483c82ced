// quillory_cargen SOURCE ASSETS_DIR: writes the player car templates, their materials and meshes that
// SOURCE (cars.json) describes into ASSETS_DIR/templates, /materials and /meshes. Each car gets its
// colliders, its normal body with wheels and pivots, the police body and its SuperSwitch bodies
// (copies of other cars' bodies with their children hidden), its brush, smoke and fire particles and
// the power-ups' effects, and the meshes those effects draw. With --check it writes nothing and fails
// when a file differs from what it would write.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// Turns one parsed JSON document into a set of JSON files and either writes them or compares them
// with what is on disk. main parses the source, indexes the cars by name and hands each output to
// Emit, which serialises it through Write. Template builds a car from Body, Box and Particles, and
// Particles calls Effects, which writes links back into the Car component it was passed. These
// links are path strings, so they must agree with the object names built here. Ordered JSON and
// rounding through R keep the text repeatable, which the byte comparison depends on. Missing keys
// surface as Failure, caught in main.
struct Failure {
    // Starts with the place in the source, such as "cars/" plus the car's name; main puts the
    // source path in front when it prints it.
    std::string message;
};

// Returns a reference into object, so object must outlive the result; the callers pass parts of
// the loaded document, not temporaries. A key that is present with a null or wrongly typed value
// passes here and fails later, when get or at throws a json exception.
const json& Need(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        throw Failure{where + ": missing \"" + key + "\""};
    }
    return object.at(key);
}

// Derived sizes to the millimetre, so the files read as authored numbers.
double R(double v) {
    // Halves round away from zero, so 0.0125 gives 0.013. A tiny negative value becomes -0.0,
    // which Dome clears for its positions by adding 0.0.
    return std::round(v * 1000) / 1000;
}

// Vectors computed in this program go through here to be rounded, while vectors taken straight
// from the source are copied untouched.
json Vec(double x, double y, double z) {
    return json::array({R(x), R(y), R(z)});
}

// Renames the short source keys to the names used in the output and leaves out what the part
// doesn't give, so a part with none of the three gets an empty transform object.
json Transform(const json& part) {
    json t = json::object();
    if (part.contains("pos")) {
        t["position"] = part["pos"];
    }
    if (part.contains("rot")) {
        t["rotation"] = part["rot"];
    }
    if (part.contains("scale")) {
        t["scale"] = part["scale"];
    }
    return t;
}

// One mesh part of a body; "$body" names the car's own body material.
json Part(const json& part, const std::string& bodyMaterial, const std::string& where) {
    std::string material = Need(part, "mat", where).get<std::string>();
    if (material == "$body") {
        material = bodyMaterial;
    }
    json o = {{"name", Need(part, "name", where)}, {"transform", Transform(part)}};
    // A part that names no mesh is a Box; Body relies on this for the tracks, which it describes
    // without a mesh.
    o["components"] = json::array({{{"type", "MeshFilter"}, {"mesh", part.value("mesh", "Box")}},
                                   {{"type", "MeshRenderer"}, {"materials", json::array({material})}}});
    return o;
}

// The cylinders are scaled along their own y axis by the width, then turned 90 degrees about z so
// that this axis lies across the car. A radius of 0.35 gives a tyre 0.7 across.
json Wheel(const std::string& name, double radius, double width, const json& at) {
    const double d = radius * 2;
    json tyre = {{"name", "Tyre"},
                 {"transform", {{"rotation", Vec(0, 0, 90)}, {"scale", Vec(d, width, d)}}},
                 {"components", json::array({{{"type", "MeshFilter"}, {"mesh", "Cylinder"}},
                                             {{"type", "MeshRenderer"}, {"materials", {"CarTyre"}}}})}};
    // Shares the tyre's centre but is 0.04 longer in scale, so its ends stand proud of the tyre
    // instead of being buried in it. At 0.52 of the diameter, a 0.7 tyre gets a 0.364 hubcap.
    json hub = {
        {"name", "Hubcap"},
        {"transform", {{"rotation", Vec(0, 0, 90)}, {"scale", Vec(d * 0.52, width + 0.04, d * 0.52)}}},
        {"components", json::array({{{"type", "MeshFilter"}, {"mesh", "Cylinder"}},
                                    {{"type", "MeshRenderer"}, {"materials", {"CarHubcap"}}}})}};
    json wheel = {{"name", name}, {"children", json::array({tyre, hub})}};
    // A front wheel passes null because its pivot already holds the position; a rear wheel passes
    // its sideways offset from the axle.
    if (!at.is_null()) {
        wheel["transform"] = {{"position", at}};
    }
    return wheel;
}

// The body: "Pivot" (leans) with the parts and a turret, the steering front wheels and the rear
// wheels (or the tracks of a tank).
json Body(const std::string& name, const json& car, const std::string& where) {
    // Taken from the car being built, so when Template copies another car's body, "$body" becomes
    // that other car's material.
    const std::string material = Need(car, "material", where).get<std::string>();
    json pivot = {{"name", "Pivot"}, {"children", json::array()}};
    for (const json& part : Need(car, "parts", where)) {
        pivot["children"].push_back(Part(part, material, where));
    }
    // The turret hangs under Pivot, so it leans with the body. Its parts and its fire point are
    // placed relative to TurretParent, not to the car.
    if (car.contains("turret")) {
        const json& turret = car["turret"];
        json parent = {{"name", "TurretParent"},
                       {"transform", {{"position", Need(turret, "pos", where)}}},
                       {"children", json::array()}};
        for (const json& part : Need(turret, "parts", where)) {
            parent["children"].push_back(Part(part, material, where));
        }
        parent["children"].push_back(
            {{"name", "TurretFirePivot"}, {"transform", {{"position", Need(turret, "fire", where)}}}});
        // push_back stores a copy, so the turret must be complete by now, just as pivot must be
        // complete before it goes into body below.
        pivot["children"].push_back(parent);
    }
    json body = {{"name", name}, {"children", json::array({pivot})}};
    // x is half the distance between left and right wheels; front and rear are the z positions of
    // the axles, with front the larger. The radius doubles as the axle height, which puts the
    // wheels' lowest point at y = 0.
    const json& w = Need(car, "wheels", where);
    const double x = Need(w, "x", where).get<double>();
    const double r = Need(w, "radius", where).get<double>();
    const double width = Need(w, "width", where).get<double>();
    const double front = Need(w, "front", where).get<double>();
    const double rear = Need(w, "rear", where).get<double>();
    if (w.value("tracks", false)) {
        // Tracks roll as one with the rear axle; nothing steers.
        json tracks = {{"name", "WheelsRear"}, {"transform", {{"position", Vec(0, r, (front + rear) / 2)}}}};
        // The track length reaches from the front edge of the front wheel to the back edge of the
        // rear one. With front 1.2, rear -1.0 and radius 0.3 the centre is at z 0.1 and the length
        // is 2.8, so it spans -1.3 to 1.5.
        tracks["children"] = json::array();
        for (double side : {-1.0, 1.0}) {
            tracks["children"].push_back(Part({{"name", side < 0 ? "TrackL" : "TrackR"},
                                               {"pos", Vec(side * x, 0, 0)},
                                               {"scale", Vec(width, r * 2, front - rear + r * 2)},
                                               {"mat", "CarTyre"}},
                                              material, where));
        }
        body["children"].push_back(tracks);
        return body;
    }
    for (double side : {-1.0, 1.0}) {
        const std::string tag = side < 0 ? "FL" : "FR";
        // Pivot and wheel are separate objects at the same point, so the pivot can steer while the
        // wheel inside it turns on its own axis.
        json pivotWheel = {{"name", "Wheel" + tag + "Pivot"},
                           {"transform", {{"position", Vec(side * x, r, front)}}}};
        pivotWheel["children"] = json::array({Wheel("Wheel" + tag, r, width, nullptr)});
        body["children"].push_back(pivotWheel);
    }
    // Both rear wheels sit under one object placed on the axle line, so turning that object rolls
    // them together. The tracks use the same name, so a lookup of WheelsRear works for either kind
    // of car.
    json rearAxle = {{"name", "WheelsRear"}, {"transform", {{"position", Vec(0, r, rear)}}}};
    rearAxle["children"] =
        json::array({Wheel("WheelRL", r, width, Vec(-x, 0, 0)), Wheel("WheelRR", r, width, Vec(x, 0, 0))});
    body["children"].push_back(rearAxle);
    return body;
}

// A body that waits hidden until a power-up shows it.
json Hidden(json body) {
    // body is a copy, so the caller's value stays as it was. The flag goes on the direct children
    // and not on the body object, which stays active along with the scaler component Template adds
    // to it.
    for (json& child : body["children"]) {
        child["active"] = false;
    }
    return body;
}

// Multiplies axis by axis and rounds through Vec; a v with fewer than three entries throws from
// at.
json Scaled(const json& v, double x, double y, double z) {
    return Vec(v.at(0).get<double>() * x, v.at(1).get<double>() * y, v.at(2).get<double>() * z);
}

// Authored notes ("//") stay in cars.json.
json Strip(json value) {
    // Works on its own copy and recurses through objects and lists, so notes vanish at any depth
    // and the loaded document keeps them. Erasing a key that isn't there does nothing.
    if (value.is_object()) {
        value.erase("//");
        for (auto& [key, item] : value.items()) {
            item = Strip(item);
        }
    } else if (value.is_array()) {
        for (json& item : value) {
            item = Strip(item);
        }
    }
    return value;
}

// The power-ups' effects of one car, under its particles, each placed by "at": fractions of the
// collider's half size from its centre (so [0, -1, -1] is the middle of the tail at the ground). Each
// is linked to the Car field its "ref" names; turboParticles collects a list.
json Effects(const json& doc, const json& center, const json& size, const std::string& parent,
             json& component) {
    json made = json::array();
    // Holds pointers into doc, which is const here, so they stay valid for the whole loop. It
    // fills as the loop runs, which is why an effect has to come after the one it is "like".
    std::map<std::string, const json*> byName;
    for (const json& effect : Need(doc, "effects", "cars.json")) {
        const std::string name = Need(effect, "name", "cars.json effects").get<std::string>();
        const std::string where = "cars.json effects/" + name;
        const std::string ref = Need(effect, "ref", where).get<std::string>();
        byName[name] = &effect;
        const json* look = &effect;
        if (effect.contains("like")) {
            const std::string like = effect["like"].get<std::string>();
            if (!byName.count(like)) {
                throw Failure{where + ": \"like\" names no earlier effect \"" + like + "\""};
            }
            // Borrows components and, when the effect has no "size", the scale; name, ref, at,
            // rotation, size and active still come from the effect itself. The borrowing goes one
            // step: the effect named must hold its own "components", or the Need below throws.
            look = byName.at(like);
        }
        // Reads from the effect itself and not from look, and checks the whole vector on each
        // call, so a malformed "at" or "size" fails with the effect's name in the message.
        const auto axis = [&](const char* key, size_t i) {
            const json& v = Need(effect, key, where);
            if (!v.is_array() || v.size() != 3 || !v[i].is_number()) {
                throw Failure{where + ": \"" + key + "\" must be three numbers"};
            }
            return v[i].get<double>();
        };
        // "at" is divided by two because it counts half sizes. With a centre y of 0.6 and a height
        // of 1.2, an "at" y of -1 gives 0.6 - 0.6 = 0, the ground; with centre z 0.1 and length 4,
        // -1 gives -1.9.
        json transform = {
            {"position", Vec(center.at(0).get<double>() + axis("at", 0) * size.at(0).get<double>() / 2,
                             center.at(1).get<double>() + axis("at", 1) * size.at(1).get<double>() / 2,
                             center.at(2).get<double>() + axis("at", 2) * size.at(2).get<double>() / 2)}};
        if (effect.contains("rotation")) {
            transform["rotation"] = effect["rotation"];
        }
        // Unlike "at", "size" is a fraction of the full collider, so 1 matches its whole extent on
        // that axis. It wins over an authored scale; with neither, no scale is written.
        if (effect.contains("size")) {
            transform["scale"] = Scaled(size, axis("size", 0), axis("size", 1), axis("size", 2));
        } else if (look->contains("scale")) {
            transform["scale"] = (*look)["scale"];
        }
        json o = {{"name", name}};
        if (!effect.value("active", true)) {
            o["active"] = false;
        }
        o["transform"] = transform;
        o["components"] = Strip(Need(*look, "components", where));
        made.push_back(o);
        const std::string path = parent + "/" + name;
        // Any other ref holds a single path, so a second effect with the same ref replaces the
        // first one's link, though both objects are still made.
        if (ref == "turboParticles") {
            if (!component.contains(ref)) {
                component[ref] = json::array();
            }
            component[ref].push_back(path);
        } else {
            component[ref] = path;
        }
    }
    return made;
}

// A dome of radius 0.5 and height 1 standing on y = 0, in rings from the rim to the top; its vertex
// alpha fades from a bright rim to a faint top, so a see-through glow reads as a bubble from above.
json Dome(const json& spec, const std::string& where) {
    const int segments = Need(spec, "segments", where).get<int>();
    const int rings = Need(spec, "rings", where).get<int>();
    const double rim = Need(spec, "rimAlpha", where).get<double>();
    const double top = Need(spec, "topAlpha", where).get<double>();
    // Fewer than three segments enclose no area, and with no ring there would be no rim for the
    // apex to join.
    if (segments < 3 || rings < 1) {
        throw Failure{where + ": a dome needs 3 segments and 1 ring at least"};
    }
    json positions = json::array(), colors = json::array(), indices = json::array();
    const double pi = std::acos(-1.0);
    const auto vertex = [&](double x, double y, double z, double alpha) {
        for (double v : {x, y, z}) {
            // No "-0.0" in the file.
            positions.push_back(R(v) + 0.0);
        }
        for (double v : {1.0, 1.0, 1.0, alpha}) {
            colors.push_back(R(v));
        }
    };
    // The rings stop short of the top, which is a single vertex added afterwards. With 2 rings,
    // the second has up 0.5, radius 0.354 and height 0.707; a rim alpha of 0.6 and top alpha of
    // 0.1 give it 0.1 + 0.5 * 0.354 = 0.277.
    for (int r = 0; r < rings; ++r) {
        const double up = static_cast<double>(r) / rings;
        const double radius = 0.5 * std::cos(up * pi / 2);
        for (int i = 0; i < segments; ++i) {
            const double a = 2 * pi * i / segments;
            vertex(radius * std::cos(a), std::sin(up * pi / 2), radius * std::sin(a),
                   top + (rim - top) * std::pow(1 - up, 1.5));
        }
    }
    vertex(0, 1, 0, top);
    // The apex follows all ring vertices, so this index holds only while it is pushed last. Two
    // rings of 8 segments fill 0 to 15 and the apex is 16.
    const int apex = rings * segments;
    for (int r = 0; r < rings; ++r) {
        for (int i = 0; i < segments; ++i) {
            const int a = r * segments + i;
            // The modulo closes the seam: with 8 segments, the last one of the first ring has a =
            // 7 and b = 0, not 8, which belongs to the next ring.
            const int b = r * segments + (i + 1) % segments;
            if (r + 1 < rings) {
                const int c = a + segments, d = b + segments;
                // Two triangles per quad, wound the same way as the fan below, where the apex
                // takes the place of c. Changing the order in one branch alone would turn those
                // faces inside out. Two rings of 8 segments make 16 + 8 = 24 triangles.
                indices.insert(indices.end(), {a, c, b, b, c, d});
            } else {
                indices.insert(indices.end(), {a, apex, b});
            }
        }
    }
    return {{"positions", positions}, {"colors", colors}, {"indices", indices}};
}

json Particles(const json& car, const json& doc, json& component, const std::string& where) {
    const json& brush = Need(car, "brushSize", where);
    // Just the first number of brushSize sets the dot size, shrunk to 95 percent: 1.6 gives dots
    // of 1.52. Emission and playOnAwake both start off, so no paint is laid until something
    // switches the brush on.
    const double size = brush[0].get<double>();
    const double length = Need(Need(car, "collider", where), "size", where)[2].get<double>();
    // The brush: soft white dots that only the paint camera (layer 8) sees, left behind in the world.
    json brushPS = {{"name", "Brush"},
                    {"layer", 8},
                    {"transform", {{"position", Vec(0, 0.05, 0)}, {"rotation", Vec(-90, 0, 0)}}},
                    {"components", json::array({{{"type", "ParticleSystem"},
                                                 {"main",
                                                  {{"startLifetime", 0.4},
                                                   {"startSpeed", 0},
                                                   {"startSize", R(size * 0.95)},
                                                   {"startColor", json::array({1, 1, 1, 1})},
                                                   {"simulationSpace", "World"},
                                                   {"maxParticles", 64},
                                                   {"playOnAwake", false}}},
                                                 {"emission", {{"enabled", false}, {"rateOverTime", 80}}},
                                                 {"shape", {{"enabled", false}}}},
                                                {{"type", "ParticleSystemRenderer"}}})}};
    // Shared shape of smoke and fire: a narrow cone tipped upright, particles left behind in world
    // space and faded to zero alpha over their life. Both start switched off, like the brush.
    const auto puff = [&](const char* name, json color, double lifetime, double speed, double rate, double y,
                          double z, const char* material) {
        return json{
            {"name", name},
            {"transform", {{"position", Vec(0, y, z)}, {"rotation", Vec(-90, 0, 0)}}},
            {"components",
             json::array({{{"type", "ParticleSystem"},
                           {"main",
                            {{"startLifetime", lifetime},
                             {"startSpeed", speed},
                             {"startSize", 0.9},
                             {"startColor", color},
                             {"simulationSpace", "World"},
                             {"maxParticles", 60},
                             {"playOnAwake", false}}},
                           {"emission", {{"enabled", false}, {"rateOverTime", rate}}},
                           {"shape", {{"shapeType", "Cone"}, {"angle", 18}, {"radius", 0.25}}},
                           {"colorOverLifetime",
                            {{"enabled", true},
                             {"keys", json::array({{{"time", 0}, {"color", json::array({1, 1, 1, 1})}},
                                                   {{"time", 1}, {"color", json::array({1, 1, 1, 0})}}})}}}},
                          {{"type", "ParticleSystemRenderer"}, {"materials", json::array({material})}}})}};
    };
    // The flames burn on the bonnet, the smoke rises from the middle of the car behind them.
    json smoke = puff("Smoke", json::array({0.2, 0.2, 0.22, 0.3}), 1.4, 1.6, 14, 1.2, 0, "CarSmoke");
    // z is 0.3 of the collider's length ahead of the car's origin, so a car 4 long burns at z 1.2.
    json fire = puff("Fire", json::array({1.0, 0.6, 0.12, 1}), 0.45, 3.0, 30, 1.3, length * 0.3, "CarFire");
    // Overrides the 0.9 that puff gives. This needs the ParticleSystem to stay the first entry of
    // puff's components.
    fire["components"][0]["main"]["startSize"] = 1.1;
    json children = json::array({brushPS, smoke, fire});
    const json& collider = Need(car, "collider", where);
    // The parent path passed here has to match where the effects end up, under the "Particles"
    // object returned below; rename one and the links in component point nowhere.
    for (json& effect : Effects(doc, Need(collider, "center", where), Need(collider, "size", where),
                                Need(car, "name", where).get<std::string>() + "/Particles", component)) {
        children.push_back(effect);
    }
    return {{"name", "Particles"},
            {"components", json::array({Strip(Need(doc, "bodyScaler", "cars.json"))})},
            {"children", children}};
}

// A null tag, a zero layer and a false trigger are left out of the output rather than written as
// defaults.
json Box(const char* name, const json& center, const json& size, bool trigger, const char* tag, int layer) {
    json o = {{"name", name}};
    if (tag) {
        o["tag"] = tag;
    }
    if (layer) {
        o["layer"] = layer;
    }
    json collider = {{"type", "BoxCollider"}};
    if (trigger) {
        collider["isTrigger"] = true;
    }
    collider["center"] = center;
    collider["size"] = size;
    o["components"] = json::array({collider});
    return o;
}

json Template(const json& car, const std::map<std::string, const json*>& cars, const json& doc) {
    const std::string name = Need(car, "name", "cars").get<std::string>();
    const std::string where = "cars/" + name;
    const json& collider = Need(car, "collider", where);
    const json& center = Need(collider, "center", where);
    const json& size = Need(collider, "size", where);
    const double sx = size[0].get<double>(), sy = size[1].get<double>(), sz = size[2].get<double>();
    const double cy = center[1].get<double>(), cz = center[2].get<double>();

    json component = {{"type", "Car"}};
    // Tuning goes in first, so a key set by the lines below, or by an effect's ref, replaces a
    // tuning value of the same name.
    for (const auto& [key, value] : Need(car, "tuning", where).items()) {
        component[key] = value;
    }
    component["brushSize"] = Need(car, "brushSize", where);
    // These paths name objects built further down in this function and in Particles; a renamed
    // child needs its path changed too. myCollider names the root, which carries its own
    // BoxCollider.
    component["myGraphicsParent"] = name + "/Graphics";
    component["particlesParent"] = name + "/Particles";
    component["brushPS"] = name + "/Particles/Brush";
    component["smokeParticles"] = name + "/Particles/Smoke";
    component["fireParticles"] = name + "/Particles/Fire";
    component["myMaterial"] = Need(car, "material", where);
    component["skins"] = Need(car, "skins", where);
    component["myObjectCollider"] = name + "/ObjectCollider";
    component["myFrontCollider"] = name + "/FrontCollider";
    component["myCollider"] = name;
    component["myCollectableCollider"] = name + "/CollectableCollider";
    if (car.contains("turret")) {
        component["isTank"] = true;
    }
    component["projectilePrefab"] = Need(doc, "projectilePrefab", "cars.json");
    component["projectileGrayPrefab"] = Need(doc, "projectileGrayPrefab", "cars.json");

    json children = json::array();
    // Sits inside the nose with its front face flush with the body collider's: 0.3 back from the
    // front and 0.6 deep. For a length of 4 centred on z 0 it covers 1.4 to 2.0.
    children.push_back(Box("FrontCollider", Vec(0, cy - 0.1, cz + sz / 2 - 0.3),
                           Vec(sx - 0.08, sy * 0.9, 0.6), false, nullptr, 0));
    children.push_back(
        Box("ObjectCollider", center, Scaled(size, 1.15, 1.2, 1.1), true, "ObjectCollider", 0));
    // The float 1.3f widens to a double slightly below 1.3. Vec's rounding normally hides this,
    // but a product lying on half a millimetre may round down, so changing the literal can change
    // the files.
    children.push_back(Box("CollectableCollider", center, Scaled(size, 1.3f, 1.4, 1.2), true, "Player", 9));
    const json scaler = Strip(Need(doc, "bodyScaler", "cars.json"));
    const auto scaled = [&](const json& body) {
        // Writes the name and the scaler first, then the body's other keys. A body that had
        // "components" of its own would overwrite the scaler; Body sets none on its outer object.
        json o = {{"name", body["name"]}, {"components", json::array({scaler})}};
        for (const auto& [key, value] : body.items()) {
            if (key != "name") {
                o[key] = value;
            }
        }
        return o;
    };
    children.push_back(scaled(Body("Graphics", car, where)));
    // Cars without "table" get neither the police body nor the SuperSwitch bodies, and need no
    // "superSwitch" key.
    if (car.value("table", false)) {
        const std::string cop = Need(doc, "copBody", "cars.json").get<std::string>();
        children.push_back(scaled(Hidden(Body("CopGraphics", *cars.at(cop), "cars/" + cop))));
        component["copGraphicsParent"] = name + "/CopGraphics";
        // Starts as an empty list, so a car with an empty "superSwitch" still gets the field.
        component["carsGraphicsParent"] = json::array();
        for (const json& other : Need(car, "superSwitch", where)) {
            const std::string resource = other.get<std::string>();
            if (!cars.count(resource)) {
                throw Failure{where + ": superSwitch names no car \"" + resource + "\""};
            }
            const std::string body = "SuperSwitch_" + resource;
            children.push_back(scaled(Hidden(Body(body, *cars.at(resource), "cars/" + resource))));
            component["carsGraphicsParent"].push_back(
                {{"carGraphics", name + "/" + body}, {"carResourceName", resource}});
        }
    }
    // Must come before root is built: it adds the effects' links to component, and root takes a
    // copy of it.
    children.push_back(Particles(car, doc, component, where));

    json root = {{"name", name}, {"tag", "Player"}};
    root["components"] = json::array({component,
                                      {{"type", "Rigidbody"},
                                       {"mass", 1},
                                       {"drag", 0},
                                       {"angularDrag", 0.05},
                                       {"constraints", 84},
                                       {"useGravity", false}},
                                      {{"type", "BoxCollider"}, {"center", center}, {"size", size}}});
    root["children"] = children;
    return {{"objects", json::array({root})}};
}

// Objects one key a line; lists of plain values (vectors, colours, names) on one line.
void Write(const json& value, int indent, std::string& out) {
    const auto plain = [](const json& list) {
        for (const json& item : list) {
            if (item.is_structured()) {
                return false;
            }
        }
        return true;
    };
    // One space per level. Children are padded one level deeper than the closing bracket, and the
    // opening bracket isn't padded because the caller has already written the key or padding
    // before it.
    const std::string pad(static_cast<size_t>(indent + 1), ' ');
    // Empty objects and lists fall through to dump, which prints them as {} and [].
    if (value.is_object() && !value.empty()) {
        out += "{\n";
        size_t i = 0;
        for (const auto& [key, item] : value.items()) {
            out += pad + json(key).dump() + ": ";
            Write(item, indent + 1, out);
            out += ++i < value.size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<size_t>(indent), ' ') + "}";
    } else if (value.is_array() && !value.empty() && !plain(value)) {
        out += "[\n";
        for (size_t i = 0; i < value.size(); ++i) {
            out += pad;
            Write(value[i], indent + 1, out);
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<size_t>(indent), ' ') + "]";
    } else {
        // The false keeps non-ASCII text as UTF-8 instead of escaping it.
        out += value.dump(-1, ' ', false);
        if (value.is_array()) {
            // "[1,2,3]" reads better as "[1, 2, 3]".
            std::string spaced;
            // Tracks whether the loop is inside a quoted string, so that commas in names stay as
            // they are: ["a,b","c"] becomes ["a,b", "c"].
            bool inText = false;
            for (char c : out.substr(out.rfind('['))) {
                spaced += c;
                if (c == '"') {
                    inText = !inText;
                } else if (c == ',' && !inText) {
                    spaced += ' ';
                }
            }
            out.replace(out.rfind('['), std::string::npos, spaced);
        }
    }
}

// Every car's body in rows on a street under the sun, seen like a round sees them: a scene to look at
// the cars side by side (quillory --scene CarTestbed).
json Testbed(const json& doc) {
    json objects = json::array();
    // The pitch aims the camera at the origin: it stands 60 up and about 84.85 away on the ground,
    // and atan(60 / 84.85) is 35.26 degrees. The mask -257 has every bit set but bit 8, the layer
    // of the Brush.
    objects.push_back(json::parse(R"({"name": "Main Camera", "tag": "MainCamera",
        "transform": {"position": [-60, 60, 60], "rotation": [35.26, 135, 0]},
        "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 11, "nearClipPlane": 0.3,
                        "farClipPlane": 400, "clearFlags": "SolidColor", "backgroundColor": "#6f7378",
                        "cullingMask": -257}]})"));
    objects.push_back(json::parse(R"({"name": "Sun", "transform": {"rotation": [55, 160, 0]},
        "components": [{"type": "Light", "color": "#fff2dc", "intensity": 0.6, "shadows": "Soft",
                        "shadowStrength": 0.65, "ambientColor": "#8b8f98"}]})"));
    objects.push_back(
        json::parse(R"({"name": "Street", "transform": {"position": [0, -0.5, 0], "scale": [80, 1, 80]},
        "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["PaintStreet"]}]})"));
    const json& cars = doc["cars"];
    const int perRow = 5;
    for (size_t i = 0; i < cars.size(); ++i) {
        // Columns step along x and z together, across the view, and rows step along the view with
        // row 1 through the middle. Index 7 is row 1, column 2, at the origin; index 0 lands at x
        // -12.6, z -4.2, in the row nearest the camera.
        const int row = static_cast<int>(i) / perRow;
        const int column = static_cast<int>(i) % perRow;
        // Rows run across the view, so no car hides behind another.
        const double x = (column - (perRow - 1) / 2.0) * 4.2 + (row - 1) * 4.2;
        const double z = (column - (perRow - 1) / 2.0) * 4.2 - (row - 1) * 4.2;
        const std::string name = cars[i]["name"].get<std::string>();
        json show = {{"name", name},
                     {"transform", {{"position", Vec(x, 0, z)}, {"rotation", Vec(0, 20, 0)}}}};
        // Uses the bare body, without the scaler, colliders or particles that Template adds.
        show["children"] = json::array({Body("Graphics", cars[i], "cars/" + name)});
        objects.push_back(show);
    }
    return {{"objects", objects}};
}

// Reports a problem and returns false instead of throwing, so main can go on to the remaining
// files.
bool Emit(const std::filesystem::path& file, const json& doc, bool check) {
    std::string text;
    Write(doc, 0, text);
    text += "\n";
    if (check) {
        // Both modes open the file in binary, so line endings aren't translated and the comparison
        // is byte for byte.
        std::ifstream in(file, std::ios::binary);
        std::stringstream old;
        old << in.rdbuf();
        // A file that can't be opened leaves the stream failed and counts as a difference.
        if (!in || old.str() != text) {
            std::fprintf(stderr, "cargen: %s is not what cars.json makes; run quillory_cargen\n",
                         file.c_str());
            return false;
        }
        return true;
    }
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "cargen: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Exit codes are 0 for success, 1 for bad input, a failed write or a differing file, and 2 for
    // wrong usage.
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: quillory_cargen [--check] SOURCE ASSETS_DIR\n");
        return 2;
    }
    const std::filesystem::path source = argv[check ? 2 : 1];
    const std::filesystem::path assets = argv[check ? 3 : 2];
    std::ifstream in(source);
    // With exceptions off, a syntax error yields a discarded value, which the check below reports.
    // The parser rejects real comments, so notes have to be "//" keys.
    json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("cars") || !doc["cars"].is_array()) {
        std::fprintf(stderr, "cargen: %s is not a JSON object with a \"cars\" list\n", source.c_str());
        return 1;
    }
    try {
        // The map points into doc, so doc["cars"] must not change from here on. It is filled
        // before any template is built because a car may borrow the body of one listed later. For
        // a repeated name the last entry wins.
        std::map<std::string, const json*> cars;
        for (const json& car : doc["cars"]) {
            cars[Need(car, "name", "cars").get<std::string>()] = &car;
        }
        bool ok = true;
        for (const auto& [name, material] : Need(doc, "materials", "cars.json").items()) {
            // Emit stands left of && so it runs even after an earlier failure; swapped round,
            // --check would stop at the first differing file.
            ok = Emit(assets / "materials" / (name + ".json"), material, check) && ok;
        }
        if (!check) {
            std::filesystem::create_directories(assets / "meshes");
        }
        for (const auto& [name, spec] : Need(doc, "meshes", "cars.json").items()) {
            ok = Emit(assets / "meshes" / (name + ".json"), Dome(spec, "cars.json meshes/" + name), check) &&
                 ok;
        }
        for (const json& car : doc["cars"]) {
            const std::string name = car["name"].get<std::string>();
            ok = Emit(assets / "templates" / (name + ".json"), Template(car, cars, doc), check) && ok;
        }
        // Goes to ASSETS_DIR/scenes, and --check covers it as well.
        ok = Emit(assets / "scenes" / "CarTestbed.json", Testbed(doc), check) && ok;
        return ok ? 0 : 1;
    } catch (const Failure& failure) {
        // Files written before the throw stay on disk, so a failed run can leave the assets partly
        // updated.
        std::fprintf(stderr, "cargen: %s: %s\n", source.c_str(), failure.message.c_str());
        return 1;
    } catch (const json::exception& e) {
        // Catches values of the wrong type, such as a string where get<double> wants a number; the
        // library's text doesn't name the car.
        std::fprintf(stderr, "cargen: %s: %s\n", source.c_str(), e.what());
        return 1;
    }
}
