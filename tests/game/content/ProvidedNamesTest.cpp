// Every name the game's data hands to a lookup is provided by something: each sprite, texture, term,
// sound, clip, animator controller, template and scene named by a scene, a generated map, a template
// or a component's own default resolves the way the game resolves it at run time. A name nothing
// provides draws as plain colour, shows its key, stays silent or loads nothing, and only a log line
// says so.
#include "engine/animation/AnimationAssets.h"
#include "engine/audio/AudioAssets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavMeshWalker.h"
#include "engine/ui/UISprites.h"
#include "game/audio/MusicManager.h"
#include "game/ui/UiLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// A kind is half of the key under which a name is kept, so the same text can be demanded both as a
// sprite and as a texture. A new kind needs a case in KindName and in Provided, and a place in the
// list of kinds the first test counts.
enum class Kind { Sprite, Texture, Term, Sound, Clip, Controller, Template, Scene };

// The switch has no default, so a compiler can warn about a kind without a name here. The last
// return serves only a value outside the enum.
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Sprite:
        return "sprite";
    case Kind::Texture:
        return "texture";
    case Kind::Term:
        return "term";
    case Kind::Sound:
        return "sound";
    case Kind::Clip:
        return "clip";
    case Kind::Controller:
        return "animator controller";
    case Kind::Template:
        return "template";
    case Kind::Scene:
        return "scene";
    }
    return "?";
}

// Which text fields name what. A component's own row wins over the "*" row of the same field; a text
// field in neither that holds "ui/..." names an interface picture. Fields typed as template names are
// known from the registry and need no row.
struct NamingField {
    const char* component;
    // For a value inside a record this is the record's inner field, not the field that holds the
    // record, while the component stays the outer one. The elements of an array go by the array's
    // field name.
    const char* field;
    Kind kind;
};
// A "sprite" text is a texture on SpriteRenderer and an interface picture on any other component.
// "clip" has no "*" row, so on a component not listed here it is passed over unless its value
// starts with "ui/".
const NamingField kNamingFields[] = {
    {"*", "sprite", Kind::Sprite},
    {"*", "uiSprite", Kind::Sprite},
    {"*", "skinRectSprite", Kind::Sprite},
    {"*", "carSprite", Kind::Sprite},
    {"*", "crownSprites", Kind::Sprite},
    {"*", "whiteRect", Kind::Sprite},
    {"*", "image", Kind::Sprite}, // the daily bonus rows; object fields of that name are references
    {"SpriteRenderer", "sprite", Kind::Texture},
    {"*", "powerUpSprite", Kind::Texture},
    {"RawImage", "texture", Kind::Texture},
    {"Camera", "targetTexture", Kind::Texture},
    {"*", "term", Kind::Term},
    {"*", "localizedTips", Kind::Term},
    {"*", "audioClip", Kind::Sound},
    {"*", "menuMusic", Kind::Sound},
    {"*", "typeClips", Kind::Sound},
    {"AudioSourceComponent", "clip", Kind::Sound},
    {"Animation", "clip", Kind::Clip},
    {"Animation", "clips", Kind::Clip},
    {"Animator", "controller", Kind::Controller},
    {"*", "levelToLoad", Kind::Scene},
    {"LevelPreferences", "resourceName", Kind::Scene},
    {"CarPreferences", "resourceName", Kind::Template},
    {"*", "carResourceName", Kind::Template},
    {"*", "projectilePrefab", Kind::Template},
    {"*", "projectileGrayPrefab", Kind::Template},
    {"*", "tierRewardPrefab", Kind::Template},
    {"*", "lastSaveScreen", Kind::Template},
    {"PopupManager", "simplePopup", Kind::Template},
    {"PopupManager", "dailyBonusPopup", Kind::Template},
    {"PopupManager", "energyRefillPopup", Kind::Template},
    {"PopupManager", "rateAppPopup", Kind::Template},
    {"PopupManager", "unlockItemPopup", Kind::Template},
    {"PopupManager", "leavingCarSalePopup", Kind::Template},
    {"PopupManager", "iCloudPopup", Kind::Template},
    {"PopupManager", "freeCarPopup", Kind::Template},
    {"PopupManager", "quitPopup", Kind::Template},
    {"PopupManager", "mpRewardPopup", Kind::Template},
    {"PopupManager", "gdprPopup", Kind::Template},
};

// Scenes the code loads by name. The team lobby and the team rounds' interfaces come with team play;
// until then a load of them fails and leaves the menu as it was.
const std::vector<std::string> kScenesLoadedByCode = {"Startup",
                                                      "Loader",
                                                      "GameGUI",
                                                      quillory::UiLoader::MENU_SCENE,
                                                      quillory::UiLoader::OVERSCAN_SCENE,
                                                      quillory::UiLoader::MP_LOBBY_SCENE};

// The build supplies this folder through a macro. The term scan also relies on its place in the
// tree, as it looks for the game's sources beside it.
const std::filesystem::path kAssets(QUILLORY_ASSETS_DIR);

// Parsing runs with exceptions off, so broken JSON yields a discarded value instead of throwing. A
// file that cannot be opened is recorded as a failure, but the test goes on.
nlohmann::json Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    return nlohmann::json::parse(in, nullptr, false);
}

std::vector<std::filesystem::path> JsonFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // With an error code the iterator does not throw on a folder that cannot be opened but starts
    // at its end, so the list comes back empty. A caller for whom that is an error has to check
    // for it.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The generated maps' street graphs sit beside them and are no scenes.
        if (entry.path().extension() == ".json" && name.find(".streets.") == std::string::npos) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified, and sorting keeps the files in the same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// Works in two steps: the Add, Visit and Walk methods gather names with the places that use them,
// then Missing asks Provided about each distinct name once. Nothing is resolved while gathering,
// so Missing has to be called after the last walk.
class Names {
public:
    // The term table is loaded here because Provided needs both the languages and the terms. The
    // table is const, and operator[] on a const value requires the key to exist, so the file must
    // hold "languages" and "terms".
    Names() {
        const nlohmann::json table = Read(kAssets / "text" / "terms.json");
        for (const auto& language : table["languages"]) {
            languages.push_back(language["name"].get<std::string>());
        }
        terms = table["terms"];
    }

    void Add(Kind kind, const std::string& name, const std::string& where) {
        // An empty text is a field left unset and asks for nothing.
        if (!name.empty()) {
            named[{kind, name}].insert(where);
        }
    }

    // A text field's value, by the field's row.
    void AddField(const std::string& component, const std::string& field, const std::string& value,
                  const std::string& where) {
        const NamingField* row = nullptr;
        for (const NamingField& f : kNamingFields) {
            // A "*" row is taken only while nothing has been found, and a component's own row
            // replaces whatever was. The order of the table therefore does not matter:
            // SpriteRenderer.sprite meets the "*" row first and still ends up as a texture.
            if (f.field == field && (f.component == component || (!row && std::string(f.component) == "*"))) {
                row = &f;
            }
        }
        if (row) {
            Add(row->kind, value, where + " " + component + "." + field);
        } else if (value.rfind("ui/", 0) == 0) {
            // Searching backwards from position 0 can match only at the very start, so a text with
            // "ui/" further inside does not count.
            Add(Kind::Sprite, value, where + " " + component + "." + field);
        }
    }

    // One authored value of a described field.
    void Visit(const nlohmann::json& value, const engine::TypeDesc& type, const std::string& component,
               const std::string& field, const std::string& where) {
        // The field's registered type steers the walk, not the JSON. A value whose shape does not
        // fit its type is passed over without a failure.
        switch (type.kind) {
        case engine::ValueKind::String:
            if (value.is_string()) {
                AddField(component, field, value.get<std::string>(), where);
            }
            break;
        case engine::ValueKind::TemplateRef:
            if (value.is_string()) {
                // The type alone proves this is a template name, so kNamingFields is not
                // consulted.
                Add(Kind::Template, value.get<std::string>(), where + " " + component + "." + field);
            }
            break;
        case engine::ValueKind::Array:
            if (value.is_array()) {
                for (const auto& element : value) {
                    // The field name is handed on unchanged, so one row for "crownSprites" covers
                    // each of its elements.
                    Visit(element, *type.element, component, field, where);
                }
            }
            break;
        case engine::ValueKind::Record:
            if (value.is_object()) {
                for (auto it = value.begin(); it != value.end(); ++it) {
                    // From here the inner key is the field name, which lets a "*" row match at any
                    // depth. Keys the record does not describe are skipped.
                    if (const engine::FieldDesc* inner = type.record->Find(it.key())) {
                        Visit(it.value(), *inner->type, component, it.key(), where);
                    }
                }
            }
            break;
        default:
            break;
        }
    }

    // The same for a value in memory: a component's default.
    void VisitDefault(void* value, const engine::TypeDesc& type, const std::string& component,
                      const std::string& field) {
        // AddField appends the component and field, so a report reads "the default of
        // PopupManager.quitPopup".
        const std::string where = "the default of";
        switch (type.kind) {
        case engine::ValueKind::String:
            // The cast holds only because the descriptor's kind says what lies behind the untyped
            // pointer. A kind registered for a different C++ type would make this read the wrong
            // memory.
            AddField(component, field, *static_cast<const std::string*>(value), where);
            break;
        case engine::ValueKind::TemplateRef:
            Add(Kind::Template, static_cast<const engine::TemplateRef*>(value)->name,
                where + " " + component + "." + field);
            break;
        case engine::ValueKind::Array:
            for (size_t i = 0; i < type.size(value); ++i) {
                // The array's C++ element type is not known here, so its length and elements are
                // reached through the functions of the descriptor.
                VisitDefault(type.at(value, i), *type.element, component, field);
            }
            break;
        case engine::ValueKind::Record:
            for (const engine::FieldDesc& inner : type.record->fields) {
                VisitDefault(inner.access(value), *inner.type, component, inner.name);
            }
            break;
        default:
            break;
        }
    }

    // Goes down the tree depth first and builds a path such as "Canvas/Panel/Button", so a report
    // points to one place in the file. An object without a name appears as "?".
    void WalkObject(const nlohmann::json& object, const std::string& file, const std::string& parent) {
        const std::string path =
            parent.empty() ? object.value("name", "?") : parent + "/" + object.value("name", "?");
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            const std::string type = component.value("type", "");
            const engine::ComponentType* described = engine::ComponentRegistry::Find(type);
            if (!described) {
                // Without a registered type there is no telling which fields hold names. The
                // component is noted for a check of its own and skipped, while the object's other
                // components and its children are still walked.
                unknownComponents.insert(file + ": " + path + ": " + type);
                continue;
            }
            for (auto it = component.begin(); it != component.end(); ++it) {
                // Keys the type does not describe, such as a "type" entry that is not a field,
                // find no descriptor and are ignored.
                if (const engine::FieldDesc* f = described->fields.Find(it.key())) {
                    Visit(it.value(), *f->type, type, it.key(), file + ": " + path);
                }
            }
        }
        for (const auto& child : object.value("children", nlohmann::json::array())) {
            WalkObject(child, file, path);
        }
    }

    void WalkFile(const std::filesystem::path& file, const std::string& label) {
        const nlohmann::json doc = Read(file);
        // A fatal assertion leaves only this function, so an unreadable file fails the test while
        // the caller goes on to the next one.
        ASSERT_FALSE(doc.is_discarded()) << label;
        for (const auto& object : doc.value("objects", nlohmann::json::array())) {
            WalkObject(object, label, "");
        }
    }

    void WalkController(const std::filesystem::path& file, const std::string& label) {
        const nlohmann::json doc = Read(file);
        for (const auto& state : doc.value("states", nlohmann::json::array())) {
            // A state may lack a clip or hold something other than text there, and such a state
            // names nothing. Controllers are not made of components, so they need this walk
            // instead of WalkObject.
            if (state.contains("clip") && state["clip"].is_string()) {
                Add(Kind::Clip, state["clip"], label + ": state " + state.value("name", "?"));
            }
        }
    }

    bool Provided(Kind kind, const std::string& name) const {
        // Passing an error code makes the file checks answer false for a path that cannot be
        // examined, where the other overload would throw.
        std::error_code ec;
        switch (kind) {
        case Kind::Sprite:
            return engine::ui::UISprites::Find(name) != nullptr;
        case Kind::Texture:
            // Either source is enough: an image file, or the description of a render texture,
            // which has no image on disk.
            return bool(engine::Paths::Find("textures", name + ".png")) ||
                   std::filesystem::is_regular_file(kAssets / "rendertextures" / (name + ".json"), ec);
        case Kind::Term:
            if (!terms.contains(name)) {
                return false;
            }
            // A term counts only when every language has a text for it. One filled in for eleven
            // of twelve languages is reported like one that is absent altogether, and an empty
            // text is no better than none.
            for (const std::string& language : languages) {
                const auto& entry = terms[name];
                if (!entry.contains(language) || !entry[language].is_string() ||
                    entry[language].get<std::string>().empty()) {
                    return false;
                }
            }
            return true;
        case Kind::Sound:
            // Only the file's presence is checked here, as for templates; the sound itself is not
            // decoded.
            return std::filesystem::is_regular_file(engine::AudioAssets::SoundPath(name), ec);
        case Kind::Clip:
            return engine::AnimationAssets::FindClip(name) != nullptr;
        case Kind::Controller:
            return engine::AnimationAssets::FindController(name) != nullptr;
        case Kind::Template:
            return std::filesystem::is_regular_file(kAssets / "templates" / (name + ".json"), ec);
        case Kind::Scene:
            return engine::SceneManager::Exists(name);
        }
        return false;
    }

    // "kind name (first place it is named, and how many more)" for every name nothing provides.
    std::vector<std::string> Missing() const {
        // The map is ordered by kind and then by name, so the report comes out grouped by kind.
        // Add creates an entry together with its first place, so places.begin() can be read
        // without a check. Three places give the first in alphabetical order "and 2 more".
        std::vector<std::string> missing;
        for (const auto& [key, places] : named) {
            if (!Provided(key.first, key.second)) {
                missing.push_back(
                    std::string(KindName(key.first)) + " \"" + key.second + "\" (" + *places.begin() +
                    (places.size() > 1 ? " and " + std::to_string(places.size() - 1) + " more" : "") + ")");
            }
        }
        return missing;
    }

    // Counts distinct names, not uses: a sprite named in ten scenes adds one.
    size_t Count(Kind kind) const {
        size_t n = 0;
        for (const auto& entry : named) {
            n += entry.first.first == kind ? 1 : 0;
        }
        return n;
    }

    // The names double as the keys under which each term's entry holds its translations.
    std::vector<std::string> languages;
    nlohmann::json terms;
    // Maps each kind and name to the places that use it. Both levels drop duplicates, so the same
    // place met twice is listed once.
    std::map<std::pair<Kind, std::string>, std::set<std::string>> named;
    // Holds texts of the form "file: object path: type", kept apart from the names because an
    // unregistered component hides the names it carries.
    std::set<std::string> unknownComponents;
};

// Each entry starts with its own line break, so the list can follow directly on a message and an
// empty list adds nothing.
std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += "\n  " + line;
    }
    return all;
}

TEST(ProvidedNamesTest, EveryNameTheScenesTemplatesAndDefaultsGiveIsProvided) {
    // Cleared first so that sprites registered by an earlier test in the same program cannot make
    // a name look provided.
    engine::ui::UISprites::Clear();
    // The game registers the walkers with its navigation system; this program has none running.
    (void)engine::ComponentRegistry::Find(typeid(engine::NavMeshWalker));
    Names names;
    // This guards the term check: with no languages the loop in Provided would have nothing to
    // test and would accept any listed term. Adding a language means changing this number.
    ASSERT_EQ(names.languages.size(), 12u);
    for (const auto& file : JsonFiles(kAssets / "scenes")) {
        names.WalkFile(file, "scenes/" + file.filename().string());
    }
    const auto maps = JsonFiles(engine::Paths::GeneratedDir() / "scenes");
    // A missing folder gives an empty list, and without this assertion the maps would simply go
    // unwalked and the test could still pass.
    ASSERT_FALSE(maps.empty()) << "the generated maps are missing";
    for (const auto& file : maps) {
        names.WalkFile(file, "generated scenes/" + file.filename().string());
    }
    for (const auto& file : JsonFiles(kAssets / "templates")) {
        names.WalkFile(file, "templates/" + file.filename().string());
    }
    for (const auto& file : JsonFiles(kAssets / "animations" / "controllers")) {
        names.WalkController(file, "animations/controllers/" + file.filename().string());
    }
    for (const engine::ComponentType* type : engine::ComponentRegistry::All()) {
        // A type without a create function offers no instance to read defaults from.
        if (!type->create) {
            continue;
        }
        std::unique_ptr<engine::Component> made = type->create();
        // The field accessors take an untyped pointer, so the address has to come from the type's
        // own self function and not straight from the base pointer. The component must stay alive
        // while its fields are visited.
        void* self = type->self(made.get());
        for (const engine::FieldDesc& field : type->fields.fields) {
            names.VisitDefault(field.access(self), *field.type, type->name, field.name);
        }
    }
    for (const std::string& scene : kScenesLoadedByCode) {
        names.Add(Kind::Scene, scene, "loaded by name in code");
    }
    // The walk reaches every kind of name, so a renamed field cannot quietly empty a kind.
    for (Kind kind : {Kind::Sprite, Kind::Texture, Kind::Term, Kind::Sound, Kind::Clip, Kind::Controller,
                      Kind::Template, Kind::Scene}) {
        EXPECT_GT(names.Count(kind), 0u) << KindName(kind);
    }
    EXPECT_TRUE(names.unknownComponents.empty())
        << "components no type registers:"
        << Lines({names.unknownComponents.begin(), names.unknownComponents.end()});
    // Asked only now, when the files, the defaults and the scenes named by code have all been
    // gathered.
    const std::vector<std::string> missing = names.Missing();
    EXPECT_TRUE(missing.empty()) << missing.size() << " names nothing provides:" << Lines(missing);
}

// Terms the code names as literals: SetTerm(text, "CLAIM"), GetTranslation("BONUS"), a term chosen
// in a ternary or an assignment to a text's term. Read from the sources, as nothing else lists them.
TEST(ProvidedNamesTest, EveryTermTheCodeNamesIsTranslated) {
    Names names;
    const std::filesystem::path sources = kAssets.parent_path() / "game";
    // Searched anywhere in the line, so "Term(" also finds SetTerm( and the like. The lone word
    // "term" has to stand by itself, so "terms" does not match.
    const std::regex naming(R"((GetTranslation|Term)\(|\bterm\b)");
    // The second group is the text between the quotes, with escaped quotes allowed inside. The
    // first and third groups match only if a plus sign joins the literal to something else. The
    // pattern itself contains a bracket followed by a quote, which would end a plain raw string
    // early, hence the "re" delimiter.
    const std::regex literal(R"re((\+\s*)?"((?:[^"\\]|\\.)*)"(\s*\+)?)re");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        // Each line is judged alone: a literal is seen only if a naming word stands on the same
        // line, so a call broken before its term is not covered. Numbers start at 1 to match an
        // editor.
        for (int number = 1; std::getline(in, line); ++number) {
            // Log messages and lines that begin with a comment are left out, as their quoted words
            // are not terms. On an empty line both searches find nothing and compare equal, so it
            // is skipped as well.
            if (line.find("Log::") != std::string::npos || line.find("//") == line.find_first_not_of(" ") ||
                !std::regex_search(line, naming)) {
                continue;
            }
            for (auto it = std::sregex_iterator(line.begin(), line.end(), literal);
                 it != std::sregex_iterator(); ++it) {
                // SetTerm(text, "CLAIM") yields CLAIM here, while a literal with a plus on either
                // side is dropped just below.
                const std::string text = (*it)[2];
                // Parts of a path or of a composed text, and format strings, are no terms.
                if ((*it)[1].matched || (*it)[3].matched ||
                    text.find_first_not_of(' ') == std::string::npos || text.find('{') != std::string::npos) {
                    continue;
                }
                names.Add(Kind::Term, text,
                          std::filesystem::relative(entry.path(), sources).string() + ":" +
                              std::to_string(number));
            }
        }
    }
    // A scan that finds nothing would report nothing missing, so a wrong folder or an outdated
    // pattern has to fail here.
    ASSERT_GT(names.Count(Kind::Term), 20u) << "the source scan finds the terms the popups name";
    const std::vector<std::string> missing = names.Missing();
    EXPECT_TRUE(missing.empty()) << missing.size() << " terms the code names are missing:" << Lines(missing);
}

// Every sound the sound table's rows stand for has a row, as the code plays them by their type.
TEST(ProvidedNamesTest, TheSoundTableHasARowPerSoundType) {
    const nlohmann::json loader = Read(kAssets / "scenes" / "Loader.json");
    std::vector<size_t> rows;
    // A std::function, because the lambda has to call itself by name to go down into the children.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& object) {
        for (const auto& component : object.value("components", nlohmann::json::array())) {
            if (component.value("type", "") == "MusicManager") {
                // A manager without a "sounds" list counts as zero rows, so it fails the
                // comparison below and is not overlooked.
                rows.push_back(component.value("sounds", nlohmann::json::array()).size());
            }
        }
        for (const auto& child : object.value("children", nlohmann::json::array())) {
            walk(child);
        }
    };
    for (const auto& object : loader["objects"]) {
        walk(object);
    }
    // Exactly one manager may exist in the scene, and the assertion also makes rows[0] valid to
    // read.
    ASSERT_EQ(rows.size(), 1u);
    // A new sound type has to come with a row in the Loader scene, or the two counts part. Only
    // the number is compared, not the order of the rows.
    EXPECT_EQ(rows[0], static_cast<size_t>(quillory::MusicManager::SOUND_TYPE_COUNT));
}

} // namespace
