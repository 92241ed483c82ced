/*
 * Turns a parsed JSON document into game objects held in a Staging, and copies fields between
 * existing components. ReadFile supplies the document; Build checks its outer shape, then
 * ReadObject walks each object, its components and its children depth first, with ReadValue
 * filling fields through their type descriptions. References by path are queued in a Context and
 * resolved in a last pass, when the objects exist. The first error is kept with its JSON path and
 * ends the build with the staging emptied. CopyFields walks the same descriptions without any
 * JSON.
 */
#include "engine/core/detail/SceneLoader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Files.h"
#include "engine/core/HexDigit.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/World.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

// How deep objects may sit below a root. The game's scenes stay within a dozen levels; the bound keeps
// a hostile file from taking the reader (a recursion) and the transform tree past the stack's edge.
constexpr int kMaxChildDepth = 64;

std::string KindOf(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "bool";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "int";
    case json::value_t::number_float:
        return "float";
    case json::value_t::string:
        return "string";
    case json::value_t::array:
        return "array";
    case json::value_t::object:
        return "object";
    default:
        return "value";
    }
}

// A reference read but not yet set. jsonPath is where the file states it, for errors; path is the
// object path it holds. field points into a staged component's data, so that memory must not move
// or be freed before Resolve runs.
struct PendingRef {
    std::string jsonPath;
    std::string path;
    const TypeDesc* type;
    void* field;
};

struct Context {
    World& world;
    std::string label;
    Staging& staging;
    std::vector<PendingRef> refs;
    std::string error;

    // Keeps the first error, so a later, more general one can't hide the precise cause. Returns
    // false so that a reader can report and give up in one statement. With label "scenes/Main" and
    // path "objects[0].layer" the text begins "scenes/Main: objects[0].layer: "; an empty path
    // drops the middle part.
    bool Fail(const std::string& path, const std::string& message) {
        if (error.empty()) {
            error = path.empty() ? fmt::format("{}: {}", label, message)
                                 : fmt::format("{}: {}: {}", label, path, message);
        }
        return false;
    }
    bool Expected(const std::string& path, std::string_view what, const json& got) {
        return Fail(path, fmt::format("expected {}, got {}", what, KindOf(got)));
    }
};

std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string Index(const std::string& path, size_t i) {
    return fmt::format("{}[{}]", path, i);
}

// Reads a small vector from an array in order, or from an object keyed by names, which needs count
// entries. minCount loosens the array form alone. An object may leave out keys, and those slots of
// out keep what the caller put there. out may be half written on failure, so callers pass a local
// array and copy it after success.
bool ReadFloats(const json& j, float* out, int count, const char* const* names, std::string_view what,
                const std::string& path, Context& ctx, int minCount) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > count) {
            return ctx.Fail(path, fmt::format("expected {} with {} numbers, got {}", what, count, j.size()));
        }
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                return ctx.Expected(Index(path, i), "number", j[i]);
            }
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            int slot = -1;
            for (int i = 0; i < count; ++i) {
                if (it.key() == names[i]) {
                    slot = i;
                }
            }
            if (slot < 0) {
                return ctx.Fail(Join(path, it.key()), fmt::format("unknown key of {}", what));
            }
            if (!it.value().is_number()) {
                return ctx.Expected(Join(path, it.key()), "number", it.value());
            }
            out[slot] = it.value().get<float>();
        }
        return true;
    }
    return ctx.Expected(path, what, j);
}

// Takes a hex string, an array or an object. In "#FF8000" the digit pairs give 255, 128 and 0, so
// about (1, 0.502, 0), and alpha keeps its start value of 1; a fourth pair would set it.
bool ReadColor(const json& j, Color& out, const std::string& path, Context& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            float channels[4] = {0, 0, 0, 1};
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]);
                int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    return ctx.Fail(path, fmt::format("\"{}\" is not a #RRGGBB or #RRGGBBAA colour", s));
                }
                channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            out = Color(channels[0], channels[1], channels[2], channels[3]);
            return true;
        }
        return ctx.Fail(path, fmt::format("\"{}\" is not a #RRGGBB or #RRGGBBAA colour", s));
    }
    static const char* const names[] = {"r", "g", "b", "a"};
    // An array of three means opaque, whatever alpha the field had; an object without "a" keeps
    // the field's present alpha.
    float c[4] = {out.r, out.g, out.b, j.is_array() ? 1.0f : out.a};
    if (!ReadFloats(j, c, 4, names, "Color", path, ctx, 3)) {
        return false;
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

bool ReadRecord(const json& j, const RecordDesc& record, void* owner, const std::string& path, Context& ctx,
                std::string_view ownerName);

// Writes one JSON value to dst, which must point at live storage of the type described, as the
// casts are unchecked. On failure dst may be partly filled, such as an array with its first
// elements read; Build then discards the staged objects that own it.
bool ReadValue(const json& j, const TypeDesc& type, void* dst, const std::string& path, Context& ctx) {
    switch (type.kind) {
    case ValueKind::Bool:
        if (!j.is_boolean()) {
            return ctx.Expected(path, "bool", j);
        }
        *static_cast<bool*>(dst) = j.get<bool>();
        return true;
    case ValueKind::Int: {
        if (!j.is_number_integer()) {
            return ctx.Expected(path, "int", j);
        }
        // The parser stores non-negative integers as unsigned, so these are compared unsigned:
        // read as long long, 18446744073709551615 would become -1 and pass. 3000000000 is over
        // 2147483647 and fails. Negatives take the signed branch.
        bool fits = j.is_number_unsigned()
                        ? j.get<unsigned long long>() <=
                              static_cast<unsigned long long>(std::numeric_limits<int>::max())
                        : (j.get<long long>() >= std::numeric_limits<int>::min() &&
                           j.get<long long>() <= std::numeric_limits<int>::max());
        if (!fits) {
            return ctx.Fail(path, fmt::format("{} does not fit an int", j.dump()));
        }
        *static_cast<int*>(dst) = static_cast<int>(j.get<long long>());
        return true;
    }
    case ValueKind::Float:
        // JSON has no infinity; curves need it for steps.
        if (j.is_string() && (j.get_ref<const std::string&>() == "Infinity" ||
                              j.get_ref<const std::string&>() == "-Infinity")) {
            const float inf = std::numeric_limits<float>::infinity();
            *static_cast<float*>(dst) = j.get_ref<const std::string&>()[0] == '-' ? -inf : inf;
            return true;
        }
        if (!j.is_number()) {
            return ctx.Expected(path, "float", j);
        }
        *static_cast<float*>(dst) = j.get<float>();
        return true;
    case ValueKind::Double:
        if (!j.is_number()) {
            return ctx.Expected(path, "double", j);
        }
        *static_cast<double*>(dst) = j.get<double>();
        return true;
    case ValueKind::String:
        if (!j.is_string()) {
            return ctx.Expected(path, "string", j);
        }
        *static_cast<std::string*>(dst) = j.get<std::string>();
        return true;
    case ValueKind::Enum: {
        // A number is stored as given, without a check against the named values. A name has to
        // match exactly, case included; the names passed over are gathered for the error message.
        if (j.is_number_integer()) {
            type.setEnum(dst, j.get<long long>());
            return true;
        }
        if (!j.is_string()) {
            return ctx.Expected(path, "enum name or number", j);
        }
        std::string name = j.get<std::string>();
        std::string known;
        for (const auto& [valueName, value] : type.enumDesc->values) {
            if (valueName == name) {
                type.setEnum(dst, value);
                return true;
            }
            known += (known.empty() ? "" : ", ") + valueName;
        }
        return ctx.Fail(path, fmt::format("unknown value \"{}\" (known: {})", name,
                                          known.empty() ? "numbers only" : known));
    }
    case ValueKind::Vector2: {
        static const char* const names[] = {"x", "y"};
        auto* v = static_cast<Vector2*>(dst);
        // Starts from the field's present value, so an object may change part of it: {"x": 5} over
        // (1, 2) gives (5, 2). An array must hold both numbers. Vector3 and Vector4 work the same
        // way.
        float f[2] = {v->x, v->y};
        if (!ReadFloats(j, f, 2, names, "Vector2", path, ctx, 2)) {
            return false;
        }
        *v = Vector2(f[0], f[1]);
        return true;
    }
    case ValueKind::Vector3: {
        static const char* const names[] = {"x", "y", "z"};
        auto* v = static_cast<Vector3*>(dst);
        float f[3] = {v->x, v->y, v->z};
        if (!ReadFloats(j, f, 3, names, "Vector3", path, ctx, 3)) {
            return false;
        }
        *v = Vector3(f[0], f[1], f[2]);
        return true;
    }
    case ValueKind::Vector4: {
        static const char* const names[] = {"x", "y", "z", "w"};
        auto* v = static_cast<Vector4*>(dst);
        float f[4] = {v->x, v->y, v->z, v->w};
        if (!ReadFloats(j, f, 4, names, "Vector4", path, ctx, 4)) {
            return false;
        }
        *v = Vector4(f[0], f[1], f[2], f[3]);
        return true;
    }
    case ValueKind::Color:
        return ReadColor(j, *static_cast<Color*>(dst), path, ctx);
    case ValueKind::Array: {
        if (!j.is_array()) {
            return ctx.Expected(path, "array", j);
        }
        // Size first, so element addresses (kept for references) stay put.
        type.resize(dst, j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!ReadValue(j[i], *type.element, type.at(dst, i), Index(path, i), ctx)) {
                return false;
            }
        }
        return true;
    }
    case ValueKind::Record:
        if (!j.is_object()) {
            return ctx.Expected(path, "object", j);
        }
        return ReadRecord(j, *type.record, dst, path, ctx, "record");
    case ValueKind::ObjectRef:
        if (j.is_null()) {
            type.setRefObject(dst, nullptr);
            return true;
        }
        if (!j.is_string()) {
            return ctx.Expected(path, "object path", j);
        }
        // The target may come later in the file, so the reference is queued here and Resolve sets
        // the field. Null needs no lookup and is set at once.
        ctx.refs.push_back({path, j.get<std::string>(), &type, dst});
        return true;
    case ValueKind::TemplateRef: {
        if (j.is_null()) {
            *static_cast<TemplateRef*>(dst) = TemplateRef{};
            return true;
        }
        if (!j.is_string()) {
            return ctx.Expected(path, "template name", j);
        }
        std::string name = j.get<std::string>();
        // A plain name only: a path could open any JSON file on the disk as a template.
        if (!IsPlainFileName(name, 128)) {
            return ctx.Fail(path, fmt::format("\"{}\" is not a plain template name", name));
        }
        std::error_code ec;
        // Makes a misspelt name fail this load; the template's contents aren't read here. With the
        // error_code overload a filesystem error counts as not found instead of throwing.
        if (!std::filesystem::is_regular_file(Paths::AssetsDir() / "templates" / (name + ".json"), ec)) {
            return ctx.Fail(path, fmt::format("no template named \"{}\"", name));
        }
        *static_cast<TemplateRef*>(dst) = TemplateRef{name};
        return true;
    }
    }
    return ctx.Fail(path, "unsupported field");
}

// j must be an object, as ReadValue has checked. The file's keys drive the loop: an unknown key is
// an error, while a field the file leaves out keeps its value.
bool ReadRecord(const json& j, const RecordDesc& record, void* owner, const std::string& path, Context& ctx,
                std::string_view ownerName) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldDesc* field = record.Find(it.key());
        if (!field) {
            return ctx.Fail(Join(path, it.key()), fmt::format("unknown field of {}", ownerName));
        }
        if (!ReadValue(it.value(), *field->type, field->access(owner), Join(path, it.key()), ctx)) {
            return false;
        }
    }
    return true;
}

// A key left out leaves that part of the transform alone. Inside a key, missing axes take the
// defaults set here and not the present value, unlike vector fields: a position of {"y": 2} means
// (0, 2, 0).
bool ReadTransform(const json& j, Transform* t, const std::string& path, Context& ctx) {
    if (!j.is_object()) {
        return ctx.Expected(path, "object", j);
    }
    static const char* const names[] = {"x", "y", "z"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string at = Join(path, it.key());
        float f[3] = {0, 0, 0};
        if (it.key() == "position") {
            if (!ReadFloats(it.value(), f, 3, names, "Vector3", at, ctx, 3)) {
                return false;
            }
            t->SetLocalPosition({f[0], f[1], f[2]});
        } else if (it.key() == "rotation") {
            if (!ReadFloats(it.value(), f, 3, names, "Vector3", at, ctx, 3)) {
                return false;
            }
            t->SetLocalEulerAngles({f[0], f[1], f[2]});
        } else if (it.key() == "scale") {
            // Scale defaults to 1 per axis, so {"x": 2} gives (2, 1, 1) instead of flattening the
            // object on y and z.
            f[0] = f[1] = f[2] = 1.0f;
            if (!ReadFloats(it.value(), f, 3, names, "Vector3", at, ctx, 3)) {
                return false;
            }
            t->SetLocalScale({f[0], f[1], f[2]});
        } else {
            return ctx.Fail(at, "unknown key of transform (position, rotation, scale)");
        }
    }
    return true;
}

} // namespace

// Inside SceneLoader, which the object types let set what an authored file says.
struct SceneLoader::Impl {
    // Creates the component named by "type" and attaches it before reading its fields, since they
    // are written straight into it. A field the file omits keeps the value it had after attaching.
    static bool ReadComponent(const json& j, GameObject* go, const std::string& path, Context& ctx) {
        if (!j.is_object()) {
            return ctx.Expected(path, "object", j);
        }
        auto typeIt = j.find("type");
        if (typeIt == j.end()) {
            return ctx.Fail(Join(path, "type"), "missing component type");
        }
        if (!typeIt->is_string()) {
            return ctx.Expected(Join(path, "type"), "string", *typeIt);
        }
        std::string typeName = typeIt->get<std::string>();
        const ComponentType* type = ComponentRegistry::Find(typeName);
        // A registered type without a create function can't be built from a file and gets the same
        // message as an unregistered name.
        if (!type || !type->create) {
            return ctx.Fail(Join(path, "type"), fmt::format("unknown component \"{}\"", typeName));
        }
        Component* c = go->AttachComponent(type->create());
        if (!c) {
            return ctx.Fail(path, "could not add the component");
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            std::string at = Join(path, key);
            if (key == "type") {
                continue;
            }
            // Handled ahead of the field table, so a field registered as "enabled" or "type" could
            // not be set from a file.
            if (key == "enabled") {
                if (!it.value().is_boolean()) {
                    return ctx.Expected(at, "bool", it.value());
                }
                c->enabled.value = it.value().get<bool>();
                continue;
            }
            const FieldDesc* field = type->fields.Find(key);
            if (!field) {
                return ctx.Fail(at, fmt::format("unknown field of {}", type->name));
            }
            if (!ReadValue(it.value(), *field->type, field->access(type->self(c)), at, ctx)) {
                return false;
            }
        }
        return true;
    }

    // Builds one object and everything below it, returning null once an error is recorded in ctx.
    // The staging takes ownership at once, so a failure further down leaks nothing. Objects are
    // staged with a parent ahead of its children and siblings in file order. depth is 0 for a
    // root: an object 64 levels below it is accepted, one at 65 is not.
    static GameObject* ReadObject(const json& j, Transform* parent, const std::string& path, Context& ctx,
                                  int depth) {
        if (depth > kMaxChildDepth) {
            // Named by its root: the full path would be as long as the nesting is deep.
            ctx.Fail(path.substr(0, path.find('.')),
                     fmt::format("children nested deeper than {} levels", kMaxChildDepth));
            return nullptr;
        }
        if (!j.is_object()) {
            ctx.Expected(path, "object", j);
            return nullptr;
        }
        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) {
                ctx.Expected(Join(path, "name"), "string", *it);
                return nullptr;
            }
            name = it->get<std::string>();
        }
        auto up = ctx.world.NewStaged(name);
        GameObject* go = up.get();
        ctx.staging.objects.push_back(std::move(up));
        // Objects without a parent are the roots, where Resolve starts its searches. A child is
        // attached at the index after its parent's present children, which keeps file order.
        if (parent) {
            go->transform->Attach(parent, parent->childCount());
        } else {
            ctx.staging.roots.push_back(go);
        }
        // Components and children are just noted in the loop and read after it. nlohmann::json
        // iterates keys in sorted order, so "children" and "components" come before "layer", "tag"
        // and "transform"; reading them on the spot would build them on an object not yet set up.
        const json* components = nullptr;
        const json* children = nullptr;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            std::string at = Join(path, key);
            if (key == "name") {
                continue;
            } else if (key == "tag") {
                if (!v.is_string()) {
                    ctx.Expected(at, "string", v);
                    return nullptr;
                }
                go->tag = v.get<std::string>();
            } else if (key == "layer") {
                if (!v.is_number_integer()) {
                    ctx.Expected(at, "int", v);
                    return nullptr;
                }
                long long layer = v.get<long long>();
                // Checked while still a long long: narrowed to int first, 4294967296 would turn
                // into 0 and pass.
                if (layer < 0 || layer > 31) {
                    ctx.Fail(at, fmt::format("layer {} is outside 0..31", layer));
                    return nullptr;
                }
                go->layer = static_cast<int>(layer);
            } else if (key == "active") {
                if (!v.is_boolean()) {
                    ctx.Expected(at, "bool", v);
                    return nullptr;
                }
                go->active = v.get<bool>();
            } else if (key == "keepAlive") {
                if (!v.is_boolean()) {
                    ctx.Expected(at, "bool", v);
                    return nullptr;
                }
                if (parent && v.get<bool>()) {
                    ctx.Fail(at, "only root objects can be kept alive");
                    return nullptr;
                }
                go->keepAlive = v.get<bool>();
            } else if (key == "transform") {
                if (!ReadTransform(v, go->transform, at, ctx)) {
                    return nullptr;
                }
            } else if (key == "components") {
                if (!v.is_array()) {
                    ctx.Expected(at, "array", v);
                    return nullptr;
                }
                components = &v;
            } else if (key == "children") {
                if (!v.is_array()) {
                    ctx.Expected(at, "array", v);
                    return nullptr;
                }
                children = &v;
            } else {
                ctx.Fail(
                    at, "unknown key (name, tag, layer, active, keepAlive, transform, components, children)");
                return nullptr;
            }
        }
        // The object's own components are made before its children's, so creation runs from parent
        // to child.
        if (components) {
            for (size_t i = 0; i < components->size(); ++i) {
                if (!ReadComponent((*components)[i], go, Index(Join(path, "components"), i), ctx)) {
                    return nullptr;
                }
            }
        }
        if (children) {
            for (size_t i = 0; i < children->size(); ++i) {
                if (!ReadObject((*children)[i], go->transform, Index(Join(path, "children"), i), ctx,
                                depth + 1)) {
                    return nullptr;
                }
            }
        }
        return go;
    }

    // Runs after the whole tree is read, so references may point forward or to each other. It
    // searches the staged roots alone, so an object of an already loaded scene can't be named.
    // "/Player/Arm/Hand" loses its leading slash and splits into "Player" and "Arm/Hand", which
    // Transform::Find looks up from that root. With no rest, the root itself is the target.
    static bool Resolve(Context& ctx) {
        for (const PendingRef& ref : ctx.refs) {
            std::string_view path = ref.path;
            while (!path.empty() && path.front() == '/') {
                path.remove_prefix(1);
            }
            size_t slash = path.find('/');
            std::string_view first = path.substr(0, slash);
            std::string_view rest =
                slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            GameObject* target = nullptr;
            // Several roots may share a name. One that lacks the rest of the path is passed over,
            // and the first with a full match wins.
            for (GameObject* root : ctx.staging.roots) {
                if (root->name != first) {
                    continue;
                }
                if (rest.empty()) {
                    target = root;
                } else if (Transform* t = root->transform->Find(rest)) {
                    target = t->gameObject;
                }
                if (target) {
                    break;
                }
            }
            if (!target) {
                return ctx.Fail(ref.jsonPath, fmt::format("no object at \"{}\"", ref.path));
            }
            // setRef is given the GameObject even for a component field, and false is reported as
            // the object lacking that type. The registry lookup just finds a readable name for the
            // message.
            if (!ref.type->setRef(ref.field, target)) {
                const ComponentType* wanted = ComponentRegistry::Find(std::type_index(*ref.type->refType));
                return ctx.Fail(ref.jsonPath,
                                fmt::format("object \"{}\" has no {}", ref.path,
                                            wanted ? wanted->name : std::string("component of that type")));
            }
        }
        return true;
    }
};

// For a missing file, Paths::Find is asked for its error message: label "scenes/Main" gives kind
// "scenes" and name "Main". If that lookup succeeds, or the label has no slash, ReadJsonFile
// decides the result. out is written on success only.
Result<> SceneLoader::ReadFile(const std::filesystem::path& file, std::string_view label, json& out) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // The label is KIND/NAME: say every folder the file was looked for in.
        const size_t slash = label.find('/');
        if (slash != std::string_view::npos) {
            Result<std::filesystem::path> found =
                Paths::Find(label.substr(0, slash), label.substr(slash + 1));
            if (!found) {
                return Result<>::Fail(found.error());
            }
        }
    }
    Result<json> read = ReadJsonFile(file, label);
    if (!read) {
        return Result<>::Fail(read.error());
    }
    out = std::move(read).value();
    return Result<>::Ok();
}

// Fills staging with the objects of doc, or empties it and returns the first error. It should be
// empty on entry, since a failure clears all of it and Resolve searches all its roots. An empty
// "objects" array is accepted unless singleRoot is set.
Result<> SceneLoader::Build(World& world, const json& doc, std::string_view label, Staging& staging,
                            bool singleRoot) {
    Context ctx{world, std::string(label), staging, {}, {}};
    auto fail = [&]() {
        // roots holds plain pointers to what objects owns, so it is emptied first and is not left
        // pointing at freed objects.
        staging.roots.clear();
        staging.objects.clear();
        return Result<>::Fail(ctx.error);
    };
    if (!doc.is_object()) {
        ctx.Expected("", "an object with \"objects\"", doc);
        return fail();
    }
    const json* objects = nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // A top-level "name" is accepted and ignored, whatever its type.
        if (it.key() == "objects") {
            objects = &it.value();
        } else if (it.key() != "name") {
            ctx.Fail(it.key(), "unknown key (objects, name)");
            return fail();
        }
    }
    if (!objects) {
        ctx.Fail("objects", "missing");
        return fail();
    }
    if (!objects->is_array()) {
        ctx.Expected("objects", "array", *objects);
        return fail();
    }
    if (singleRoot && objects->size() != 1) {
        ctx.Fail("objects", fmt::format("a template holds exactly one root object, not {}", objects->size()));
        return fail();
    }
    try {
        for (size_t i = 0; i < objects->size(); ++i) {
            if (!Impl::ReadObject((*objects)[i], nullptr, Index("objects", i), ctx, 0)) {
                return fail();
            }
        }
        if (!Impl::Resolve(ctx)) {
            return fail();
        }
    } catch (const std::exception& e) {
        // A component's constructor may throw; the file is still what failed to load.
        ctx.Fail("", fmt::format("building objects failed: {}", e.what()));
        return fail();
    }
    return Result<>::Ok();
}

namespace {

// Copies one described value, going into arrays and records so that object references inside them
// are remapped too. src is just read; the const_casts are there because at and access are given a
// plain pointer.
void CopyValue(const TypeDesc& type, const void* src, void* dst,
               const std::unordered_map<const Object*, Object*>& remap) {
    switch (type.kind) {
    case ValueKind::Array: {
        size_t n = type.size(src);
        type.resize(dst, n);
        for (size_t i = 0; i < n; ++i) {
            CopyValue(*type.element, type.at(const_cast<void*>(src), i), type.at(dst, i), remap);
        }
        return;
    }
    case ValueKind::Record:
        for (const FieldDesc& f : type.record->fields) {
            CopyValue(*f.type, f.access(const_cast<void*>(src)), f.access(dst), remap);
        }
        return;
    case ValueKind::ObjectRef: {
        // A reference to an object that was copied as well must lead to its copy: if remap holds A
        // -> A2, a field naming A gets A2. A target not in the map is carried over as it is, so
        // references out of the copied group still lead to the same object.
        Object* target = type.getRef(src);
        auto it = remap.find(target);
        type.setRefObject(dst, it != remap.end() ? it->second : target);
        return;
    }
    default:
        type.assign(dst, src);
        return;
    }
}

} // namespace

// src and dst must both be of the component type described, since their fields are reached without
// a check. remap should be complete before the first call, or references to copies not yet listed
// would stay on the originals. A type without self has no way to its fields, and dst is left as it
// was.
void SceneLoader::CopyFields(const ComponentType& type, const Component* src, Component* dst,
                             const std::unordered_map<const Object*, Object*>& remap) {
    if (!type.self) {
        return;
    }
    void* from = type.self(const_cast<Component*>(src));
    void* to = type.self(dst);
    for (const FieldDesc& f : type.fields.fields) {
        CopyValue(*f.type, f.access(from), f.access(to), remap);
    }
}

} // namespace engine
