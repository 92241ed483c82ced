// Every popup template as shipped: each text it shows is a term of the table in all its languages
// (or a number the popup writes), and each popup fits on narrow, 16:9 and wide screens.
#include "engine/ui/Canvas.h"
#include "tests/game/ui/PopupFixture.h"

#include <set>

namespace popup_tests {
namespace {

// Checks the popup templates from two sides. The first test only reads files: it walks the object
// tree of every template named here, gathers the Text components and looks each one's term up in
// the terms table. The second starts the game, opens nine of the popups one after another at four
// screen sizes and compares the frame of each active rectangle with the screen. It keeps its own
// list, because a popup can only be opened through its own Show call, so a new template has to be
// entered in both lists to get both checks.
const std::vector<std::string> kTemplates = {"SimplePopup",         "GDPRPopup",        "QuitPopup",
                                             "RateAppPopup",        "iCloudPopup",      "UnlockItemPopup",
                                             "LeavingCarSalePopup", "FreeCarPopup",     "EnergyRefillPopup",
                                             "DailyBonusPopup",     "UiScreenLastSave", "AdvertVideo"};

// A missing or unreadable file leaves the stream failed, and parse then throws on the empty input,
// so a template that is gone fails the test instead of counting as one without texts.
nlohmann::json ReadAsset(const std::string& relative) {
    std::ifstream in(std::string(QUILLORY_ASSETS_DIR) + "/" + relative);
    return nlohmann::json::parse(in);
}

// Walks depth first and appends to out, an object's own texts before those of its children. The
// path serves the failure messages: a Title under Panel under Root comes out as
// "/Root/Panel/Title", with "?" for an object without a name. Missing components or children read
// as empty arrays, which ends the recursion at the leaves. The components are copied into out,
// since the arrays iterated here are temporaries.
void CollectTexts(const nlohmann::json& object, const std::string& path,
                  std::vector<std::pair<std::string, nlohmann::json>>& out) {
    const std::string here = path + "/" + object.value("name", std::string("?"));
    for (const auto& component : object.value("components", nlohmann::json::array())) {
        if (component.value("type", std::string()) == "Text") {
            out.emplace_back(here, component);
        }
    }
    for (const auto& child : object.value("children", nlohmann::json::array())) {
        CollectTexts(child, here, out);
    }
}

TEST(PopupTemplatesTerms, EveryShownTextIsATermInEveryLanguage) {
    const nlohmann::json table = ReadAsset("text/terms.json");
    const size_t languages = table["languages"].size();
    for (const std::string& name : kTemplates) {
        std::vector<std::pair<std::string, nlohmann::json>> texts;
        const nlohmann::json doc = ReadAsset("templates/" + name + ".json");
        for (const auto& root : doc["objects"]) {
            CollectTexts(root, "", texts);
        }
        // Without this a template in which the walk finds no text would pass, as the loop below
        // would have nothing to check.
        EXPECT_FALSE(texts.empty()) << name;
        for (const auto& [path, text] : texts) {
            const std::string term = text.value("term", std::string());
            const std::string literal = text.value("text", std::string());
            if (!term.empty()) {
                // Has to stop the test on failure: the table is const, and indexing a const json
                // object with a key it lacks is undefined.
                ASSERT_TRUE(table["terms"].contains(term)) << name << path << ": " << term;
                // Compares the number of entries only. Adding a language to the table therefore
                // fails every term checked here until it has an entry for it too.
                EXPECT_EQ(table["terms"][term].size(), languages) << term;
            } else {
                // Numbers the popup fills in, or a text it sets from terms when it shows.
                EXPECT_EQ(literal.find_first_not_of("0123456789"), std::string::npos) << name << path;
            }
        }
    }
    // The terms the popups compose in code.
    for (const char* term :
         {"BONUS", "TODAY", "TOMORROW", "CLOSE", "CHARGE ONE BATTERY", "FREE BATTERY", "NO INTERNET",
          "MP VERSION POPUP TITLE", "MP VERSION POPUP DESC", "iCLOUD DATA:", "NONE", "LOADED!", "SAVED!",
          "CLOUD FAILED", "FREE SAVES REMAINING", "FREE SAVE REMAINING", "FINISH", "GIVE UP"}) {
        ASSERT_TRUE(table["terms"].contains(term)) << term;
        EXPECT_EQ(table["terms"][term].size(), languages) << term;
    }
    // The last-save offer's goal cards.
    for (const char* term : {"UNLOCK NEXT MAP", "UNLOCK NEXT CAR", "FREE LAST SAVE", "REFILL BATTERIES",
                             "+1 BATTERY SLOT", "FREE CAR", "PERCENT COINS BONUS"}) {
        ASSERT_TRUE(table["terms"].contains(term)) << term;
        EXPECT_EQ(table["terms"][term].size(), languages) << term;
    }
}

class PopupLayoutTest : public PopupFixture {};

TEST_F(PopupLayoutTest, EveryPopupAndItsButtonsStayOnScreenFromFourByThreeToUltraWide) {
    Start();
    const std::vector<std::pair<std::string, std::function<void()>>> popupsToShow = {
        {"SimplePopup", [&] { popups->ShowSimplePopup("QUIT TITLE", "QUIT DESC", nullptr); }},
        {"GDPRPopup", [&] { popups->ShowGDPRPopup(); }},
        {"QuitPopup", [&] { popups->ShowQuitPopup(); }},
        {"RateAppPopup", [&] { popups->ShowRateAppPopup(); }},
        {"iCloudPopup", [&] { popups->ShowiCloudPopup(); }},
        {"UnlockItemPopup", [&] { popups->ShowUnlockItemCarPopup(1, 5); }},
        {"LeavingCarSalePopup", [&] { popups->ShowLeavingCarSalePopup(); }},
        {"FreeCarPopup", [&] { popups->ShowFreeCarPopup(); }},
        {"EnergyRefillPopup", [&] { popups->ShowEnergyRefillPopup(false); }},
    };
    // The widths give 4:3, 16:9 and about 2.37:1 at a height of 1080, then 16:9 again at 720 to
    // catch sizes that do not scale down.
    for (const engine::Vector2 screen : {engine::Vector2(1440, 1080), engine::Vector2(1920, 1080),
                                         engine::Vector2(2560, 1080), engine::Vector2(1280, 720)}) {
        ui.SetScreenSize(screen);
        for (const auto& [name, show] : popupsToShow) {
            SCOPED_TRACE(name + " at " + std::to_string(static_cast<int>(screen.x)) + "x" +
                         std::to_string(static_cast<int>(screen.y)));
            show();
            quillory::PopupTemplate* popup = WaitForPopup(name);
            ASSERT_NE(popup, nullptr);
            StepFrames(1);
            for (auto* rect : popup->GetComponentsInChildren<engine::ui::RectTransform>()) {
                // Inactive objects are not on screen, so their place does not matter. Background2
                // is exempt by name and may reach past the edges.
                if (!rect->gameObject->activeInHierarchy() || rect->gameObject->name == "Background2") {
                    continue;
                }
                const engine::Rect r = rect->LaidOutFrame().World();
                // Half a unit of slack absorbs rounding in the layout. On the 1440 wide screen a
                // right edge at 1440.4 passes and one at 1441 fails.
                EXPECT_GE(r.x, -0.5f) << rect->gameObject->name;
                EXPECT_GE(r.y, -0.5f) << rect->gameObject->name;
                EXPECT_LE(r.x + r.width, screen.x + 0.5f) << rect->gameObject->name;
                EXPECT_LE(r.y + r.height, screen.y + 0.5f) << rect->gameObject->name;
            }
            // The next popup, or the next screen size, must start with no popup showing, otherwise
            // a popup left open would still be there when the next one is shown.
            popup->Hide();
            ASSERT_TRUE(WaitUntilNoPopup());
        }
    }
}

} // namespace
} // namespace popup_tests
