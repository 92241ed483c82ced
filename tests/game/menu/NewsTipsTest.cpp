// The news and tips panels of the league hub's news tab, placed from their template and driven as
// the hub drives them (activation, opening the tab, leaving it) and as the player does (the arrows),
// over a news feed read from a document.
#include "engine/ui/Button.h"
#include "game/menu/UiNews.h"
#include "game/menu/UiTips.h"
#include "game/online/NewsManager.h"
#include "tests/game/menu/ScreenFixture.h"

namespace {

using quillory::NewsManager;
using quillory::UiNews;
using quillory::UiTips;

constexpr const char* kNews = "MenuNewsTab/News/";
constexpr const char* kTips = "MenuNewsTab/Tips/";

// A feed document with these ids, oldest first; the date of id N is N.3.2021.
std::string Document(const std::vector<int>& ids) {
    nlohmann::json items = nlohmann::json::array();
    for (int id : ids) {
        items.push_back({{"id", id},
                         {"title", "Title " + std::to_string(id)},
                         {"text", "Text " + std::to_string(id)},
                         {"date", "2021-3-" + std::to_string(id)}});
    }
    return items.dump();
}

class NewsTipsTest : public menu_screen_tests::ScreenFixture {
protected:
    void SetUp() override {
        StartGame();
        AddCanvas();
        feed = engine::GameObject::Create("News")->AddComponent<NewsManager>();
        ASSERT_NE(Place("MenuNewsTab"), nullptr);
        news = Named("MenuNewsTab/News")->GetComponent<UiNews>();
        tips = Named("MenuNewsTab/Tips")->GetComponent<UiTips>();
        ASSERT_NE(news, nullptr);
        ASSERT_NE(tips, nullptr);
        StepFrames(2);
    }
    void Feed(const std::string& document) {
        feed->ReadDocument(document);
        ASSERT_TRUE(feed->isLoaded) << document;
    }
    // The hub shown: both panels activated, a frame for the feed to be seen.
    void Activate() {
        news->Activate();
        tips->Activate();
        StepFrames(1);
    }
    // The news tab opened, as the hub does it.
    void OpenTab() {
        news->Show();
        Activate();
    }
    static bool Interactable(const std::string& path) {
        engine::GameObject* go = Named(path);
        return go && go->GetComponent<engine::ui::Button>()->interactable;
    }

    NewsManager* feed = nullptr;
    UiNews* news = nullptr;
    UiTips* tips = nullptr;
};

TEST_F(NewsTipsTest, ActivationShowsTheNewestItemWithItsUnreadMarkAndArrows) {
    struct Case {
        std::vector<int> ids;
        int newsId;
        std::string title, date;
        bool unread, left, right;
    };
    const Case cases[] = {
        {{1, 2, 3}, 2, "Title 3", "3.3.2021", true, false, true},
        {{1, 2, 3}, 3, "Title 3", "3.3.2021", false, false, true},
        {{1, 2, 3}, 7, "Title 3", "3.3.2021", false, false, true},
        // A new record has seen nothing.
        {{5}, -1, "Title 5", "5.3.2021", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " seen " + std::to_string(c.newsId));
        Feed(Document(c.ids));
        hub->data.newsId = c.newsId;
        Activate();
        EXPECT_FALSE(Shown(std::string(kNews) + "Loading"));
        EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), c.title);
        EXPECT_EQ(TextOf(std::string(kNews) + "Item/Date"), c.date);
        EXPECT_EQ(Shown(std::string(kNews) + "Unread"), c.unread);
        EXPECT_EQ(Interactable(std::string(kNews) + "Left"), c.left);
        EXPECT_EQ(Interactable(std::string(kNews) + "Right"), c.right);
        news->Deactivate();
    }
}

TEST_F(NewsTipsTest, OpeningTheTabMarksTheNewestItemSeenAndTheMarkStaysGone) {
    Feed(Document({1, 2, 3}));
    hub->data.newsId = -1;
    Activate();
    ASSERT_TRUE(Shown(std::string(kNews) + "Unread"));
    news->Deactivate();
    OpenTab();
    EXPECT_EQ(hub->data.newsId, 3);
    EXPECT_FALSE(Shown(std::string(kNews) + "Unread"));
    // Older items are below what was seen.
    Tap(std::string(kNews) + "Right");
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), "Title 2");
    EXPECT_FALSE(Shown(std::string(kNews) + "Unread"));
}

TEST_F(NewsTipsTest, TheArrowsStepToOlderAndNewerItemsAndStopAtTheEnds) {
    Feed(Document({4, 8, 9}));
    hub->data.newsId = 8;
    Activate();
    struct Step {
        const char* arrow;
        const char* title;
        bool unread, left, right;
    };
    const Step steps[] = {
        {"Right", "Title 8", false, true, true},  {"Right", "Title 4", false, true, false},
        {"Right", "Title 4", false, true, false}, {"Left", "Title 8", false, true, true},
        {"Left", "Title 9", true, false, true},   {"Left", "Title 9", true, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.arrow) + " to " + s.title);
        // A finger on an arrow that is off does nothing; the call behind it also checks the ends.
        if (Interactable(std::string(kNews) + s.arrow)) {
            Tap(std::string(kNews) + s.arrow);
        } else if (std::string(s.arrow) == "Left") {
            news->ExecuteLeftButton();
        } else {
            news->ExecuteRightButton();
        }
        EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), s.title);
        EXPECT_EQ(Shown(std::string(kNews) + "Unread"), s.unread);
        EXPECT_EQ(Interactable(std::string(kNews) + "Left"), s.left);
        EXPECT_EQ(Interactable(std::string(kNews) + "Right"), s.right);
    }
}

TEST_F(NewsTipsTest, AnEmptySlotOfTheFeedShowsEmptyAndNeverAsUnread) {
    // The feed leaves a slot empty for a null element: here the newest.
    Feed(R"([{"id": 1, "title": "Old", "text": "Old text", "date": "2020-7-1"}, null])");
    ASSERT_EQ(feed->news.size(), 2u);
    hub->data.newsId = -1;
    Activate();
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), "");
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Text"), "");
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Date"), "");
    EXPECT_FALSE(Shown(std::string(kNews) + "Unread"));
    EXPECT_TRUE(Interactable(std::string(kNews) + "Right"));
    // Opening the tab has no identifier to remember from it.
    news->Show();
    EXPECT_EQ(hub->data.newsId, -1);
    Tap(std::string(kNews) + "Right");
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), "Old");
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Date"), "1.7.2020");
    EXPECT_TRUE(Shown(std::string(kNews) + "Unread"));
}

TEST_F(NewsTipsTest, WhileTheFeedNeverLoadsOnlyTheLoadingMarkShows) {
    Activate();
    StepFrames(30);
    EXPECT_TRUE(Shown(std::string(kNews) + "Loading"));
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), "");
    EXPECT_FALSE(Shown(std::string(kNews) + "Unread"));
    news->Show();
    EXPECT_EQ(hub->data.newsId, -1);
    // Nothing to step through, and no crash for trying.
    news->ExecuteLeftButton();
    news->ExecuteRightButton();
    EXPECT_TRUE(Shown(std::string(kNews) + "Loading"));
    // The feed arriving later is picked up by the next frame.
    Feed(Document({2}));
    StepFrames(1);
    EXPECT_FALSE(Shown(std::string(kNews) + "Loading"));
    EXPECT_EQ(TextOf(std::string(kNews) + "Item/Title"), "Title 2");
}

TEST_F(NewsTipsTest, LeavingTheTabTurnsBothPanelsArrowsBackOn) {
    Feed(Document({1}));
    // The last tip wraps to the first, whose left arrow is off.
    hub->data.lastTip = static_cast<int>(tips->localizedTips.size()) - 1;
    Activate();
    ASSERT_FALSE(Interactable(std::string(kNews) + "Left"));
    ASSERT_FALSE(Interactable(std::string(kTips) + "Left"));
    news->Deactivate();
    tips->Deactivate();
    for (const char* arrow : {"MenuNewsTab/News/Left", "MenuNewsTab/News/Right", "MenuNewsTab/Tips/Left",
                              "MenuNewsTab/Tips/Right"}) {
        EXPECT_TRUE(Interactable(arrow)) << arrow;
    }
}

TEST_F(NewsTipsTest, EachActivationAdvancesTheTipAndWrapsAfterTheLast) {
    tips->localizedTips = {"TIP 1", "TIP 2", "TIP 3", "TIP 4"};
    struct Case {
        int stored;
        int shown;
        bool left, right;
    };
    // Stored indexes outside the list (a shorter list than before, a damaged record) start at 0.
    const Case cases[] = {{0, 1, true, true},
                          {2, 3, true, false},
                          {3, 0, false, true},
                          {9, 0, false, true},
                          {-4, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        hub->data.lastTip = c.stored;
        tips->Activate();
        EXPECT_EQ(hub->data.lastTip, c.shown);
        EXPECT_EQ(TextOf(std::string(kTips) + "Text"),
                  engine::Localization::GetTranslation("TIP " + std::to_string(c.shown + 1)));
        EXPECT_EQ(Interactable(std::string(kTips) + "Left"), c.left);
        EXPECT_EQ(Interactable(std::string(kTips) + "Right"), c.right);
    }
    // A new record's first visit shows the second tip, the next visits the ones after it.
    hub->data.lastTip = 0;
    for (int expected : {1, 2, 3, 0, 1}) {
        tips->Activate();
        EXPECT_EQ(hub->data.lastTip, expected);
    }
}

TEST_F(NewsTipsTest, TheTipArrowsStepWithinTheListAndStopAtItsEnds) {
    tips->localizedTips = {"TIP 1", "TIP 2", "TIP 3"};
    hub->data.lastTip = 0;
    tips->Activate();
    ASSERT_EQ(hub->data.lastTip, 1);
    struct Step {
        const char* arrow;
        int tip;
    };
    for (const Step& s :
         {Step{"Right", 2}, Step{"Right", 2}, Step{"Left", 1}, Step{"Left", 0}, Step{"Left", 0}}) {
        SCOPED_TRACE(std::string(s.arrow) + " to " + std::to_string(s.tip));
        if (std::string(s.arrow) == "Right") {
            tips->ExecuteButtonRight();
        } else {
            tips->ExecuteButtonLeft();
        }
        EXPECT_EQ(hub->data.lastTip, s.tip);
        EXPECT_EQ(TextOf(std::string(kTips) + "Text"),
                  engine::Localization::GetTranslation("TIP " + std::to_string(s.tip + 1)));
    }
    // And by finger on the arrows.
    Tap(std::string(kTips) + "Right");
    EXPECT_EQ(hub->data.lastTip, 1);
}

TEST_F(NewsTipsTest, TheShippedTipsFollowTheLanguage) {
    ASSERT_FALSE(tips->localizedTips.empty());
    hub->data.lastTip = 0;
    for (const char* language : {"English", "Japanese", "Turkish"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(engine::Localization::SetCurrentLanguage(language));
        tips->Activate();
        const std::string term = tips->localizedTips[static_cast<size_t>(hub->data.lastTip)];
        EXPECT_EQ(TextOf(std::string(kTips) + "Text"), engine::Localization::GetTranslation(term));
        EXPECT_NE(TextOf(std::string(kTips) + "Text"), term);
    }
}

TEST_F(NewsTipsTest, WithoutTipsThePanelHidesAndTheRecordKeepsItsPlace) {
    tips->localizedTips.clear();
    hub->data.lastTip = 2;
    tips->Activate();
    EXPECT_FALSE(Shown("MenuNewsTab/Tips"));
    EXPECT_EQ(hub->data.lastTip, 2);
    tips->ExecuteButtonRight();
    tips->ExecuteButtonLeft();
    EXPECT_EQ(hub->data.lastTip, 2);
    // The news panel beside it is unaffected.
    EXPECT_TRUE(Shown("MenuNewsTab/News"));
}

} // namespace
