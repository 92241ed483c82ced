/*
 * Runs the scene system end to end: JSON text goes in, and the tests look at the objects, fields,
 * references and lifecycle calls that come out. The components list their authored fields and
 * callable methods in a static Describe, and ENGINE_COMPONENT makes a type known to scenes by its
 * name; loading, cloning and messages are checked against those lists. Probes note their lifecycle
 * calls in the shared journal, which tests clear after their setup so that just the calls under
 * test remain. Loads made between frames take effect at once, while unloads, asynchronous loads
 * and loads asked for during a frame need the engine to be stepped.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/Journal.h"
#include "tests/support/EngineFixture.h"

#include <fmt/format.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using core_tests::Journal;
using core_tests::Note;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Scenes may write a value by its name or by its number, so the order counts: the 0 in the "moods"
// list of kShowcase reads as Calm.
enum class Mood { Calm, Angry, Sleepy };

// A plain struct can be authored as a nested JSON object, alone or in a list, once it has a
// Describe. A field left out keeps the default given here: the second entry of "lanes" has no
// speed and ends up with 1.0.
struct Lane {
    float speed = 1.0f;
    std::vector<Vector3> points;
    Ref<GameObject> marker;
    static void Describe(FieldList<Lane>& f) {
        f.Field("speed", &Lane::speed).Field("points", &Lane::points).Field("marker", &Lane::marker);
    }
};

// Leaves one note per lifecycle call, prefixed with the object's name, so the journal shows both
// the order of calls and which calls were skipped. It has nothing to author, hence the empty
// Describe.
class SceneProbe : public Component {
public:
    void Awake() override { Note(gameObject->name + ".Awake"); }
    void OnEnable() override { Note(gameObject->name + ".OnEnable"); }
    void Start() override { Note(gameObject->name + ".Start"); }
    void OnDestroy() override { Note(gameObject->name + ".OnDestroy"); }
    static void Describe(FieldList<SceneProbe>&) {}
};
// A scene can use the type only once it is registered; a name nobody registered fails the load
// with "unknown component".
ENGINE_COMPONENT(SceneProbe);

// Showcase holds a Ref to this type before the class is defined, so the name has to be declared
// first.
class Button;

// Every kind of authored field.
class Showcase : public Component {
public:
    bool flag = false;
    int coinsAtStart = 0;
    float speed = 0.0f;
    double precise = 0.0;
    std::string title;
    Mood mood = Mood::Calm;
    Vector2 size;
    Vector3 offset;
    Color tint;
    std::vector<int> levels;
    std::vector<Mood> moods;
    Lane lane;
    std::vector<Lane> lanes;
    Ref<GameObject> target;
    // A reference to a component is written as the path of its object too. The loader picks the
    // component of that type on the object and fails the load if there is none.
    Ref<Transform> anchor;
    Ref<Button> button;
    std::vector<Ref<GameObject>> targets;
    // The name is checked while the scene loads: one that contains a path, or that has no template
    // file, is an error at that point and not at the first Instantiate.
    TemplateRef bullet;

    void Awake() override {
        // References are resolved before any Awake runs.
        Note(std::string("Showcase.Awake target ") + (target ? target->name : "none"));
    }

    static void Describe(FieldList<Showcase>& f) {
        // Supplies the names that scenes may use, and the error for an unknown name lists them in
        // this order.
        f.EnumNames<Mood>({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}, {"Sleepy", Mood::Sleepy}});
        f.Field("flag", &Showcase::flag)
            .Field("coinsAtStart", &Showcase::coinsAtStart)
            .Field("speed", &Showcase::speed)
            .Field("precise", &Showcase::precise)
            .Field("title", &Showcase::title)
            .Field("mood", &Showcase::mood)
            .Field("size", &Showcase::size)
            .Field("offset", &Showcase::offset)
            .Field("tint", &Showcase::tint)
            .Field("levels", &Showcase::levels)
            .Field("moods", &Showcase::moods)
            .Field("lane", &Showcase::lane)
            .Field("lanes", &Showcase::lanes)
            .Field("target", &Showcase::target)
            .Field("anchor", &Showcase::anchor)
            .Field("button", &Showcase::button)
            .Field("targets", &Showcase::targets)
            .Field("bullet", &Showcase::bullet);
    }
};
ENGINE_COMPONENT(Showcase);

class Button : public Component {
public:
    int clicks = 0;
    // The last* members record the arguments of the setters. Describe does not list them, so a
    // scene cannot author them.
    std::string lastText;
    int lastInt = 0;
    float lastFloat = 0.0f;
    GameObject* lastObject = nullptr;
    void Click() { ++clicks; }
    void SetText(const std::string& text) { lastText = text; }
    void SetInt(int value) { lastInt = value; }
    void SetFloat(float value) { lastFloat = value; }
    void SetObject(GameObject* go) { lastObject = go; }
    // Registering a method makes it callable by name through SendMessage. The setters differ in
    // parameter type so that each kind of argument is tried.
    static void Describe(FieldList<Button>& f) {
        f.Field("clicks", &Button::clicks)
            .Method("Click", &Button::Click)
            .Method("SetText", &Button::SetText)
            .Method("SetInt", &Button::SetInt)
            .Method("SetFloat", &Button::SetFloat)
            .Method("SetObject", &Button::SetObject);
    }
};
ENGINE_COMPONENT(Button);

// A derived type takes its base's fields and methods in.
class FancyButton : public Button {
public:
    std::string style;
    static void Describe(FieldList<FancyButton>& f) { f.Base<Button>().Field("style", &FancyButton::style); }
};
ENGINE_COMPONENT(FancyButton);

// A component made of plain parts, one inside another, whose fields it authors under their own names.
struct Gauge {
    float level = 0.0f;
    Ref<GameObject> needle;
    void Fill() { level = 1.0f; }
    static void Describe(FieldList<Gauge>& f) {
        f.Field("level", &Gauge::level).Field("needle", &Gauge::needle).Method("Fill", &Gauge::Fill);
    }
};
struct Dashboard {
    std::string label;
    Gauge fuel;
    static void Describe(FieldList<Dashboard>& f) {
        // Part merges the fields and methods of fuel into this level without a prefix, so a scene
        // writes "level" beside "label" and not inside a "fuel" object.
        f.Field("label", &Dashboard::label).Part(&Dashboard::fuel);
    }
};
class Cockpit : public Component {
public:
    int seats = 0;
    Dashboard dashboard;
    static void Describe(FieldList<Cockpit>& f) {
        // The merge goes through both layers: "seats", "label", "level" and "needle" all sit
        // directly on the Cockpit entry, and "Fill" is found there as well.
        f.Field("seats", &Cockpit::seats).Part(&Cockpit::dashboard);
    }
};
ENGINE_COMPONENT(Cockpit);

// Notes whether its scene was still waking when it woke.
class WakeProbe : public Component {
public:
    void Awake() override {
        Note(gameObject->name + (gameObject->scene().isWaking() ? " waking" : " awake"));
    }
    static void Describe(FieldList<WakeProbe>&) {}
};
ENGINE_COMPONENT(WakeProbe);

class SceneTest : public testing_support::EngineFixture {
protected:
    SceneTest() {
        Journal().clear();
        // The "bullet" field of kShowcase names this template, and a missing template would fail
        // the load.
        WriteTemplate("Bullet", R"({"objects": [{"name": "Bullet"}]})");
        // A template's file outside the templates folder, which no scene may reach by a path.
        std::ofstream(AssetsDir() / "outside.json") << R"({"objects": [{"name": "Outside"}]})";
    }
};

// Holds five SceneProbes in different states: First and Inner are active, Sleeper is on an
// inactive object, and Second has one enabled and one disabled. Tests that count probes or list
// lifecycle calls depend on this exact mix.
constexpr const char* kMenu = R"({
  "objects": [
    { "name": "First", "components": [ { "type": "SceneProbe" } ],
      "children": [ { "name": "Inner", "components": [ { "type": "SceneProbe" } ] },
                    { "name": "Sleeper", "active": false, "components": [ { "type": "SceneProbe" } ] } ] },
    { "name": "Second", "tag": "Player", "layer": 5,
      "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
      "components": [ { "type": "SceneProbe" }, { "type": "SceneProbe", "enabled": false } ] }
  ]
})";

// A component can tell the scene it comes with from a scene it is added to later.
TEST_F(SceneTest, AScenesObjectsWakeWhileItLoadsAndNotAfter) {
    // Starts as true so that a handler that never ran fails the test as well.
    bool wakingWhenLoaded = true;
    const int handler = SceneManager::sceneLoaded.Add(
        [&](Scene scene, LoadSceneMode) { wakingWhenLoaded = scene.isWaking(); });
    ASSERT_TRUE(LoadSceneJson(
        "Map", R"({"objects": [{"name": "Authored", "components": [{"type": "WakeProbe"}]}]})"));
    SceneManager::sceneLoaded.Remove(handler);
    EXPECT_FALSE(wakingWhenLoaded);
    EXPECT_FALSE(SceneManager::GetActiveScene().isWaking());
    // The scene has finished waking by now, so a component added from code sees "awake", whether
    // its object is new or comes from a template.
    GameObject::Create("Later")->AddComponent<WakeProbe>();
    Object::Instantiate("Bullet")->AddComponent<WakeProbe>();
    EXPECT_THAT(Journal(), ElementsAre("Authored waking", "Later awake", "Bullet(Clone) awake"));
}

TEST_F(SceneTest, ObjectsAwakeAndEnableInCreationOrderThenStartBeforeTheirFirstUpdate) {
    int loadedEvents = 0;
    SceneManager::sceneLoaded.Add([&](Scene scene, LoadSceneMode) {
        ++loadedEvents;
        Note("sceneLoaded " + scene.name());
    });
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    // Parents come before their children, and each Awake is followed by its own OnEnable. The
    // second "Second.Awake" has no OnEnable because that probe is disabled, and Sleeper does not
    // wake at all. The loaded event comes after the last Awake.
    EXPECT_THAT(Journal(),
                ElementsAre("First.Awake", "First.OnEnable", "Inner.Awake", "Inner.OnEnable", "Second.Awake",
                            "Second.OnEnable", "Second.Awake", "sceneLoaded Menu"));
    Journal().clear();
    Engine().Step();
    // Start waits for the first step after the load. The disabled probe on Second and the one on
    // Sleeper get none.
    EXPECT_THAT(Journal(), ElementsAre("First.Start", "Inner.Start", "Second.Start"));

    GameObject* second = GameObject::Find("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tag, "Player");
    EXPECT_EQ(second->layer, 5);
    EXPECT_EQ(second->transform->position(), Vector3(1, 2, 3));
    EXPECT_EQ(second->transform->localScale(), Vector3(2, 2, 2));
    EXPECT_NEAR(second->transform->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    // First and Second; Inner and Sleeper are children and do not count as roots.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
    EXPECT_THAT(SceneManager::LoadedSceneNames(), ElementsAre("Menu"));
    EXPECT_TRUE(SceneManager::Exists("Menu"));
    EXPECT_FALSE(SceneManager::Exists("Nowhere"));
    EXPECT_EQ(loadedEvents, 1);
}

// Shows the accepted spellings side by side: a vector as an object or as an array, a colour as a
// hex string, an enum by name or by number, a reference as a path from the root, and null for an
// empty reference. The marker of the second lane points at the object that holds it.
constexpr const char* kShowcase = R"({
  "objects": [
    { "name": "Canvas", "children": [ { "name": "Panel", "children": [
        { "name": "Button", "components": [ { "type": "FancyButton", "clicks": 4, "style": "round" } ] } ] } ] },
    { "name": "Holder", "components": [ {
        "type": "Showcase", "flag": true, "coinsAtStart": 250, "speed": 1.5, "precise": 0.125, "title": "Hi",
        "mood": "Angry", "size": {"x": 3, "y": 4}, "offset": [1, 2, 3], "tint": "#FF800080",
        "levels": [1, 2, 3], "moods": ["Sleepy", 0],
        "lane": { "speed": 9, "points": [[0, 0, 1]], "marker": "Canvas/Panel" },
        "lanes": [ { "speed": 2 }, { "points": [[1, 1, 1], [2, 2, 2]], "marker": "Holder" } ],
        "target": "Canvas/Panel/Button", "anchor": "Canvas", "button": "Canvas/Panel/Button",
        "targets": ["Canvas", null], "bullet": "Bullet" } ] }
  ]
})";

TEST_F(SceneTest, AuthoredFieldsOfEveryKindAreRead) {
    ASSERT_TRUE(LoadSceneJson("Showcase", kShowcase));
    auto* s = Object::FindObjectOfType<Showcase>();
    ASSERT_NE(s, nullptr);
    GameObject* button = GameObject::Find("Canvas/Panel/Button");
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->coinsAtStart, 250);
    EXPECT_FLOAT_EQ(s->speed, 1.5f);
    EXPECT_DOUBLE_EQ(s->precise, 0.125);
    EXPECT_EQ(s->title, "Hi");
    EXPECT_EQ(s->mood, Mood::Angry);
    EXPECT_EQ(s->size, Vector2(3, 4));
    EXPECT_EQ(s->offset, Vector3(1, 2, 3));
    // The string "#FF800080" is read as red FF, green 80, blue 00, alpha 80. Hex 80 is 128, so
    // green and alpha both come out as 128 / 255.
    EXPECT_NEAR(s->tint.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(s->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_THAT(s->levels, ElementsAre(1, 2, 3));
    EXPECT_THAT(s->moods, ElementsAre(Mood::Sleepy, Mood::Calm));
    EXPECT_FLOAT_EQ(s->lane.speed, 9.0f);
    EXPECT_THAT(s->lane.points, ElementsAre(Vector3(0, 0, 1)));
    EXPECT_EQ(s->lane.marker, GameObject::Find("Canvas/Panel"));
    ASSERT_EQ(s->lanes.size(), 2u);
    EXPECT_FLOAT_EQ(s->lanes[0].speed, 2.0f);
    EXPECT_FLOAT_EQ(s->lanes[1].speed, 1.0f);
    EXPECT_EQ(s->lanes[1].points.size(), 2u);
    EXPECT_EQ(s->lanes[1].marker, s->gameObject);
    EXPECT_EQ(s->target, button);
    EXPECT_EQ(s->anchor, GameObject::Find("Canvas")->transform);
    // The object carries a FancyButton, and a reference typed Button accepts it because it derives
    // from Button.
    EXPECT_EQ(s->button, button->GetComponent<Button>());
    // The 4 was authored on the FancyButton entry, so it also shows that the base's fields were
    // taken in.
    EXPECT_EQ(s->button->clicks, 4);
    EXPECT_EQ(button->GetComponent<FancyButton>()->style, "round");
    ASSERT_EQ(s->targets.size(), 2u);
    // A null entry keeps its place in the list, which is why the size is still 2.
    EXPECT_EQ(s->targets[1], nullptr);
    EXPECT_EQ(s->bullet.name, "Bullet");
    EXPECT_THAT(Journal(), ElementsAre("Showcase.Awake target Button"));
}

// The full message contains the two folders that were searched. They are known only at run time,
// so the case table holds just the prefix and the rest is added here.
std::string MissingSceneMessage(std::string_view prefix) {
    return fmt::format("{} (neither in {} nor in {})", prefix, (Paths::AssetsDir() / "scenes").string(),
                       (Paths::GeneratedDir() / "scenes").string());
}

// With json null the test loads a scene that has no file, and message is then only the prefix
// given to MissingSceneMessage. Otherwise message is the complete expected error.
struct BadScene {
    const char* name;
    const char* json;
    const char* message;
};

class SceneErrorTest : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneErrorTest, FailsWithFileAndPathAndLeavesLoadedScenesAsTheyWere) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    // Lets the Start calls of the good scene happen before the journal is cleared. The step at the
    // end of the test must then add no notes.
    Engine().Step();
    Journal().clear();
    const BadScene& bad = GetParam();
    LogCapture log;
    Result<> result = bad.json ? LoadSceneJson("Broken", bad.json) : LoadScene("Missing");
    ASSERT_FALSE(result);
    // A missing scene also says every folder it was looked for in.
    const std::string message = bad.json ? std::string(bad.message) : MissingSceneMessage(bad.message);
    EXPECT_EQ(result.error(), message);
    EXPECT_TRUE(log.Contains(message));
    // Nothing of the bad file exists, nothing of the good one went.
    EXPECT_THAT(SceneManager::LoadedSceneNames(), ElementsAre("Menu"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    // Passing true takes in inactive objects, so Sleeper's probe is counted and the five of kMenu
    // are complete.
    EXPECT_EQ(Object::FindObjectsOfType<SceneProbe>(true).size(), 5u);
    // The broken scenes each contain an object of this name, often valid and ahead of the error,
    // so finding it would mean that a refused scene was partly built.
    EXPECT_EQ(GameObject::Find("Doomed"), nullptr);
    Engine().Step();
    EXPECT_TRUE(Journal().empty());
}

// Messages are compared in full, positions included, so changing the spacing or indentation inside
// a JSON literal can break its case. In MalformedJson the stray brace is the 34th character, hence
// column 34. For a number out of range the position is that of its last character: 1e400 fills
// columns 82 to 86 of its line and is reported at 86. Both 1e400 and -1e400 lie beyond a double,
// whose limit is near 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Errors, SceneErrorTest,
    ::testing::Values(
        BadScene{"MissingFile", nullptr, "scenes/Missing.json: file not found"},
        BadScene{"MalformedJson", R"({"objects": [ {"name": "Doomed", } ]})",
                 "scenes/Broken.json: malformed JSON: [json.exception.parse_error.101] parse error at line "
                 "1, column "
                 "34: syntax error while parsing object key - unexpected '}'; expected string literal"},
        BadScene{"UnknownComponent",
                 R"({"objects": [ {"name": "Doomed", "components": [ {"type": "SceneProbe"} ]},
                    {"name": "X", "components": [ {"type": "SceneProbe"}, {"type": "Nope"} ]} ]})",
                 "scenes/Broken.json: objects[1].components[1].type: unknown component \"Nope\""},
        BadScene{
            "UnknownField",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "speeed": 1} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].speeed: unknown field of Showcase"},
        BadScene{"WrongFieldType",
                 R"({"objects": [ {"name": "Doomed"}, {"name": "B"},
                    {"name": "C", "components": [ {"type": "Showcase", "coinsAtStart": "many"} ]} ]})",
                 "scenes/Broken.json: objects[2].components[0].coinsAtStart: expected int, got string"},
        BadScene{
            "FloatForInt",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "coinsAtStart": 1.5} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].coinsAtStart: expected int, got float"},
        BadScene{"NestedWrongType",
                 R"({"objects": [ {"name": "P", "children": [ {"name": "Doomed", "components": [
                    {"type": "Showcase", "lanes": [ {}, {"points": [[1, 2, "x"]]} ]} ]} ]} ]})",
                 "scenes/Broken.json: objects[0].children[0].components[0].lanes[1].points[0][2]: expected "
                 "number, "
                 "got string"},
        BadScene{
            "UnknownEnumName",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "mood": "Happy"} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].mood: unknown value \"Happy\" (known: Calm, Angry, "
            "Sleepy)"},
        BadScene{
            "BadReferencePath",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "target": "Canvas/Nope"} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].target: no object at \"Canvas/Nope\""},
        BadScene{
            "ReferenceWithoutTheComponent",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "button": "Doomed"} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].button: object \"Doomed\" has no Button"},
        BadScene{
            "NumberBeyondADouble",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "precise": 1e400} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].precise: the number 1e400 is out of range (line 1, "
            "column 86)"},
        BadScene{
            "NumberBeyondADoubleInAList",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "levels": [1, 2,
                    -1e400]} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].levels[2]: the number -1e400 is out of range (line "
            "2, column 26)"},
        BadScene{
            "TemplateNameAsAPath",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "bullet": "../outside"} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].bullet: \"../outside\" is not a plain template "
            "name"},
        BadScene{
            "AbsoluteTemplateName",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "bullet": "/tmp/outside"} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].bullet: \"/tmp/outside\" is not a plain template "
            "name"},
        BadScene{
            "MissingTemplate",
            R"({"objects": [ {"name": "Doomed", "components": [ {"type": "Showcase", "bullet": "Ghost"} ]} ]})",
            "scenes/Broken.json: objects[0].components[0].bullet: no template named \"Ghost\""},
        BadScene{"LayerOutOfRange", R"({"objects": [ {"name": "Doomed", "layer": 32} ]})",
                 "scenes/Broken.json: objects[0].layer: layer 32 is outside 0..31"},
        BadScene{"ObjectsNotAnArray", R"({"objects": {"name": "Doomed"}})",
                 "scenes/Broken.json: objects: expected array, got object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepAliveObjectsSurvive) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<SceneProbe>();
    Object::DontDestroyOnLoad(keeper);
    // Held as a Ref because the load below destroys the object, and a Ref can be tested
    // afterwards.
    Ref<GameObject> first = GameObject::Find("First");
    std::vector<std::string> unloaded;
    SceneManager::sceneUnloaded.Add([&](Scene s) { unloaded.push_back(std::to_string(s.handle())); });
    // Drops the notes from waking, so the check below sees the calls made by the unload alone.
    Journal().clear();

    ASSERT_TRUE(LoadSceneJson("Other",
                              R"({"objects": [ {"name": "Fresh", "keepAlive": true}, {"name": "Plain"} ]})"));
    EXPECT_FALSE(first);
    EXPECT_EQ(GameObject::Find("Keeper"), keeper);
    EXPECT_TRUE(keeper->isKeptAlive());
    // Kept objects live in a scene of their own named "DontDestroyOnLoad", which is not listed
    // among the loaded ones.
    EXPECT_THAT(SceneManager::LoadedSceneNames(), ElementsAre("Other"));
    EXPECT_EQ(unloaded.size(), 1u);
    // Sleeper's probe never woke and so gets no OnDestroy. The disabled probe on Second did wake,
    // which is why that name appears twice.
    EXPECT_THAT(Journal(),
                ElementsAre("First.OnDestroy", "Inner.OnDestroy", "Second.OnDestroy", "Second.OnDestroy"));

    // Loading an empty scene tells the two objects of "Other" apart: "keepAlive" in the JSON works
    // like a call to DontDestroyOnLoad, so Fresh stays, while Plain goes with its scene.
    ASSERT_TRUE(LoadSceneJson("Third", R"({"objects": []})"));
    EXPECT_EQ(GameObject::Find("Keeper"), keeper);
    EXPECT_NE(GameObject::Find("Fresh"), nullptr);
    EXPECT_EQ(GameObject::Find("Plain"), nullptr);
    EXPECT_EQ(keeper->scene().name(), "DontDestroyOnLoad");
}

// Looks, as it goes, for the roots that went before it in the same unload.
class Seeker : public Component {
public:
    void OnDestroy() override {
        Note(fmt::format("{} sees {} and {} probes", gameObject->name,
                         GameObject::Find("Root0") ? "Root0" : "no Root0",
                         Object::FindObjectsOfType<SceneProbe>().size()));
    }
    static void Describe(FieldList<Seeker>&) {}
};
ENGINE_COMPONENT(Seeker);

// A scene of many roots goes in one pass; the roots already destroyed are gone for those that
// follow, though their memory is freed only at the end.
TEST_F(SceneTest, UnloadingManyRootsDestroysEachOnceAndHidesTheDeadFromTheRest) {
    std::string objects;
    for (int i = 0; i < 500; ++i) {
        // The doubled braces are how fmt writes a single one. Each entry ends in a comma, and the
        // Seeker added after the loop closes the list without one.
        objects += fmt::format(R"({{"name": "Root{}", "components": [ {{"type": "SceneProbe"}} ]}},)", i);
    }
    objects += R"({"name": "Last", "components": [ {"type": "Seeker"} ]})";
    ASSERT_TRUE(LoadSceneJson("Crowd", "{\"objects\": [" + objects + "]}"));
    // Loaded beside the crowd so that a scene remains after the unload and its root can be shown
    // to be untouched.
    ASSERT_TRUE(LoadSceneJson("Hud", R"({"objects": [ {"name": "HudRoot"} ]})", LoadSceneMode::Additive));
    Journal().clear();

    auto unload = SceneManager::UnloadSceneAsync("Crowd");
    Engine().Step();
    ASSERT_TRUE(unload->isDone);
    // One note from each of the 500 probes and one from the Seeker. A root destroyed twice would
    // raise the number.
    ASSERT_EQ(Journal().size(), 501u);
    EXPECT_EQ(Journal().front(), "Root0.OnDestroy");
    EXPECT_EQ(Journal().back(), "Last sees no Root0 and 0 probes");
    EXPECT_EQ(GameObject::Find("Root499"), nullptr);
    EXPECT_NE(GameObject::Find("HudRoot"), nullptr);
}

TEST_F(SceneTest, AdditiveLoadKeepsTheActiveScene) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    ASSERT_TRUE(LoadSceneJson("Hud", R"({"objects": [ {"name": "HudRoot"} ]})", LoadSceneMode::Additive));
    EXPECT_THAT(SceneManager::LoadedSceneNames(), ElementsAre("Menu", "Hud"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    // The new object belongs to the added scene although Menu is still the active one.
    EXPECT_EQ(GameObject::Find("HudRoot")->scene(), SceneManager::GetSceneByName("Hud"));
    auto unload = SceneManager::UnloadSceneAsync("Hud");
    // Asking for the unload only queues it; the objects go during the next step.
    EXPECT_FALSE(unload->isDone);
    Engine().Step();
    EXPECT_TRUE(unload->isDone);
    EXPECT_EQ(GameObject::Find("HudRoot"), nullptr);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(SceneTest, AsyncLoadFinishesOverTheFollowingFramesAndWaitsForActivation) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    WriteScene("Game", R"({"objects": [ {"name": "Track", "components": [ {"type": "SceneProbe"} ]} ]})");
    auto op = SceneManager::LoadSceneAsync("Game");
    // Has to be set before the first step, or the load could finish and switch scenes by itself.
    op->allowSceneActivation = false;
    int completed = 0;
    op->completed.Add([&](AsyncOperation&) { ++completed; });
    EXPECT_FALSE(op->isDone);
    StepFrames(5);
    EXPECT_FALSE(op->isDone);
    // A load that is held back stops at 0.9. Its objects do not exist yet and the old scene stays
    // active until activation is allowed.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(GameObject::Find("Track"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    op->allowSceneActivation = true;
    Engine().Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    // The completed event fires once, when the scene is activated, and not when reading the file
    // is done.
    EXPECT_EQ(completed, 1);
    EXPECT_NE(GameObject::Find("Track"), nullptr);
    EXPECT_EQ(GameObject::Find("First"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
}

// Counts its frees, so a test sees when a destroyed object's memory goes.
class FreedProbe : public Component {
public:
    static inline int freed = 0;
    // The destructor runs when the memory is released, which can be later than the destroy itself,
    // so OnDestroy could not show the difference.
    ~FreedProbe() override { ++freed; }
};

// A scene the frame loop switches to finds the old scene's memory already freed when its loaded
// handlers run; a load called from outside a frame (game or test code on the stack) keeps it until
// the frame loop frees it.
TEST_F(SceneTest, TheOldScenesMemoryGoesBeforeTheLoadedHandlersOnlyInTheFrameLoop) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    GameObject::Find("First")->AddComponent<FreedProbe>();
    FreedProbe::freed = 0;
    // Tells a handler that never ran (-1) from one that ran before anything was freed (0).
    int freedWhenLoaded = -1;
    const int handler =
        SceneManager::sceneLoaded.Add([&](Scene, LoadSceneMode) { freedWhenLoaded = FreedProbe::freed; });
    WriteScene("Game", R"({"objects": [ {"name": "Track"} ]})");
    auto op = SceneManager::LoadSceneAsync("Game");
    StepFrames(5);
    ASSERT_TRUE(op->isDone);
    EXPECT_EQ(freedWhenLoaded, 1);

    GameObject::Find("Track")->AddComponent<FreedProbe>();
    // The counter is static and still holds the free from the first half, so it goes back to 0
    // before the second load.
    FreedProbe::freed = 0;
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    EXPECT_EQ(freedWhenLoaded, 0) << "the caller may still hold the old objects";
    // The frame loop now releases what the direct load left behind.
    StepFrames(1);
    EXPECT_EQ(FreedProbe::freed, 1);
    SceneManager::sceneLoaded.Remove(handler);
}

// A root whose children nest LEVELS deep, written without recursion.
std::string NestedScene(int levels) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) {
        text += R"({"name": "Level", "children": [)";
    }
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < levels; ++i) {
        text += "]}";
    }
    return text + "]}";
}

TEST_F(SceneTest, DeepNestingIsRefusedWithOneErrorNamingTheFile) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    struct Case {
        int levels;
        const char* message;
    };
    // Each level opens an object and an array, so the JSON is 2 * levels + 3 deep, counting the
    // outer object, its "objects" array and the leaf. For 64 levels that is 131 and for 65 it is
    // 133, both below the parser's limit of 256, so the 65 case reaches the check on children. The
    // last case passes 256 and is stopped by the parser.
    const Case cases[] = {
        {64, nullptr},
        {65, "scenes/Deep.json: objects[0]: children nested deeper than 64 levels"},
        // Deeper than any reader should follow: refused while parsing, before any object exists.
        {100000, "scenes/Deep.json: arrays and objects nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        LogCapture log;
        // Additive, so Menu stays loaded and the failing cases can check that it is still the only
        // scene.
        Result<> result = LoadSceneJson("Deep", NestedScene(c.levels), LoadSceneMode::Additive);
        if (!c.message) {
            EXPECT_TRUE(result) << result.error();
            // Takes the accepted scene away again; its Leaf would otherwise make the lookups in
            // the next cases succeed.
            ASSERT_TRUE(SceneManager::UnloadSceneAsync("Deep"));
            Engine().Step();
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.message);
        // Counts the lines, because an error reported once per level on its way up would still
        // pass a check for mere presence.
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_THAT(SceneManager::LoadedSceneNames(), ElementsAre("Menu"));
        EXPECT_EQ(GameObject::Find("Leaf"), nullptr);
    }
}

TEST_F(SceneTest, ATemplateWithANumberBeyondADoubleIsAnErrorNamingTheFileAndField) {
    WriteTemplate("Huge", R"({"objects": [ {"name": "Huge", "transform": {"position": [0, 1e400, 0]}} ]})");
    LogCapture log;
    // Instantiate reports failure by returning null, so the reason is found in the log and not in
    // a Result as with scene loads.
    EXPECT_EQ(Object::Instantiate("Huge"), nullptr);
    EXPECT_TRUE(log.Contains("templates/Huge.json: objects[0].transform.position[1]: the number 1e400 is out "
                             "of range (line 1, column 66)"));
}

TEST_F(SceneTest, AsyncLoadOfABadSceneEndsWithAnErrorAndChangesNothing) {
    ASSERT_TRUE(LoadSceneJson("Menu", kMenu));
    LogCapture log;
    // Even for a missing file the call returns an operation. The failure shows up there later,
    // with isDone set and the reason in error.
    auto op = SceneManager::LoadSceneAsync("Missing");
    StepFrames(2);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->error, MissingSceneMessage("scenes/Missing.json: file not found"));
    EXPECT_THAT(SceneManager::LoadedSceneNames(), ElementsAre("Menu"));
}

// Asks for a scene from a routine and resumes when the operation is done. It is added from code
// alone and so is not registered for use in scenes.
class Loader : public Component {
public:
    void Start() override { StartCoroutine(Load()); }
    Routine Load() {
        auto op = SceneManager::LoadSceneAsync("Game");
        Note("asked");
        co_await op;
        Note("loaded " + SceneManager::GetActiveScene().name());
    }
};

TEST_F(SceneTest, ARoutineCanAwaitAnAsyncLoadAndLoadingFromAFrameWaitsForItsEnd) {
    WriteScene("Game", R"({"objects": [ {"name": "Track"} ]})");
    GameObject* loader = GameObject::Create("Loader");
    loader->AddComponent<Loader>();
    // Loading Game replaces the current scene. Without this call the Loader would be destroyed
    // with it, its routine would stop, and "loaded" would never be noted.
    Object::DontDestroyOnLoad(loader);
    ASSERT_TRUE(StepUntil([] { return GameObject::Find("Track") != nullptr; }, 10));
    // StepUntil returns as soon as Track exists, and the awaiting routine may need one more frame
    // to resume.
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("asked", "loaded Game"));

    class SwitchInUpdate : public Component {
    public:
        void Update() override {
            if (!asked) {
                asked = true;
                // Called during a frame, the load reports success at once but leaves the switch
                // for later, so the active scene is still Game here and in LateUpdate.
                Result<> r = SceneManager::LoadScene("Menu");
                Note(r ? "ok" : r.error());
                Note("still " + SceneManager::GetActiveScene().name());
            }
        }
        void LateUpdate() override { Note("late " + SceneManager::GetActiveScene().name()); }
        bool asked = false;
    };
    WriteScene("Menu", kMenu);
    GameObject::Find("Track")->AddComponent<SwitchInUpdate>();
    Journal().clear();
    // Two steps cover both the switch and the first Start of the new objects. The old component is
    // destroyed in the switch, so "late" is noted only once.
    Engine().Step();
    Engine().Step();
    EXPECT_THAT(Journal(), ElementsAre("ok", "still Game", "late Game", "First.Awake", "First.OnEnable",
                                       "Inner.Awake", "Inner.OnEnable", "Second.Awake", "Second.OnEnable",
                                       "Second.Awake", "First.Start", "Inner.Start", "Second.Start"));
}

TEST_F(SceneTest, TemplatesInstantiateByNameWithReferencesInside) {
    // The path in "target" starts at the template's own root under its authored name, and it still
    // resolves although the instance is renamed "Car(Clone)".
    WriteTemplate("Car", R"({"objects": [ {"name": "Car", "transform": {"position": [0, 0, 5]},
        "components": [ {"type": "Showcase", "target": "Car/Wheel", "speed": 3} ],
        "children": [ {"name": "Wheel", "components": [ {"type": "SceneProbe"} ]} ] } ]})");
    GameObject* garage = GameObject::Create("Garage");
    garage->transform->SetPosition({10, 0, 0});
    Journal().clear();
    GameObject* car = Object::Instantiate("Car", garage->transform);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name, "Car(Clone)");
    EXPECT_EQ(car->transform->parent(), garage->transform);
    // The authored position is local to the parent: the garage at (10, 0, 0) plus (0, 0, 5) gives
    // (10, 0, 5).
    EXPECT_EQ(car->transform->position(), Vector3(10, 0, 5));
    auto* s = car->GetComponent<Showcase>();
    EXPECT_EQ(s->target, car->transform->Find("Wheel")->gameObject);
    // The target is noted as Wheel before Wheel itself wakes, so the whole tree is built and
    // linked before the first Awake.
    EXPECT_THAT(Journal(), ElementsAre("Showcase.Awake target Wheel", "Wheel.Awake", "Wheel.OnEnable"));

    GameObject* placed = Object::Instantiate("Car", Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0));
    // A pose passed to Instantiate replaces the root's authored position (0, 0, 5) instead of
    // being added to it.
    EXPECT_EQ(placed->transform->position(), Vector3(1, 2, 3));
    EXPECT_EQ(placed->transform->parent(), nullptr);

    LogCapture log;
    EXPECT_EQ(Object::Instantiate("Nope"), nullptr);
    EXPECT_TRUE(log.Contains("templates/Nope.json: file not found"));
    WriteTemplate("Two", R"({"objects": [ {"name": "A"}, {"name": "B"} ]})");
    EXPECT_EQ(Object::Instantiate("Two"), nullptr);
    EXPECT_TRUE(log.Contains("templates/Two.json: objects: a template holds exactly one root object, not 2"));
}

TEST_F(SceneTest, CloneCopiesFieldsAndPointsInnerReferencesAtTheCopies) {
    ASSERT_TRUE(LoadSceneJson("Showcase", kShowcase));
    GameObject* outside = GameObject::Create("Outside");
    GameObject* holder = GameObject::Find("Holder");
    GameObject* child = GameObject::Create("Child");
    child->transform->SetParent(holder->transform);
    child->AddComponent<SceneProbe>();
    auto* original = holder->GetComponent<Showcase>();
    // This reference points inside the copied tree, while lane.marker and button point outside it.
    // The clone has to redirect the first and keep the other two.
    original->target = child;
    original->lane.marker = outside;
    // Changed after loading, so the clone can match only if it copies the live value and not the
    // one in the scene file.
    original->title = "copied";
    holder->transform->SetPosition({4, 0, 0});
    Journal().clear();

    // Cloning a component copies its whole object, children included, and returns the matching
    // component on the copy.
    auto* copy = Object::Instantiate(original);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, original);
    GameObject* clone = copy->gameObject;
    EXPECT_EQ(clone->name, "Holder(Clone)");
    EXPECT_EQ(clone->transform->position(), Vector3(4, 0, 0));
    EXPECT_EQ(copy->title, "copied");
    EXPECT_EQ(copy->coinsAtStart, 250);
    EXPECT_THAT(copy->levels, ElementsAre(1, 2, 3));
    // Redirected to the copy's own child; the original's Child would be a different object.
    EXPECT_EQ(copy->target, clone->transform->Find("Child")->gameObject);
    EXPECT_EQ(copy->lane.marker, outside);
    EXPECT_EQ(copy->button, original->button);
    EXPECT_THAT(Journal(), ElementsAre("Showcase.Awake target Child", "Child.Awake", "Child.OnEnable"));
}

TEST_F(SceneTest, APartsFieldsAndMethodsAreTheComponentsOwnInScenesAndClones) {
    ASSERT_TRUE(LoadSceneJson("Cockpit", R"({"objects": [{"name": "Cockpit",
        "components": [{"type": "Cockpit", "seats": 2, "label": "left", "level": 0.5, "needle": "Cockpit/Needle"}],
        "children": [{"name": "Needle"}]}]})"));
    GameObject* holder = GameObject::Find("Cockpit");
    auto* cockpit = holder->GetComponent<Cockpit>();
    EXPECT_EQ(cockpit->seats, 2);
    EXPECT_EQ(cockpit->dashboard.label, "left");
    EXPECT_FLOAT_EQ(cockpit->dashboard.fuel.level, 0.5f);
    EXPECT_EQ(cockpit->dashboard.fuel.needle, GameObject::Find("Cockpit/Needle"));

    auto* copy = Object::Instantiate(cockpit);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->dashboard.label, "left");
    // References inside nested parts are redirected as well, not just those held directly by the
    // component.
    EXPECT_EQ(copy->dashboard.fuel.needle, copy->transform->Find("Needle")->gameObject);

    // Fill belongs to the Gauge two layers down, yet the message finds it by its plain name. The
    // original's level stays at 0.5, so the parts are separate copies.
    EXPECT_TRUE(copy->gameObject->SendMessage("Fill"));
    EXPECT_FLOAT_EQ(copy->dashboard.fuel.level, 1.0f);
    EXPECT_FLOAT_EQ(cockpit->dashboard.fuel.level, 0.5f);
}

TEST_F(SceneTest, MessagesReachNamedMethodsUpAndDownTheHierarchy) {
    ASSERT_TRUE(LoadSceneJson("Showcase", kShowcase));
    GameObject* canvas = GameObject::Find("Canvas");
    GameObject* buttonObject = GameObject::Find("Canvas/Panel/Button");
    // Click and the setters come from Button; they can be reached here because FancyButton takes
    // in its base's description.
    auto* button = buttonObject->GetComponent<FancyButton>();
    LogCapture log;

    EXPECT_TRUE(buttonObject->SendMessage("Click"));
    EXPECT_TRUE(buttonObject->SendMessage("SetText", "hello"));
    EXPECT_TRUE(buttonObject->SendMessage("SetInt", 7));
    // An int argument is converted for a method that takes a float.
    EXPECT_TRUE(buttonObject->SendMessage("SetFloat", 7));
    EXPECT_TRUE(buttonObject->SendMessage("SetObject", canvas));
    // The scene authors clicks as 4, so one Click makes 5. The later counts build on this number.
    EXPECT_EQ(button->clicks, 5);
    EXPECT_EQ(button->lastText, "hello");
    EXPECT_EQ(button->lastInt, 7);
    EXPECT_FLOAT_EQ(button->lastFloat, 7.0f);
    EXPECT_EQ(button->lastObject, canvas);

    EXPECT_TRUE(canvas->BroadcastMessage("Click"));
    EXPECT_EQ(button->clicks, 6);
    // SendMessage stays on the object itself, and Canvas has no Button. It has no parent either,
    // so going upwards finds no receiver.
    EXPECT_FALSE(canvas->SendMessage("Click"));
    EXPECT_FALSE(canvas->SendMessageUpwards("Click"));
    // Going upwards begins with the object itself, so the button hears its own message.
    EXPECT_TRUE(buttonObject->SendMessageUpwards("Click"));
    EXPECT_EQ(button->clicks, 7);
    button->enabled = false;
    // Disabling a component does not stop messages to it, while an inactive object, here through
    // its parent Panel, receives none.
    EXPECT_TRUE(buttonObject->SendMessage("Click"));
    EXPECT_EQ(button->clicks, 8);
    GameObject* panel = GameObject::Find("Canvas/Panel");
    panel->SetActive(false);
    EXPECT_FALSE(canvas->BroadcastMessage("Click"));
    EXPECT_FALSE(buttonObject->SendMessage("Click"));
    EXPECT_FALSE(buttonObject->SendMessageUpwards("Click"));
    EXPECT_EQ(button->clicks, 8);
    // By default a message without a receiver only returns false; nothing is logged unless
    // RequireReceiver is asked for.
    EXPECT_TRUE(log.Lines().empty());
    panel->SetActive(true);

    EXPECT_FALSE(canvas->SendMessage("Missing", {}, SendMessageOptions::RequireReceiver));
    EXPECT_TRUE(log.Contains("SendMessage Missing has no receiver on \"Canvas\""));
    // Returns true because the method was found, but text does not fit an int, so the call is
    // logged and not made and lastInt keeps its 7.
    EXPECT_TRUE(buttonObject->SendMessage("SetInt", "text"));
    EXPECT_TRUE(log.Contains("FancyButton.SetInt on \"Button\": argument is text"));
    EXPECT_EQ(button->lastInt, 7);
}

} // namespace
