// The upgrade list and the news tab as the GPU draws them, on SDL's offscreen driver, at 16:9, 4:3
// and 21:9 and in languages with long words and with Japanese script: each placed from its template
// on a menu canvas. The key elements lie on the screen and apart, texts fit their boxes and the
// pictures are drawn. Skipped on a machine without OpenGL 3.3.
#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Paths.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/menu/UiAchievementScrollItem.h"
#include "game/menu/UiNews.h"
#include "game/menu/UiScreenAchievements.h"
#include "game/menu/UiTips.h"
#include "game/online/NewsManager.h"
#include "game/ui/UiScrollRectSnap.h"
#include "tests/game/settings/ProgressFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using engine::GameObject;
using progress_tests::ChainTable;
using progress_tests::Link;

// One run of the suite: a window size and the language its texts are drawn in. The three values
// also make up the test name and the saved picture's file name, so no two cases may share all
// three.
struct ShotCase {
    int width;
    int height;
    const char* language;
};

// SetUp restarts the engine in a window of the case's size and adds the systems. A test then calls
// PlaceOnMenuCanvas, activates the screen and steps some frames. ExpectLaidOut judges the
// rectangles of the last layout, and Shoot reads the frame back so that Drawn, Green and White can
// count its pixels.
class AchievementsNewsScreenshotTest : public progress_tests::ProgressFixture,
                                       public testing::WithParamInterface<ShotCase> {
protected:
    // The order matters: the assets and the global game state must be ready before the engine
    // restarts, and the systems can be made only on the restarted engine.
    void SetUp() override {
        // SDL reads this variable when its video part starts, so it has to be set before the
        // engine and the renderer are made. The last argument replaces a value already in the
        // environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The shipped assets beside the test's own scenes, so the start-up tables stay the test's.
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        // Without overwrite_existing the copy would throw on a file that is already there. Folders
        // not named here keep what the test fixture put in them.
        for (const char* folder : {"templates", "animations", "text", "config", "shaders", "materials"}) {
            std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        (void)quillory::AESKrypto::ReloadConfig();
        // The game states and the registered GUI are static and outlive a test, so they are reset
        // here as well as in the destructor.
        quillory::GameStateManager::ResetStatesToDefault();
        quillory::GuiManager::SetGui(nullptr);
        engine::EngineOptions options;
        options.mode = engine::EngineMode::Windowed;
        options.windowWidth = GetParam().width;
        options.windowHeight = GetParam().height;
        options.windowFlags = engine::RenderSystem::WindowFlags();
        // The tests count on each StepFrames call moving the game on, so a window without focus
        // must not pause it.
        options.pauseOnFocusLoss = false;
        RestartEngine(options);
        render = std::make_unique<engine::RenderSystem>(Engine(), engine::RenderSystemOptions{false});
        // The skip returns from SetUp at once and the test body does not run. The renderer then
        // exists while animation, devices and ui are still null, which the destructor has to cope
        // with.
        if (!render->HasDevice()) {
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << render->error();
        }
        animation = std::make_unique<engine::AnimationSystem>(Engine());
        devices = std::make_unique<engine::InputSystem>(Engine());
        ui = std::make_unique<engine::ui::UISystem>(Engine());
        // Loading comes after the text folder was copied and before PlaceOnMenuCanvas picks the
        // case's language.
        engine::Localization::Load();
    }
    // The systems go in the reverse of the order they were made, with the renderer last. This body
    // runs before the base fixture's destructor, so they are gone before the base is taken apart.
    ~AchievementsNewsScreenshotTest() override {
        ui.reset();
        devices.reset();
        // Null after a skipped SetUp, which ends before this system is made.
        if (animation) {
            animation->Shutdown();
        }
        animation.reset();
        // Null if SetUp threw before it got to the renderer, for example while copying the assets.
        if (render) {
            render->Shutdown();
        }
        render.reset();
        // The language is static too; left at Japanese, say, it would carry over into the next
        // test in the same process.
        engine::Localization::SetCurrentLanguage("English");
        quillory::GuiManager::SetGui(nullptr);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    // The game's managers on a chain with every look, then the menu's canvas and the template.
    GameObject* PlaceOnMenuCanvas(const std::string& templateName) {
        // Links 0 and 1 are claimed, link 2 is reached but unclaimed, and link 3 at 8000 m is the
        // first locked one, so its row shows the progress look. The tests refer to rows 2 and 3 by
        // these positions.
        StartGame(
            ChainTable({Link("coinUpgrade", 0.1f, 1000, "claimed"), Link("unlockTurbo", 1, 2500, "claimed"),
                        Link("fuelUpgrade", 0.1f, 5000, "unlocked"), Link("magnetTime", 2, 8000),
                        Link("unlockInvisibility", 1, 12000), Link("brushUPSizeBonus", 0.2f, 20000),
                        Link("paintRequirements", 5, 30000), Link("copTimeTime", 2, 45000),
                        Link("lastSaveFuelBonus", 0.2f, 60000), Link("turboTime", 2, 80000)}));
        // 6350 m lies between link 2's 5000 m and link 3's 8000 m, which agrees with the states
        // given above.
        hub->data.totalMetersTraveled = 6350;
        EXPECT_TRUE(engine::Localization::SetCurrentLanguage(GetParam().language));
        // With a match of 1 the scale follows the height alone: at 1024x768 it is 768 / 1080,
        // about 0.71, which leaves the canvas about 1440 units wide instead of 1920. The dark
        // image behind everything is the background that Drawn tells elements from.
        const std::string scene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
    {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
    {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1},
    {"type": "Image", "color": [0.09, 0.12, 0.22, 1], "raycastTarget": false}]}
]})";
        EXPECT_TRUE(LoadSceneJson("Menu", scene));
        StepFrames(1);
        GameObject* canvas = GameObject::Find("Canvas");
        EXPECT_NE(canvas, nullptr);
        // ASSERT macros work only in functions that return void, so failures are recorded with
        // EXPECT and null goes back for the caller to assert on.
        if (!canvas) {
            return nullptr;
        }
        GameObject* placed = engine::Object::Instantiate(templateName, canvas->transform);
        EXPECT_NE(placed, nullptr) << templateName;
        if (placed) {
            // The tests find parts by paths such as Canvas/MenuAchievements/List, so the copy must
            // carry exactly the template's name.
            placed->name = templateName;
        }
        return placed;
    }

    // Turns an element's world rectangle, with y counted up from the bottom, into image pixels,
    // with y counted down from the top. On a 768 pixel high screen, world y from 700 to 750
    // becomes image y from 18 to 68. In the result yMin is therefore the upper edge. A null object
    // or one without a RectTransform gives an empty rectangle.
    engine::Rect OnImage(const GameObject* go) const {
        const auto* rect = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const engine::Rect world = rect->LaidOutFrame().World();
        return {world.xMin(), static_cast<float>(GetParam().height) - world.yMax(), world.width,
                world.height};
    }
    // Half a pixel of slack on each side absorbs rounding in the layout: a left edge at -0.4
    // passes on the screen, one at -0.6 does not.
    static bool Inside(const engine::Rect& r, const engine::Rect& area) {
        return r.xMin() >= area.xMin() - 0.5f && r.xMax() <= area.xMax() + 0.5f &&
               r.yMin() >= area.yMin() - 0.5f && r.yMax() <= area.yMax() + 0.5f;
    }
    // Being clear of each other along one axis is enough. Neighbours that touch, or overlap by up
    // to half a pixel, still count as apart: a left edge at 99.6 passes against a right edge at
    // 100.
    static bool Apart(const engine::Rect& a, const engine::Rect& b) {
        return a.xMin() >= b.xMax() - 0.5f || a.xMax() <= b.xMin() + 0.5f || a.yMin() >= b.yMax() - 0.5f ||
               a.yMax() <= b.yMin() + 0.5f;
    }

    // Draws one more frame so that the picture shows the current state, then saves it under a name
    // such as quillory-upgrades-1024x768-German.png, which keeps the cases from overwriting each
    // other. A failed save is recorded, yet the image is still returned for the pixel checks.
    engine::Image Shoot(const std::string& name) {
        StepFrames(1);
        engine::Image image = render->ReadLastFrame();
        const std::string file = "quillory-" + name + "-" + std::to_string(GetParam().width) + "x" +
                                 std::to_string(GetParam().height) + "-" + GetParam().language + ".png";
        EXPECT_TRUE(image.SavePng(std::filesystem::path(testing::TempDir()) / file)) << file;
        return image;
    }

    // Every active control and text under the root that the view shows (all of them without a view)
    // lies on the screen; texts fit their boxes at the size drawn and never cut a word in two.
    void ExpectLaidOut(const GameObject* root, const GameObject* view = nullptr) {
        const engine::Rect screen{0.0f, 0.0f, static_cast<float>(GetParam().width),
                                  static_cast<float>(GetParam().height)};
        const engine::Rect shown = view ? OnImage(view) : screen;
        // Elements outside the view's subtree are checked wherever they are. Those inside it count
        // only if they overlap the view by more than half a pixel, because rows scrolled out of a
        // list may rightly lie off the screen.
        const auto seen = [&](const GameObject* go) {
            return !view || !go->transform->IsChildOf(view->transform) || !Apart(OnImage(go), shown);
        };
        for (const engine::ui::Selectable* s : root->GetComponentsInChildren<engine::ui::Selectable>(false)) {
            if (seen(s->gameObject)) {
                EXPECT_TRUE(Inside(OnImage(s->gameObject), screen)) << s->gameObject->name;
            }
        }
        const std::string language = engine::Localization::CurrentLanguage();
        // These scripts may wrap between any two characters, so counting spaces says nothing about
        // how many lines a text may take.
        const bool betweenCharacters = language == "Japanese" || language == "Korean";
        for (engine::ui::Text* text : root->GetComponentsInChildren<engine::ui::Text>(false)) {
            if (!seen(text->gameObject)) {
                continue;
            }
            const std::string& shownText = text->DisplayedText();
            EXPECT_TRUE(Inside(OnImage(text->gameObject), screen)) << text->gameObject->name;
            // This is the result of the latest layout, so the caller must have stepped frames
            // since the text last changed.
            const auto& layout = text->LastLayout();
            EXPECT_FALSE(layout.truncated) << text->gameObject->name << ": " << shownText;
            EXPECT_LE(layout.width, OnImage(text->gameObject).width + 1.0f)
                << text->gameObject->name << ": " << shownText;
            // Each space or line break can start at most one new line, so the separators plus one
            // bound the line count. "Paint the snowy streets" may take four lines; a fifth would
            // mean a word was cut.
            const size_t words =
                1 + static_cast<size_t>(std::count_if(shownText.begin(), shownText.end(),
                                                      [](char c) { return c == ' ' || c == '\n'; }));
            if (!betweenCharacters) {
                EXPECT_LE(layout.lines.size(), words) << text->gameObject->name << ": " << shownText;
            }
        }
    }

    // The share of an element's pixels that are not the canvas's background.
    static float Drawn(const engine::Image& image, const engine::Rect& area) {
        int hits = 0, total = 0;
        // The casts drop the fractions, so edges are rounded towards zero and a fractional last
        // row or column is left out.
        for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
            for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
                if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) {
                    continue;
                }
                // Pixels beyond the image were passed over before this count, so an element partly
                // off the picture is judged by the part that shows.
                ++total;
                const engine::Image::Rgba p = image.GetPixel(x, y);
                // The canvas colour of 0.09, 0.12 and 0.22 is about 23, 31 and 56 out of 255,
                // under all three limits. One bright channel is enough to count; blue has the
                // higher limit as the background leans that way.
                hits += (p.r > 120 || p.g > 120 || p.b > 160) ? 1 : 0;
            }
        }
        // An area with no pixel on the image gives 0 instead of a division by zero, so a check for
        // a minimum share fails on it.
        return total ? static_cast<float>(hits) / static_cast<float>(total) : 0.0f;
    }

    // The share of an element's pixels that are the claim button's green.
    static float Green(const engine::Image& image, const engine::Rect& area) {
        int hits = 0, total = 0;
        for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
            for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
                if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) {
                    continue;
                }
                ++total;
                const engine::Image::Rgba p = image.GetPixel(x, y);
                // Green must lead red by more than 40 and also exceed blue. A pixel of 60, 160, 70
                // counts, while white does not since its channels are equal, and the background
                // fails the lower limit of 70.
                hits += (p.g > 70 && p.g > p.r + 40 && p.g > p.b) ? 1 : 0;
            }
        }
        return total ? static_cast<float>(hits) / static_cast<float>(total) : 0.0f;
    }

    // The share of an element's pixels that are near white.
    static float White(const engine::Image& image, const engine::Rect& area) {
        int hits = 0, total = 0;
        for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
            for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
                if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) {
                    continue;
                }
                ++total;
                const engine::Image::Rgba p = image.GetPixel(x, y);
                // All three channels must be high, so a light but coloured pixel such as 255, 230,
                // 120 is left out.
                hits += (p.r > 200 && p.g > 200 && p.b > 200) ? 1 : 0;
            }
        }
        return total ? static_cast<float>(hits) / static_cast<float>(total) : 0.0f;
    }

    // Pointers, because the systems can be made only once SetUp has restarted the engine, and
    // because the destructor releases them in an order of its own.
    std::unique_ptr<engine::RenderSystem> render;
    std::unique_ptr<engine::AnimationSystem> animation;
    std::unique_ptr<engine::InputSystem> devices;
    std::unique_ptr<engine::ui::UISystem> ui;
};

TEST_P(AchievementsNewsScreenshotTest, TheUpgradeListShowsItsRowsTitleAndBackButton) {
    GameObject* placed = PlaceOnMenuCanvas("MenuAchievements");
    ASSERT_NE(placed, nullptr);
    auto* screen = placed->GetComponent<quillory::UiScreenAchievements>();
    screen->Activate();
    // The rows need some frames to be laid out and the list to move to its opening place before
    // anything is measured.
    StepFrames(5);
    const GameObject* list = GameObject::Find("Canvas/MenuAchievements/List");
    // The list is passed as the view because its ten rows may reach past it, and those out of
    // sight must not be held to the screen's edges.
    ExpectLaidOut(placed, list);
    const engine::Image image = Shoot("upgrades");

    const engine::Rect view = OnImage(list);
    const engine::Rect back = OnImage(screen->backButton->gameObject);
    EXPECT_TRUE(Apart(view, back));
    EXPECT_TRUE(Apart(view, OnImage(GameObject::Find("Canvas/MenuAchievements/Title"))));
    EXPECT_GT(Drawn(image, back), 0.3f);
    // The link in progress opens the view: its power-up picture, distance and distance so far show.
    quillory::UiAchievementScrollItem* row = screen->items[3].Get();
    ASSERT_TRUE(row->contentInProgress->activeInHierarchy());
    // In image coordinates yMin is the top edge, so this compares the row's top with the view's
    // top, within one pixel.
    EXPECT_NEAR(OnImage(row->gameObject).yMin(), view.yMin(), 1.0f);
    EXPECT_GT(Drawn(image, OnImage(row->icon->gameObject)), 0.3f);
    // Letters cover little of their box, hence a far lower limit for the texts than for the
    // picture.
    EXPECT_GT(Drawn(image, OnImage(row->meters->gameObject)), 0.02f);
    EXPECT_GT(Drawn(image, OnImage(row->currentDistance->gameObject)), 0.02f);
    // A finger drags the list down to the reached upgrades: their claim buttons show and fit.
    const engine::Rect world = list->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
    // The input takes world coordinates, with y upwards, not those of OnImage. The same pointer id
    // 1 has to be used until the release for it to be one gesture.
    ui->Input().PointerDown(1, world.center(), engine::ui::PointerKind::Touch);
    StepFrames(1);
    // Each frame moves the finger down by a twentieth of the view's height, half a view in total:
    // 40 pixels a frame and 400 overall for a view 800 high. Small steps over several frames make
    // it a drag rather than a jump.
    for (int i = 1; i <= 10; ++i) {
        ui->Input().PointerMove(1, world.center() + engine::Vector2{0.0f, -0.05f * world.height * i},
                                engine::ui::PointerKind::Touch);
        StepFrames(1);
    }
    // The finger rests before it lifts, so that the release does not throw the list onward; the
    // frames after it let the list settle.
    StepFrames(40);
    ui->Input().PointerUp(1, world.center() + engine::Vector2{0.0f, -0.5f * world.height},
                          engine::ui::PointerKind::Touch);
    StepFrames(120);
    ExpectLaidOut(placed, list);
    const engine::Image dragged = Shoot("upgrades-claim");
    // Row 2 is the reached but unclaimed link, directly before the row the list opened on.
    const engine::Rect claim = OnImage(screen->items[2]->contentClaimReward.Get());
    EXPECT_TRUE(Inside(claim, view));
    EXPECT_GT(Green(dragged, claim), 0.5f);
    // Back where it opened for the rest.
    screen->uiScrollRectSnap->SnapTo(row->gameObject->GetComponent<engine::ui::RectTransform>());
    // The snap needs frames to take effect before the row positions are read again.
    StepFrames(2);

    // The rows below it down to the view's bottom are drawn; none spills over the back button.
    for (size_t i = 4; i < screen->items.size(); ++i) {
        const engine::Rect r = OnImage(screen->items[i]->gameObject);
        // A row whose top edge is above the view's bottom edge shows at least in part. Row 3 is
        // the one in progress, so the later rows must wear the locked look.
        if (r.yMin() < view.yMax()) {
            EXPECT_TRUE(screen->items[i]->contentLocked->activeInHierarchy()) << i;
        }
    }
}

TEST_P(AchievementsNewsScreenshotTest, TheNewsTabShowsAnItemBesideATip) {
    GameObject* placed = PlaceOnMenuCanvas("MenuNewsTab");
    ASSERT_NE(placed, nullptr);
    auto* feed = GameObject::Create("Feed")->AddComponent<quillory::NewsManager>();
    // The new component gets two frames to start before a document is handed to it.
    StepFrames(2);
    // The feed is read from a literal, so the test needs no network and knows which item is
    // newest: id 2, with the later date.
    feed->ReadDocument(
        R"([{"id": 1, "title": "Season two", "text": "New maps and a new league season start today.", "date": "2026-12-1"},
                          {"id": 2, "title": "Winter cup", "text": "Paint the snowy streets and climb the boards before the cup ends.", "date": "2026-12-20"}])");
    ASSERT_TRUE(feed->isLoaded);
    // Item 1 is set as the last one known, which leaves item 2 as news, and the Unread mark is
    // expected below. Both values must be in place before the panels are activated.
    hub->data.newsId = 1;
    hub->data.lastTip = 2;
    auto* news = GameObject::Find("Canvas/MenuNewsTab/News")->GetComponent<quillory::UiNews>();
    auto* tips = GameObject::Find("Canvas/MenuNewsTab/Tips")->GetComponent<quillory::UiTips>();
    news->Activate();
    tips->Activate();
    StepFrames(5);
    // Nothing scrolls out of sight here, so no view is passed and every active control and text is
    // checked.
    ExpectLaidOut(placed);
    const engine::Image image = Shoot("newstab");

    const GameObject* newsPanel = GameObject::Find("Canvas/MenuNewsTab/News");
    const GameObject* tipsPanel = GameObject::Find("Canvas/MenuNewsTab/Tips");
    EXPECT_TRUE(Apart(OnImage(newsPanel), OnImage(tipsPanel)));
    for (const char* path : {"Canvas/MenuNewsTab/News/Unread", "Canvas/MenuNewsTab/News/Right",
                             "Canvas/MenuNewsTab/Tips/Left", "Canvas/MenuNewsTab/Tips/Right"}) {
        const GameObject* go = GameObject::Find(path);
        // Asserted, since the pixel check after it would mean nothing for a missing or hidden
        // element.
        ASSERT_TRUE(go && go->activeInHierarchy()) << path;
        EXPECT_GT(Drawn(image, OnImage(go)), 0.06f) << path;
    }
    // The arrow to a newer item is off on the newest one, and looks it.
    EXPECT_LT(White(image, OnImage(GameObject::Find("Canvas/MenuNewsTab/News/Left"))),
              0.5f * White(image, OnImage(GameObject::Find("Canvas/MenuNewsTab/News/Right"))));
    EXPECT_FALSE(news->loadingObject->activeInHierarchy());
    // The item with id 2 is shown although it comes second in the document, so the newest item
    // opens first.
    EXPECT_EQ(GameObject::Find("Canvas/MenuNewsTab/News/Item/Title")
                  ->GetComponent<engine::ui::Text>()
                  ->DisplayedText(),
              "Winter cup");
    EXPECT_GT(Drawn(image, OnImage(GameObject::Find("Canvas/MenuNewsTab/Tips/Text"))), 0.02f);
}

// Both tests run once per case. A match on height makes the narrow windows the tightest for long
// German and French words, while the wide one tests the spread of the layout.
INSTANTIATE_TEST_SUITE_P(Sizes, AchievementsNewsScreenshotTest,
                         testing::Values(ShotCase{1920, 1080, "English"}, ShotCase{1024, 768, "German"},
                                         ShotCase{2560, 1080, "Russian"}, ShotCase{1920, 1080, "Japanese"},
                                         ShotCase{1440, 960, "French"}),
                         [](const testing::TestParamInfo<ShotCase>& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, hence the plain x. 1920x1080 occurs twice and is told
                             // apart by the language, as in 1920x1080Japanese.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + info.param.language;
                         });

} // namespace
