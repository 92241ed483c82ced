#include "City.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace mapgen {

namespace {

// ---- Scene writing ----

// Layers as assets/config/physics.json names them: the paint brush's and the team match's name tags.
constexpr int kBrushLayer = 8;
constexpr int kNicknamesLayer = 11;

json Vec(double x, double y, double z) {
    return json::array({Round3(x), Round3(y), Round3(z)});
}

json Transform(json position, json rotation = nullptr, json scale = nullptr) {
    json t = json::object();
    t["position"] = std::move(position);
    if (!rotation.is_null()) {
        t["rotation"] = std::move(rotation);
    }
    if (!scale.is_null()) {
        t["scale"] = std::move(scale);
    }
    return t;
}

json MeshBox(const std::string& name, json transform, const std::string& material) {
    json o;
    o["name"] = name;
    o["transform"] = std::move(transform);
    o["components"] = json::array({{{"type", "MeshFilter"}, {"mesh", "Box"}},
                                   {{"type", "MeshRenderer"}, {"materials", json::array({material})}}});
    return o;
}

// Ground and what lies flat on it casts no shadow: nothing stands under it, and its own shadow
// would be a sliver thinner than a pixel, while drawing it into the shadow map covers the whole map.
json FlatOnGround(json o) {
    o["components"][1]["castShadows"] = false;
    return o;
}

// A flat piece of ground (pavement, park, plaza) lying on the street, drawn only.
json Flat(const std::string& name, const Rect& r, double height, const std::string& material) {
    return FlatOnGround(MeshBox(
        name, Transform(Vec(r.Cx(), height * 0.5, r.Cz()), nullptr, Vec(r.W(), height, r.D())), material));
}

// A colourable prop: the look on "Graphics", a solid box the car cannot pass, a larger trigger the
// car's paint collider meets, a stamp sprite that covers the prop and its margin, and a carve in
// the navigation mesh.
json PropObject(const std::string& root, const std::string& name, const Prop& p) {
    const Rect& r = p.solid;
    const double h = p.height;
    const bool house = p.kind == PropKind::Building || p.kind == PropKind::Monument;
    // The solid part reaches above the car even where the look is flat (water).
    const double solidHeight = std::max(h, 2.0);
    json o;
    o["name"] = name;
    o["transform"] = Transform(Vec(r.Cx(), 0, r.Cz()));
    json components = json::array();
    components.push_back({{"type", "ColorizeObject"},
                          {"objectType", house ? "House" : "None"},
                          {"colorizeDuration", 0.5},
                          {"spriteTransform", root + "/" + name + "/Stamp"}});
    components.push_back(
        {{"type", "BoxCollider"},
         {"isTrigger", true},
         {"center", Vec(0, solidHeight * 0.5, 0)},
         {"size", Vec(r.W() + 2 * kTriggerMargin, solidHeight, r.D() + 2 * kTriggerMargin)}});
    components.push_back({{"type", "BoxCollider"},
                          {"center", Vec(0, solidHeight * 0.5, 0)},
                          {"size", Vec(r.W(), solidHeight, r.D())}});
    components.push_back({{"type", "NavMeshObstacle"},
                          {"center", Vec(0, solidHeight * 0.5, 0)},
                          {"size", Vec(r.W(), solidHeight, r.D())}});
    o["components"] = std::move(components);

    json children = json::array();
    if (p.kind == PropKind::Water) {
        // The water shows its stamp's paint itself, so it keeps a water colour rather than a
        // building's; its colourable part has no look of its own to fade.
        json graphics;
        graphics["name"] = "Graphics";
        children.push_back(std::move(graphics));
        children.push_back(
            MeshBox("Surface", Transform(Vec(0, h * 0.5, 0), nullptr, Vec(r.W(), h, r.D())), "PaintWater"));
    } else if (p.kind == PropKind::Tree) {
        // The crown colours; the trunk beside it stays bark-brown.
        json crown = MeshBox("Graphics", Transform(Vec(0, 2.1, 0), nullptr, Vec(2.8, 1.8, 2.8)), "Building");
        crown["components"][0]["mesh"] = "Cylinder";
        children.push_back(std::move(crown));
        children.push_back(
            MeshBox("Trunk", Transform(Vec(0, 0.6, 0), nullptr, Vec(0.35, 1.2, 0.35)), "CityTrunk"));
    } else {
        // A seam between neighbours, so each building of a block reads on its own.
        children.push_back(MeshBox("Graphics",
                                   Transform(Vec(0, h * 0.5, 0), nullptr, Vec(r.W() - 0.3, h, r.D() - 0.3)),
                                   "Building"));
    }
    json stamp;
    stamp["name"] = "Stamp";
    stamp["layer"] = 8;
    const double sx = (r.W() + 2 * kStampMargin) / 0.64;
    const double sz = (r.D() + 2 * kStampMargin) / 0.64;
    stamp["transform"] = Transform(Vec(0, 0.12, 0), Vec(90, 0, 0), Vec(sx, sz, 1));
    stamp["components"] = json::array({{{"type", "SpriteRenderer"},
                                        {"sprite", "StampSquare"},
                                        {"pixelsPerUnit", 50},
                                        {"materials", json::array({"PaintStamp"})}}});
    children.push_back(std::move(stamp));
    o["children"] = std::move(children);
    return o;
}

// The prop templates the maps place, read once from the game's templates (a scene cannot name a
// template, so each prop is written out in full).
std::map<std::string, json>& ObstacleTemplates() {
    static std::map<std::string, json> templates;
    return templates;
}
} // namespace

bool LoadObstacleTemplates(const std::filesystem::path& dir, std::string& error) {
    for (const char* name : {"Obstacle_Cone", "Obstacle_Barrier", "Obstacle_Bin", "Obstacle_Bench"}) {
        const std::filesystem::path file = dir / (std::string(name) + ".json");
        std::ifstream in(file);
        const json doc = json::parse(in, nullptr, false);
        if (!in || doc.is_discarded() || !doc.contains("objects") || !doc["objects"].is_array() ||
            doc["objects"].size() != 1 || !doc["objects"][0].is_object()) {
            error = file.string() + " is not a template with one object";
            return false;
        }
        ObstacleTemplates()[name] = doc["objects"][0];
    }
    return true;
}
namespace {

// The route traffic's objects: the waypoint graph (one "Waypoint_N" per lane end, with a "Handle_K"
// child per successor), the route with its spawner (the team variant on team maps), and the street
// props, which go under the level's root so the round's end hides them with the city.
void TrafficObjects(const City& c, json& objects, json& levelChildren) {
    int k = 0;
    for (const City::Obstacle& o : c.obstacles) {
        json prop = ObstacleTemplates().at(o.kind);
        prop["name"] = o.kind + "_" + std::to_string(k++);
        prop["transform"] = Transform(Vec(o.x, 0, o.z), Vec(0, o.yaw, 0));
        levelChildren.push_back(std::move(prop));
    }

    auto name = [](size_t i) { return "Waypoint_" + std::to_string(i); };
    std::vector<std::vector<int>> previous(c.routePoints.size());
    for (size_t i = 0; i < c.routePoints.size(); ++i) {
        for (int next : c.routePoints[i].next) {
            previous[static_cast<size_t>(next)].push_back(static_cast<int>(i));
        }
    }
    json waypoints;
    waypoints["name"] = "Waypoints";
    json children = json::array();
    for (size_t i = 0; i < c.routePoints.size(); ++i) {
        const City::RoutePoint& p = c.routePoints[i];
        json prev = json::array(), next = json::array(), handles = json::array(),
             handleObjects = json::array();
        for (int w : previous[i]) {
            prev.push_back("Waypoints/" + name(static_cast<size_t>(w)));
        }
        for (size_t h = 0; h < p.next.size(); ++h) {
            next.push_back("Waypoints/" + name(static_cast<size_t>(p.next[h])));
            const std::string handle = "Handle_" + std::to_string(h);
            handles.push_back("Waypoints/" + name(i) + "/" + handle);
            json marker;
            marker["name"] = handle;
            marker["transform"] = Transform(Vec(p.handles[h].first - p.x, 0, p.handles[h].second - p.z));
            marker["components"] = json::array({{{"type", "WaypointBezierGizmo"},
                                                 {"gizmoType", "Cube"},
                                                 {"gizmoSize", Vec(0.5, 0.5, 0.5)},
                                                 {"gizmoColor", "#ff0000"}}});
            handleObjects.push_back(std::move(marker));
        }
        json w;
        w["name"] = name(i);
        w["transform"] = Transform(Vec(p.x, 0, p.z));
        w["components"] = json::array({{{"type", "Waypoint"},
                                        {"previousWaypoints", std::move(prev)},
                                        {"nextWaypoints", std::move(next)},
                                        {"handles", std::move(handles)}}});
        w["children"] = std::move(handleObjects);
        children.push_back(std::move(w));
    }
    waypoints["children"] = std::move(children);
    objects.push_back(std::move(waypoints));

    json starts = json::array();
    for (int s : c.routeStarts) {
        starts.push_back("Waypoints/" + name(static_cast<size_t>(s)));
    }
    const bool team = c.spec.scene.rfind("MP_", 0) == 0;
    json route;
    route["name"] = "Traffic";
    route["components"] = json::array({{{"type", "WaypointRoute"}, {"startWaypoints", std::move(starts)}},
                                       {{"type", team ? "MultiplayerRouteController" : "RouteController"},
                                        {"trafficPrefabs", c.routeTemplates},
                                        {"maximumCars", c.routeCars},
                                        {"minDelay", 1},
                                        {"maxDelay", 4}}});
    objects.push_back(std::move(route));
}

// Components other parts of the round put on the main camera (the round camera) and on the round
// controller's object (the collectable settings) join here once their types exist.
// The main camera's round camera: it looks down at the car from (-80, +80) on x and z, so at the
// usual angle it stands 80 up and follows closely enough to keep a fast car in the middle.
// On a team map it frames every car at once: the match widens the view by this multiplier times
// the cars' overshoot past the picture's inner margins. At the default 30 cars near opposite
// corners settle beyond the screen's edge, and below 2000 a car at the top or bottom edge settles
// under the team HUD's clock or health bar.
constexpr double kTeamCameraZoomMultiplier = 2000;
json RoundCameraComponents(const City& c) {
    json follow = {{"type", "CarCamera"}, {"height", 80}, {"positionDamping", 12}};
    if (IsTeamMap(c.spec)) {
        follow["dynamicZoomMultiplier"] = kTeamCameraZoomMultiplier;
    }
    return json::array({{{"type", "AudioListenerComponent"}}, std::move(follow)});
}
// The pick-ups the round scatters over the level when it starts.
json CollectableComponents() {
    return json::array({{{"type", "CollectableManager"}}});
}
// Every layer but the paint brush's; a team map's camera also leaves out the name tags until the
// match swaps the interface layer for them.
int CullingMask(const City& c) {
    int mask = ~(1 << kBrushLayer);
    if (IsTeamMap(c.spec)) {
        mask &= ~(1 << kNicknamesLayer);
    }
    return mask;
}
} // namespace

json Scene(const City& c) {
    const double L = c.L;
    const std::string root = "LEVEL_" + c.spec.scene;
    json objects = json::array();

    json cam;
    cam["name"] = "Main Camera";
    cam["tag"] = "MainCamera";
    cam["transform"] = Transform(Vec(c.spawnX - 80, 80, c.spawnZ + 80), Vec(35.26, 135, 0));
    json camComponents = json::array({{{"type", "Camera"},
                                       {"orthographic", true},
                                       {"orthographicSize", 20},
                                       {"nearClipPlane", 0.3},
                                       {"farClipPlane", 400},
                                       {"clearFlags", "SolidColor"},
                                       {"backgroundColor", "#4d5259"},
                                       {"cullingMask", CullingMask(c)}}});
    for (auto& extra : RoundCameraComponents(c)) {
        camComponents.push_back(extra);
    }
    cam["components"] = std::move(camComponents);
    objects.push_back(std::move(cam));

    json sun;
    sun["name"] = "Sun";
    sun["transform"] = Transform(Vec(0, 0, 0), Vec(55, 160, 0));
    sun["components"] = json::array({{{"type", "Light"},
                                      {"color", "#fff2dc"},
                                      {"intensity", 0.6},
                                      {"shadows", "Soft"},
                                      {"shadowStrength", 0.65},
                                      {"ambientColor", "#8b8f98"}}});
    objects.push_back(std::move(sun));

    json mask;
    mask["name"] = "MaskCamera";
    mask["transform"] = Transform(Vec(0, 40, 0), Vec(90, 0, 0));
    mask["components"] = json::array(
        {{{"type", "Camera"},
          {"orthographic", true},
          {"orthographicSize", L},
          {"nearClipPlane", 0.1},
          {"farClipPlane", 100},
          {"depth", -10}},
         {{"type", "MaskCamera"}, {"brushRT", "brushRT"}, {"clearTex", "PaintClear"}, {"gridSize", 2048}}});
    objects.push_back(std::move(mask));

    // A team map's controller makes its own police and roaming cars from these templates.
    const bool team = IsTeamMap(c.spec);
    json controller;
    controller["name"] = "GameController";
    controller["tag"] = "GameController";
    json controllerComponents = json::array({team ? json{{"type", "LocalMultiplayerController"},
                                                         {"policePrefabs", json::array({"Police_Car"})},
                                                         {"kazisukPrefab", "Roaming_Sedan"}}
                                                  : json{{"type", "GameController"}},
                                             {{"type", "GameControllerManager"}}});
    for (auto& extra : CollectableComponents()) {
        controllerComponents.push_back(extra);
    }
    controller["components"] = std::move(controllerComponents);
    objects.push_back(std::move(controller));

    json spawn;
    spawn["name"] = "PlayerSpawn";
    spawn["tag"] = "PlayerSpawn";
    spawn["transform"] = Transform(Vec(c.spawnX, 0, c.spawnZ), Vec(0, c.spawnYaw, 0));
    objects.push_back(std::move(spawn));
    for (size_t i = 0; i < c.teamSpawns.size(); ++i) {
        const City::TeamSpawn& t = c.teamSpawns[i];
        json point;
        point["name"] = "MPSpawn" + std::to_string(i + 1);
        point["tag"] = point["name"];
        point["transform"] = Transform(Vec(t.x, 0, t.z), Vec(0, t.yaw, 0));
        objects.push_back(std::move(point));
    }

    json level;
    level["name"] = root;
    json children = json::array();

    json ground = FlatOnGround(
        MeshBox("Ground", Transform(Vec(0, -0.5, 0), nullptr, Vec(2 * L, 1, 2 * L)), "PaintStreet"));
    ground["tag"] = "Ground";
    ground["components"].push_back({{"type", "BoxCollider"}});
    children.push_back(std::move(ground));

    json nav;
    nav["name"] = "NavMesh";
    nav["transform"] = Transform(Vec(0, 0, 0));
    nav["components"] = json::array(
        {{{"type", "NavMeshSurface"},
          {"agentRadius", 0.9},
          {"agentHeight", 2},
          {"maxClimb", 0.4},
          {"maxSlope", 45},
          {"cellSize", L > 60 ? 0.4 : 0.3},
          {"minRegionArea", 8},
          {"boxes",
           json::array({{{"center", Vec(0, -0.5, 0)}, {"size", Vec(2 * L, 1, 2 * L)}, {"area", 0}}})}}});
    children.push_back(std::move(nav));

    // The edge: a low wall the car cannot leave the map over.
    const double t = 1.5;
    const Rect walls[4] = {
        {-L - t, L, L + t, L + t}, {-L - t, -L - t, L + t, -L}, {L, -L, L + t, L}, {-L - t, -L, -L, L}};
    for (int k = 0; k < 4; ++k) {
        const Rect& w = walls[k];
        json wall = MeshBox(
            "Wall_" + std::to_string(k),
            Transform(Vec(w.Cx(), kWallHeight * 0.5, w.Cz()), nullptr, Vec(w.W(), kWallHeight, w.D())),
            "CityWall");
        wall["components"].push_back({{"type", "BoxCollider"}});
        children.push_back(std::move(wall));
    }

    int k = 0;
    for (const Rect& r : c.pavements) {
        children.push_back(Flat("Pavement_" + std::to_string(k++), r, 0.1, "PaintPavement"));
    }
    k = 0;
    for (const Rect& r : c.parks) {
        children.push_back(Flat("Park_" + std::to_string(k++), r, 0.06, "PaintPark"));
    }
    k = 0;
    for (const Rect& r : c.plazas) {
        children.push_back(Flat("Plaza_" + std::to_string(k++), r, 0.08, "PaintPlaza"));
    }

    // Lane marks along the streets, dashed between the crossings; painted like the street.
    k = 0;
    const double halfStreet = c.spec.size->street * 0.5 + 1.0;
    for (auto [a, b] : c.graph.edges) {
        const auto [ax, az] = c.graph.nodes[static_cast<size_t>(a)];
        const auto [bx, bz] = c.graph.nodes[static_cast<size_t>(b)];
        const double len = std::hypot(bx - ax, bz - az);
        // Marks stop short of a crossing of the grid, and run on through ring and avenue nodes.
        const double startGap = static_cast<size_t>(a) < c.graph.gridNodes ? halfStreet : 1.2;
        const double endGap = static_cast<size_t>(b) < c.graph.gridNodes ? halfStreet : 1.2;
        if (len < startGap + endGap + 2.4) {
            continue;
        }
        const double yaw = std::atan2(bx - ax, bz - az) * 180.0 / std::numbers::pi;
        for (double d = startGap + 1.2; d + 1.2 <= len - endGap; d += 4.8) {
            const double x = ax + (bx - ax) * d / len;
            const double z = az + (bz - az) * d / len;
            children.push_back(FlatOnGround(
                MeshBox("Lane_" + std::to_string(k++),
                        Transform(Vec(x, 0.01, z), Vec(0, yaw, 0), Vec(0.35, 0.02, 2.4)), "PaintLane")));
        }
    }

    int counts[4] = {0, 0, 0, 0};
    const char* prefixes[4] = {"Building_", "Tree_", "Water_", "Monument_"};
    for (const Prop& p : c.props) {
        const int kind = static_cast<int>(p.kind);
        children.push_back(PropObject(root, prefixes[kind] + std::to_string(counts[kind]++), p));
    }
    json traffic = json::array();
    TrafficObjects(c, traffic, children);
    level["children"] = std::move(children);
    objects.push_back(std::move(level));
    for (auto& o : traffic) {
        objects.push_back(std::move(o));
    }

    json police;
    police["name"] = "Police";
    police["components"] = json::array({{{"type", "PoliceSpawner"},
                                         {"policePrefabs", json::array({"Police_Car"})},
                                         {"count", c.policeCount}}});
    json spawns = json::array();
    k = 0;
    for (const auto& [x, z] : c.policeSpawns) {
        json point;
        point["name"] = "PoliceSpawn_" + std::to_string(k++);
        point["transform"] = Transform(Vec(x, 0, z));
        spawns.push_back(std::move(point));
    }
    police["children"] = std::move(spawns);
    objects.push_back(std::move(police));
    if (!c.roamingTraffic.is_null()) {
        objects.push_back(c.roamingTraffic);
    }

    json doc;
    doc["objects"] = std::move(objects);
    return doc;
}

json StreetsFile(const City& c) {
    json nodes = json::array();
    for (const auto& [x, z] : c.graph.nodes) {
        nodes.push_back(json::array({Round3(x), Round3(z)}));
    }
    json edges = json::array();
    for (const auto& [a, b] : c.graph.edges) {
        edges.push_back(json::array({a, b}));
    }
    json doc;
    doc["scene"] = c.spec.scene;
    doc["halfSize"] = c.L;
    doc["nodes"] = std::move(nodes);
    doc["edges"] = std::move(edges);
    return doc;
}

} // namespace mapgen
