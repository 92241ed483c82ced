/*
 * Turns the JSON text of a controller into an AnimatorController whose transitions and conditions
 * refer to states and parameters by index. Parse works in a fixed order because later steps look
 * up what earlier ones stored: parameters, states without their transitions, the transitions, then
 * the default state. A faulty piece is added to the shared Report and dropped or given a fallback
 * while its siblings are still read, so a result can hold both a controller and errors. Text that
 * does not parse, a root that is not an object, or no usable state gives no controller.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/animation/detail/AnimationJson.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using namespace animation_json;

namespace {

// Stops at the first key outside the known list, so an object with two misspelled fields reports
// one of them per load. The callers for parameters, conditions, transitions and states drop the
// object on false.
bool KnownKeys(const json& j, std::initializer_list<const char*> known, const std::string& path,
               std::string_view what, Report& report) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; })) {
            report.Add(At(path, it.key()), fmt::format("unknown field of {}", what));
            return false;
        }
    }
    return true;
}

// On false, out may be partly filled; ParseParameters then discards it. The type must be settled
// before the default is read, since it decides which of the three default fields is set.
bool ParseParameter(const json& j, AnimatorControllerParameter& out, const std::string& path,
                    Report& report) {
    if (!j.is_object()) {
        report.Expected(path, "an object", j);
        return false;
    }
    if (!KnownKeys(j, {"name", "type", "default"}, path, "a parameter", report)) {
        return false;
    }
    // The contains test has to come first: reading a missing key with [] on a const json object is
    // undefined. In the report, value() supplies null for an absent name, so there is still
    // something to show.
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get_ref<const std::string&>().empty()) {
        report.Expected(At(path, "name"), "a parameter name", j.value("name", json()));
        return false;
    }
    out.name = j["name"].get<std::string>();
    const std::string type = j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
    if (type == "Trigger") {
        out.type = AnimatorControllerParameterType::Trigger;
    } else if (type == "Bool") {
        out.type = AnimatorControllerParameterType::Bool;
    } else if (type == "Int") {
        out.type = AnimatorControllerParameterType::Int;
    } else if (type == "Float") {
        out.type = AnimatorControllerParameterType::Float;
    } else {
        report.Expected(At(path, "type"), "Trigger, Bool, Int or Float", j.value("type", json()));
        return false;
    }
    // Without a default the struct's own zero or false stays in place, and a default of the wrong
    // kind drops the whole parameter.
    if (j.contains("default")) {
        const json& d = j["default"];
        const std::string at = At(path, "default");
        switch (out.type) {
        case AnimatorControllerParameterType::Trigger:
            report.Add(at, "a trigger has no default");
            return false;
        case AnimatorControllerParameterType::Bool:
            if (!d.is_boolean()) {
                report.Expected(at, "a bool", d);
                return false;
            }
            out.defaultBool = d.get<bool>();
            break;
        case AnimatorControllerParameterType::Int:
            // The range is checked as long long before the cast, so 3000000000 is refused instead
            // of being cut down to an int. A default written as 2.0 is refused too, because JSON
            // stores it as a floating-point number.
            if (!d.is_number_integer() || d.get<long long>() < std::numeric_limits<int>::min() ||
                d.get<long long>() > std::numeric_limits<int>::max()) {
                report.Expected(at, "an int", d);
                return false;
            }
            out.defaultInt = static_cast<int>(d.get<long long>());
            break;
        case AnimatorControllerParameterType::Float:
            if (!ReadFloat(d, out.defaultFloat) || !std::isfinite(out.defaultFloat)) {
                report.Expected(at, "a number", d);
                return false;
            }
            break;
        }
    }
    return true;
}

// Resolves the parameter name to an index into c.parameters, so the parameters must have been
// parsed already. A parameter dropped earlier for its own error is reported here again as missing,
// and takes the conditions that use it along.
bool ParseCondition(const json& j, const AnimatorController& c, AnimatorCondition& out,
                    const std::string& path, Report& report) {
    if (!j.is_object()) {
        report.Expected(path, "an object", j);
        return false;
    }
    if (!KnownKeys(j, {"parameter", "mode", "threshold"}, path, "a condition", report)) {
        return false;
    }
    if (!j.contains("parameter") || !j["parameter"].is_string()) {
        report.Expected(At(path, "parameter"), "a parameter name", j.value("parameter", json()));
        return false;
    }
    const std::string name = j["parameter"].get<std::string>();
    out.parameter = c.FindParameter(name);
    if (out.parameter < 0) {
        report.Add(At(path, "parameter"), fmt::format("no parameter \"{}\"", name));
        return false;
    }
    static const std::pair<const char*, AnimatorConditionMode> modes[] = {
        {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
    // With no mode the condition keeps If, which suits a Bool or a Trigger; on an Int or Float
    // parameter the check below then refuses it.
    if (j.contains("mode")) {
        const json& m = j["mode"];
        auto found = std::find_if(std::begin(modes), std::end(modes), [&](const auto& e) {
            return m.is_string() && m.get_ref<const std::string&>() == e.first;
        });
        if (found == std::end(modes)) {
            report.Expected(At(path, "mode"), "If, IfNot, Greater, Less, Equals or NotEqual", m);
            return false;
        }
        out.mode = found->second;
    }
    const auto type = c.parameters[static_cast<size_t>(out.parameter)].type;
    // Pairs the mode with the parameter type: Trigger takes If, Bool takes If and IfNot, Float
    // takes Greater and Less, and Int takes Greater, Less, Equals and NotEqual. Holds relies on
    // this, because it reads the bool for If and IfNot and a number for the other modes without
    // checking the type again.
    const bool fits =
        type == AnimatorControllerParameterType::Trigger ? out.mode == AnimatorConditionMode::If
        : type == AnimatorControllerParameterType::Bool
            ? (out.mode == AnimatorConditionMode::If || out.mode == AnimatorConditionMode::IfNot)
        : type == AnimatorControllerParameterType::Float
            ? (out.mode == AnimatorConditionMode::Greater || out.mode == AnimatorConditionMode::Less)
            : (out.mode != AnimatorConditionMode::If && out.mode != AnimatorConditionMode::IfNot);
    if (!fits) {
        report.Add(At(path, "mode"), fmt::format("does not suit parameter \"{}\"", name));
        return false;
    }
    // A missing threshold leaves 0, so Greater alone on an Int means "above zero". If and IfNot
    // accept a threshold, but Holds does not look at it for them.
    if (j.contains("threshold")) {
        if (!ReadFloat(j["threshold"], out.threshold) || !std::isfinite(out.threshold)) {
            report.Expected(At(path, "threshold"), "a number", j["threshold"]);
            return false;
        }
    }
    return true;
}

// Resolves the destination to an index into c.states, so it may run only once the state list is
// complete. anyState decides just which keys are accepted; the rest is read alike for both kinds.
bool ParseTransition(const json& j, const AnimatorController& c, AnimatorStateTransition& out,
                     const std::string& path, bool anyState, Report& report) {
    if (!j.is_object()) {
        report.Expected(path, "an object", j);
        return false;
    }
    if (anyState
            ? !KnownKeys(j, {"to", "conditions", "hasExitTime", "exitTime", "canTransitionToSelf"}, path,
                         "a transition", report)
            : !KnownKeys(j, {"to", "conditions", "hasExitTime", "exitTime"}, path, "a transition", report)) {
        return false;
    }
    if (!j.contains("to") || !j["to"].is_string()) {
        report.Expected(At(path, "to"), "a state name", j.value("to", json()));
        return false;
    }
    const std::string to = j["to"].get<std::string>();
    out.destination = c.FindState(to);
    if (out.destination < 0) {
        report.Add(At(path, "to"), fmt::format("no state \"{}\"", to));
        return false;
    }
    // One loop serves both flags: for an ordinary transition the key check above has already
    // refused canTransitionToSelf, so that flag can be met here only on an any-state one.
    for (const char* flag : {"hasExitTime", "canTransitionToSelf"}) {
        if (j.contains(flag)) {
            if (!j[flag].is_boolean()) {
                report.Expected(At(path, flag), "a bool", j[flag]);
                return false;
            }
            (std::string_view(flag) == "hasExitTime" ? out.hasExitTime : out.canTransitionToSelf) =
                j[flag].get<bool>();
        }
    }
    // Values above 1 are allowed and count passes of a looping clip: 2.5 is halfway through the
    // third pass. exitTime has no effect unless hasExitTime is also true.
    if (j.contains("exitTime")) {
        if (!ReadFloat(j["exitTime"], out.exitTime) || !std::isfinite(out.exitTime) || out.exitTime < 0.0f) {
            report.Expected(At(path, "exitTime"), "a normalized time of 0 or more", j["exitTime"]);
            return false;
        }
    }
    if (j.contains("conditions")) {
        const json& conditions = j["conditions"];
        if (!conditions.is_array()) {
            report.Expected(At(path, "conditions"), "an array", conditions);
            return false;
        }
        // One bad condition drops the whole transition. Keeping it with the remaining conditions
        // would let it fire in cases the file meant to exclude.
        for (size_t i = 0; i < conditions.size(); ++i) {
            AnimatorCondition condition;
            if (!ParseCondition(conditions[i], c, condition, At(At(path, "conditions"), i), report)) {
                return false;
            }
            out.conditions.push_back(condition);
        }
    }
    // Holds accepts a transition with neither conditions nor an exit time at once, so its source
    // state would be left on the first step.
    if (out.conditions.empty() && !out.hasExitTime) {
        report.Add(path, "a transition needs a condition or an exit time");
        return false;
    }
    return true;
}

void ParseParameters(const json& doc, AnimatorController& c, Report& report) {
    if (!doc.contains("parameters")) {
        return;
    }
    const json& params = doc["parameters"];
    if (!params.is_array()) {
        report.Expected("parameters", "an array", params);
        return;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        AnimatorControllerParameter p;
        if (!ParseParameter(params[i], p, At("parameters", i), report)) {
            continue;
        }
        // The first parameter of a name wins and the later one is dropped, whatever its type,
        // because FindParameter could not reach a second entry.
        if (c.FindParameter(p.name) >= 0) {
            report.Add(At(At("parameters", i), "name"), fmt::format("\"{}\" is listed twice", p.name));
            continue;
        }
        c.parameters.push_back(std::move(p));
    }
}

// One state by its name, speed and clip; false when it is left out.
bool ParseState(const json& s, const std::string& path, const AnimatorController& c,
                const AnimatorController::ClipFinder& findClip, AnimatorState& state, Report& report) {
    if (!s.is_object()) {
        report.Expected(path, "an object", s);
        return false;
    }
    if (!KnownKeys(s, {"name", "clip", "speed", "transitions"}, path, "a state", report)) {
        return false;
    }
    if (!s.contains("name") || !s["name"].is_string() || s["name"].get_ref<const std::string&>().empty()) {
        report.Expected(At(path, "name"), "a state name", s.value("name", json()));
        return false;
    }
    state.name = s["name"].get<std::string>();
    // Compares with the states already kept in c, so the earlier of two equal names stays. A state
    // dropped for an error does not reserve its name.
    if (c.FindState(state.name) >= 0) {
        report.Add(At(path, "name"), fmt::format("\"{}\" is listed twice", state.name));
        return false;
    }
    if (s.contains("speed")) {
        // A bad speed does not cost the state. The reset to 1 matters because ReadFloat may
        // already have stored a value that is not finite.
        if (!ReadFloat(s["speed"], state.speed) || !std::isfinite(state.speed)) {
            report.Expected(At(path, "speed"), "a number", s["speed"]);
            state.speed = 1.0f;
        }
    }
    if (s.contains("clip")) {
        if (!s["clip"].is_string()) {
            report.Expected(At(path, "clip"), "a clip name", s["clip"]);
        } else {
            const std::string clipName = s["clip"].get<std::string>();
            // An empty finder counts as finding nothing. The state is kept without a motion, so
            // transitions that name it still resolve. A state with no clip field at all ends up
            // the same way, but without an error.
            state.motion = findClip ? findClip(clipName) : nullptr;
            if (!state.motion) {
                report.Add(At(path, "clip"), fmt::format("no clip \"{}\"", clipName));
            }
        }
    }
    return true;
}

// The states by name alone, so transitions may lead to states listed after them; returns the
// index in states of each state kept.
std::vector<size_t> ParseStates(const json& states, AnimatorController& c,
                                const AnimatorController::ClipFinder& findClip, Report& report) {
    // Maps kept states back to their place in the file. With three entries of which the second is
    // faulty, c.states has two elements and sources is {0, 2}, so c.states[1] came from states[2].
    std::vector<size_t> sources;
    for (size_t i = 0; i < states.size(); ++i) {
        AnimatorState state;
        if (ParseState(states[i], At("states", i), c, findClip, state, report)) {
            c.states.push_back(std::move(state));
            sources.push_back(i);
        }
    }
    return sources;
}

// Second pass over the states, run once all names are known. k indexes c.states and sources[k] the
// JSON array; error paths use the latter so that they match the file. Here sources must come from
// ParseStates on the same array, with c.states unchanged since.
void ParseStateTransitions(const json& states, const std::vector<size_t>& sources, AnimatorController& c,
                           Report& report) {
    for (size_t k = 0; k < sources.size(); ++k) {
        const json& s = states[sources[k]];
        if (!s.contains("transitions")) {
            continue;
        }
        const std::string path = At(At("states", sources[k]), "transitions");
        const json& list = s["transitions"];
        if (!list.is_array()) {
            report.Expected(path, "an array", list);
            continue;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            AnimatorStateTransition t;
            if (ParseTransition(list[i], c, t, At(path, i), false, report)) {
                c.states[k].transitions.push_back(std::move(t));
            }
        }
    }
}

// File order is kept and matters: Update takes the first any-state transition that holds, and
// tries these before the current state's own.
void ParseAnyState(const json& doc, AnimatorController& c, Report& report) {
    if (!doc.contains("anyState")) {
        return;
    }
    const json& list = doc["anyState"];
    if (!list.is_array()) {
        report.Expected("anyState", "an array", list);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        AnimatorStateTransition t;
        if (ParseTransition(list[i], c, t, At("anyState", i), true, report)) {
            c.anyStateTransitions.push_back(std::move(t));
        }
    }
}

// Needs at least one state in c, since the message reads states[0]; Parse has returned by then if
// there is none. A missing field leaves index 0 without an error, and an unknown or non-string one
// leaves it with an error.
void ParseDefaultState(const json& doc, AnimatorController& c, Report& report) {
    if (!doc.contains("defaultState")) {
        return;
    }
    const json& d = doc["defaultState"];
    int index = d.is_string() ? c.FindState(d.get<std::string>()) : -1;
    if (index < 0) {
        report.Add("defaultState",
                   fmt::format("no state {}; starting in \"{}\"", d.dump(), c.states[0].name));
    } else {
        c.defaultState = index;
    }
}

} // namespace

// An exact, case-sensitive match on the bare name; a prefix such as a layer name is not stripped
// here.
int AnimatorController::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == stateName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameterName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A non-null controller does not mean a clean load: callers that care about dropped pieces must
// look at errors as well.
AnimatorController::ParseResult AnimatorController::Parse(std::string name, std::string_view text,
                                                          std::string_view label,
                                                          const ClipFinder& findClip) {
    ParseResult result;
    Report report{std::string(label), {}};
    // Ends parsing with no controller, but hands over the errors collected so far too, so problems
    // found in the parameters are not lost when the states turn out unusable.
    auto fail = [&](const std::string& path, const std::string& message) {
        report.Add(path, message);
        result.errors = std::move(report.errors);
        return std::move(result);
    };
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        result.errors.push_back(parsed.error());
        return result;
    }
    const json& doc = parsed.value();
    if (!doc.is_object()) {
        return fail("", "a controller is an object");
    }
    // The result is ignored on purpose of the flow here: an unknown top-level field is reported,
    // and the rest of the controller still loads.
    KnownKeys(doc, {"parameters", "defaultState", "states", "anyState"}, "", "a controller", report);
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    c->label = std::string(label);

    ParseParameters(doc, *c, report);
    // The null fallback is not an array, so a missing states field and one of the wrong type end
    // in the same error.
    const json states = doc.contains("states") ? doc["states"] : json();
    if (!states.is_array() || states.empty()) {
        return fail("states", "expected a non-empty array of states");
    }
    const std::vector<size_t> sources = ParseStates(states, *c, findClip, report);
    // Later steps count on a state existing: default index 0 must be valid, and ParseDefaultState
    // names states[0].
    if (c->states.empty()) {
        return fail("states", "no usable state");
    }
    ParseStateTransitions(states, sources, *c, report);
    ParseAnyState(doc, *c, report);
    ParseDefaultState(doc, *c, report);
    result.controller = std::move(c);
    result.errors = std::move(report.errors);
    return result;
}

} // namespace engine
