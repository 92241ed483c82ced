#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

// The news panel of the league hub's news tab: one item of the news feed at a time, newest first
// (the left button steps to newer items, the right one to older), with an unread mark while the
// item shown is newer than the newest one the player has seen (the record's newsId). Nothing
// downloads the feed in play, so the panel keeps its loading mark. Authored fields:
// loadingObject, title, date, text, buttonLeft, buttonRight, notificationIcon.
class UiNews : public engine::Component {
public:
    engine::Ref<engine::GameObject> loadingObject;
    engine::Ref<engine::ui::Text> title;
    engine::Ref<engine::ui::Text> date;
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::ui::Button> buttonLeft;
    engine::Ref<engine::ui::Button> buttonRight;
    engine::Ref<engine::GameObject> notificationIcon;

    int newsIndex = 0;
    bool isFindingNewest = false;

    static void Describe(engine::FieldList<UiNews>& f);

    // Shows the loading mark and waits for the feed, to start again from its newest item.
    void Activate();
    // The news tab opened: the mark goes, and the newest item counts as seen.
    void Show();
    void Deactivate();
    void ExecuteLeftButton();
    void ExecuteRightButton();

    void Update() override;

private:
    void Load(int index);
};

} // namespace quillory
