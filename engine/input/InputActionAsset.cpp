/*
 * Turns JSON text into a tree of action maps, actions and bindings, or into one error message.
 * Default calls Load, which reads the file and hands its text to Parse; Parse fills a fresh asset
 * through a Reader, whose methods descend from document to action, binding and control path. A
 * Reader method returns false on a problem and its callers pass that straight up, so a half-filled
 * asset never leaves Parse. The keyboard share names are read before the maps, because bindings
 * are checked against them.
 */
#include "engine/input/InputActionAsset.h"

#include "engine/core/Files.h"
#include "engine/core/IgnoringCase.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/Gamepad.h"
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;

std::optional<int> PartFromName(std::string_view name) {
    constexpr std::pair<std::string_view, int> parts[] = {
        {"x", InputControl::X},       {"y", InputControl::Y},       {"up", InputControl::Up},
        {"down", InputControl::Down}, {"left", InputControl::Left}, {"right", InputControl::Right},
    };
    for (const auto& [n, part] : parts) {
        if (EqualsIgnoringCase(n, name)) {
            return part;
        }
    }
    return std::nullopt;
}

// Reads one document into an asset, remembering the first problem with its JSON path.
struct Reader {
    std::string label;
    std::string error;

    // Returns false in all cases, so a caller can report and leave in one statement. Only the
    // first message is kept, and an empty path stands for the root of the document.
    bool Fail(const std::string& path, const std::string& what) {
        if (error.empty()) {
            error = fmt::format("{}: {}: {}", label, path.empty() ? "(document)" : path, what);
        }
        return false;
    }

    bool Control(const json& value, const std::string& path, InputControl& out) {
        if (!value.is_string()) {
            return Fail(path, "expected a control path such as \"Gamepad/buttonSouth\"");
        }
        auto control = InputControl::Parse(value.get<std::string>());
        if (!control) {
            return Fail(path, control.error());
        }
        out = control.value();
        return true;
    }

    // Must run after out.controls is filled, since the last check looks at the binding's controls.
    // A missing "shares" leaves the list empty, which means the binding serves every share.
    bool Shares(const json& binding, const std::string& path, const InputActionAsset& asset,
                InputBinding& out) {
        if (!binding.contains("shares")) {
            return true;
        }
        const json& shares = binding["shares"];
        if (!shares.is_array()) {
            return Fail(path + ".shares", "expected an array of keyboard share names");
        }
        for (size_t i = 0; i < shares.size(); ++i) {
            std::string at = fmt::format("{}.shares[{}]", path, i);
            if (!shares[i].is_string()) {
                return Fail(at, "expected a keyboard share name");
            }
            std::string share = shares[i].get<std::string>();
            // The comparison is exact, case included, unlike that of device names. A misspelt
            // share is thus reported here instead of leaving a binding tied to an unknown share.
            if (std::find(asset.keyboardShares.begin(), asset.keyboardShares.end(), share) ==
                asset.keyboardShares.end()) {
                return Fail(at, fmt::format("\"{}\" is not listed in \"keyboardShares\"", share));
            }
            out.shares.push_back(share);
        }
        // One part off the keyboard is enough to refuse a whole composite. The check also runs
        // when "shares" is an empty array.
        for (const InputControl& c : out.controls) {
            if (!c.OnKeyboard()) {
                return Fail(path + ".shares", "only keyboard bindings belong to a share of the keyboard");
            }
        }
        return true;
    }

    // The action's type must be settled before this call, as the binding is checked against it.
    // When an object has both "path" and "composite", "path" is used.
    bool Binding(const json& value, const std::string& path, InputActionType type,
                 const InputActionAsset& asset, InputBinding& out) {
        if (value.is_string()) {
            // A bare string is wrapped as an object with a "path" and read again, so both forms
            // meet the same checks. Its error messages therefore also end their JSON path in
            // ".path".
            return Binding(json{{"path", value}}, path, type, asset, out);
        }
        if (!value.is_object()) {
            return Fail(path, "expected a control path or an object with \"path\" or \"composite\"");
        }
        if (value.contains("path")) {
            out.kind = InputBinding::Kind::Control;
            out.controls.resize(1);
            if (!Control(value["path"], path + ".path", out.controls[0])) {
                return false;
            }
            if (type == InputActionType::Vector2 && !out.controls[0].IsVector()) {
                return Fail(path + ".path",
                            "a vector2 action needs a stick, the dpad or a \"2DVector\" composite");
            }
        } else if (value.contains("composite")) {
            const json& composite = value["composite"];
            // The order of these names becomes the order of out.controls, and nothing else records
            // which control is up and which is down.
            std::vector<const char*> parts;
            if (composite == "2DVector") {
                out.kind = InputBinding::Kind::Vector2D;
                parts = {"up", "down", "left", "right"};
            } else if (composite == "1DAxis") {
                out.kind = InputBinding::Kind::Axis1D;
                parts = {"negative", "positive"};
            } else {
                return Fail(path + ".composite", "expected \"2DVector\" or \"1DAxis\"");
            }
            // Unequal truth values mean a mismatch either way round: "2DVector" on a button action
            // gives true != false, "1DAxis" on a vector2 action gives false != true. "1DAxis" on a
            // button or value action passes.
            if ((out.kind == InputBinding::Kind::Vector2D) != (type == InputActionType::Vector2)) {
                return Fail(path + ".composite", out.kind == InputBinding::Kind::Vector2D
                                                     ? "a \"2DVector\" composite needs a vector2 action"
                                                     : "a vector2 action needs a \"2DVector\" composite");
            }
            for (const char* part : parts) {
                InputControl control;
                if (!value.contains(part)) {
                    return Fail(path, fmt::format("the composite lacks \"{}\"", part));
                }
                if (!Control(value[part], path + "." + part, control)) {
                    return false;
                }
                if (control.IsVector()) {
                    return Fail(path + "." + part, "a composite part is a button, not a stick or the dpad");
                }
                out.controls.push_back(control);
            }
        } else {
            return Fail(path, "expected \"path\" or \"composite\"");
        }
        return Shares(value, path, asset, out);
    }

    // The type is read before the bindings because Binding needs out.type; without a "type" it
    // stays Button. An action without "bindings" is valid and has none.
    bool Action(const json& value, const std::string& path, const InputActionAsset& asset,
                InputActionDesc& out) {
        if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) {
            return Fail(path, "expected an action object with a \"name\"");
        }
        out.name = value["name"].get<std::string>();
        if (value.contains("type")) {
            const json& type = value["type"];
            if (type == "button") {
                out.type = InputActionType::Button;
            } else if (type == "value") {
                out.type = InputActionType::Value;
            } else if (type == "vector2") {
                out.type = InputActionType::Vector2;
            } else {
                return Fail(path + ".type", "expected \"button\", \"value\" or \"vector2\"");
            }
        }
        if (!value.contains("bindings")) {
            return true;
        }
        const json& bindings = value["bindings"];
        if (!bindings.is_array()) {
            return Fail(path + ".bindings", "expected an array");
        }
        for (size_t i = 0; i < bindings.size(); ++i) {
            InputBinding binding;
            if (!Binding(bindings[i], fmt::format("{}.bindings[{}]", path, i), out.type, asset, binding)) {
                return false;
            }
            out.bindings.push_back(std::move(binding));
        }
        return true;
    }

    // A missing key leaves out at the asset's default, 0.1 for deadZone and 0.5 for pressPoint.
    bool Number(const json& doc, const char* key, float low, float high, float& out) {
        if (!doc.contains(key)) {
            return true;
        }
        const json& v = doc[key];
        // The type test comes first because get<double> throws on a string. Both limits are
        // allowed: 0.99f widens to slightly more than 0.99 and 0.01f to slightly less than 0.01,
        // so either value written in the file passes.
        if (!v.is_number() || v.get<double>() < low || v.get<double>() > high) {
            return Fail(key, fmt::format("expected a number from {} to {}", low, high));
        }
        out = v.get<float>();
        return true;
    }

    // Fills the asset in place and stops at the first problem, leaving it partly filled for Parse
    // to drop. Keys that are not looked up are ignored without a message.
    bool Document(const json& doc, InputActionAsset& asset) {
        if (!doc.is_object()) {
            return Fail("", "expected an object with \"maps\"");
        }
        if (!Number(doc, "deadZone", 0.0f, 0.99f, asset.deadZone) ||
            !Number(doc, "pressPoint", 0.01f, 1.0f, asset.pressPoint)) {
            return false;
        }
        if (doc.contains("keyboardShares")) {
            const json& shares = doc["keyboardShares"];
            if (!shares.is_array()) {
                return Fail("keyboardShares", "expected an array of names");
            }
            for (size_t i = 0; i < shares.size(); ++i) {
                if (!shares[i].is_string() || shares[i].get<std::string>().empty()) {
                    return Fail(fmt::format("keyboardShares[{}]", i), "expected a name");
                }
                asset.keyboardShares.push_back(shares[i].get<std::string>());
            }
        }
        if (!doc.contains("maps") || !doc["maps"].is_array()) {
            return Fail("maps", "expected an array of action maps");
        }
        const json& maps = doc["maps"];
        for (size_t m = 0; m < maps.size(); ++m) {
            std::string path = fmt::format("maps[{}]", m);
            const json& map = maps[m];
            if (!map.is_object() || !map.contains("name") || !map["name"].is_string()) {
                return Fail(path, "expected a map object with a \"name\"");
            }
            InputActionMapDesc desc;
            desc.name = map["name"].get<std::string>();
            // The current map is added only at the end of the loop body, so this finds earlier
            // maps only. Names are compared exactly: "Move" and "move" may stand side by side.
            if (asset.FindMap(desc.name)) {
                return Fail(path + ".name", fmt::format("a second map named \"{}\"", desc.name));
            }
            if (map.contains("actions")) {
                if (!map["actions"].is_array()) {
                    return Fail(path + ".actions", "expected an array");
                }
                for (size_t a = 0; a < map["actions"].size(); ++a) {
                    InputActionDesc action;
                    std::string at = fmt::format("{}.actions[{}]", path, a);
                    if (!Action(map["actions"][a], at, asset, action)) {
                        return false;
                    }
                    // Action names must be unique only within their map. The check precedes the
                    // push, which moves the action's name away.
                    for (const InputActionDesc& other : desc.actions) {
                        if (other.name == action.name) {
                            return Fail(at + ".name",
                                        fmt::format("a second action named \"{}\"", action.name));
                        }
                    }
                    desc.actions.push_back(std::move(action));
                }
            }
            asset.maps.push_back(std::move(desc));
        }
        return true;
    }
};

} // namespace

// Splits the path at its first slash into device and rest, then settles kind, index and part.
// "Keyboard/space" gives Key with the key code as index; "Gamepad/rightStick/up" gives
// PadStickPart with index 1 and part Up. Errors quote the whole path, and Reader::Control puts the
// JSON path in front.
Result<InputControl> InputControl::Parse(std::string_view path) {
    auto bad = [&](std::string_view why) {
        return Result<InputControl>::Fail(fmt::format("\"{}\" {}", path, why));
    };
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        return bad("is not a control path: expected \"Keyboard/...\", \"Gamepad/...\" or \"Mouse/...\"");
    }
    std::string_view device = path.substr(0, slash);
    std::string_view rest = path.substr(slash + 1);
    InputControl c;
    if (EqualsIgnoringCase(device, "Keyboard")) {
        auto key = KeyCodeFromName(rest);
        if (!key) {
            return bad("names no key");
        }
        c.kind = Kind::Key;
        c.index = static_cast<int>(*key);
        return c;
    }
    if (EqualsIgnoringCase(device, "Mouse")) {
        // The position in this list is the button number, the same numbering as
        // Input::GetMouseButton, so the order matters.
        constexpr std::string_view buttons[] = {"leftButton", "rightButton", "middleButton"};
        for (int i = 0; i < 3; ++i) {
            if (EqualsIgnoringCase(rest, buttons[i])) {
                c.kind = Kind::MouseButton;
                c.index = i;
                return c;
            }
        }
        return bad("names no mouse button");
    }
    if (!EqualsIgnoringCase(device, "Gamepad")) {
        return bad("names no device: expected Keyboard, Gamepad or Mouse");
    }
    std::string_view part;
    // A second slash splits off the part: "dpad/left" becomes rest "dpad" and part "left". Without
    // one, part stays empty.
    if (size_t sub = rest.find('/'); sub != std::string_view::npos) {
        part = rest.substr(sub + 1);
        rest = rest.substr(0, sub);
    }
    // Sticks and the dpad are handled before the name tables because only they may carry a part.
    // With no part the whole control is meant, which reads as a vector.
    bool stick = EqualsIgnoringCase(rest, "leftStick") || EqualsIgnoringCase(rest, "rightStick");
    if (stick || EqualsIgnoringCase(rest, "dpad")) {
        c.kind = stick ? Kind::PadStick : Kind::Dpad;
        c.index = EqualsIgnoringCase(rest, "rightStick") ? 1 : 0;
        if (part.empty()) {
            return c;
        }
        auto p = PartFromName(part);
        if (!p) {
            return bad("names no part: expected x, y, up, down, left or right");
        }
        // A dpad direction is an ordinary pad button, so the Dpad kind set above is replaced.
        // "Gamepad/dpad/left" ends as PadButton with DpadLeft, just as "Gamepad/dpadLeft" does
        // through the button table.
        if (!stick) {
            if (*p == X || *p == Y) {
                return bad("names no dpad button: expected up, down, left or right");
            }
            c.kind = Kind::PadButton;
            c.index = static_cast<int>(*p == Up     ? GamepadButton::DpadUp
                                       : *p == Down ? GamepadButton::DpadDown
                                       : *p == Left ? GamepadButton::DpadLeft
                                                    : GamepadButton::DpadRight);
            return c;
        }
        c.kind = Kind::PadStickPart;
        c.part = *p;
        return c;
    }
    if (!part.empty()) {
        return bad("has parts only on sticks and the dpad");
    }
    if (auto button = GamepadButtonFromName(rest)) {
        c.kind = Kind::PadButton;
        c.index = static_cast<int>(*button);
        return c;
    }
    if (auto axis = GamepadAxisFromName(rest)) {
        c.kind = Kind::PadAxis;
        c.index = static_cast<int>(*axis);
        return c;
    }
    return bad("names no gamepad control");
}

// The result points into maps, so it holds only while the asset lives and maps is not changed. It
// is null when no map has exactly this name.
const InputActionMapDesc* InputActionAsset::FindMap(std::string_view name) const {
    for (const InputActionMapDesc& map : maps) {
        if (map.name == name) {
            return &map;
        }
    }
    return nullptr;
}

Result<std::shared_ptr<const InputActionAsset>> InputActionAsset::Parse(std::string_view text,
                                                                        std::string_view label) {
    using R = Result<std::shared_ptr<const InputActionAsset>>;
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        return R::Fail(parsed.error());
    }
    const json& doc = parsed.value();
    // The asset is mutable only while Reader fills it; callers get a pointer to const and can
    // share it without changing it for each other.
    auto asset = std::make_shared<InputActionAsset>();
    Reader reader{std::string(label), {}};
    if (!reader.Document(doc, *asset)) {
        return R::Fail(reader.error);
    }
    return std::shared_ptr<const InputActionAsset>(std::move(asset));
}

Result<std::shared_ptr<const InputActionAsset>> InputActionAsset::Load(const std::filesystem::path& file,
                                                                       std::string_view label) {
    Result<std::string> text = ReadFile(file, label);
    if (!text) {
        return Result<std::shared_ptr<const InputActionAsset>>::Fail(text.error());
    }
    return Parse(text.value(), label);
}

// The cache is keyed by the full path, so another assets directory gets its own load, while later
// edits to a file already loaded are not picked up.
std::shared_ptr<const InputActionAsset> InputActionAsset::Default() {
    static std::map<std::filesystem::path, std::shared_ptr<const InputActionAsset>> loaded;
    std::filesystem::path file = Paths::AssetsDir() / "config" / "input.json";
    // This is a reference into the map, so the assignments below fill the cache. A new entry
    // starts as null, which marks a file not yet tried.
    auto& asset = loaded[file];
    if (!asset) {
        auto result = Load(file, "config/input.json");
        if (result) {
            asset = result.value();
        } else {
            Log::Error("Input: {}; no action maps", result.error());
            // Storing an empty asset instead of null keeps the failed load from being repeated and
            // spares callers a null check. Its dead zone and press point are the defaults.
            asset = std::make_shared<const InputActionAsset>();
        }
    }
    return asset;
}

} // namespace engine
