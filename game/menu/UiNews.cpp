/*
 * Fills the news panel from a feed that may arrive late. Activate only arms a flag; Update polls
 * until the feed is loaded, then loads the last item, because the feed is ordered oldest to
 * newest. From there the two buttons step through the same Load, which redraws the labels, the
 * buttons' enabled state and the unread mark. Show writes the newest identifier to the player's
 * record, and Load compares against that record.
 */
#include "game/menu/UiNews.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/online/NewsManager.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(UiNews);

namespace {

// Clears the label's term as well as setting the text, so that the feed's literal words do not
// share the label with an authored term.
void Write(engine::ui::Text* label, const std::string& value) {
    if (label) {
        label->term.clear();
        label->text = value;
    }
}

void SetInteractable(engine::ui::Button* button, bool interactable) {
    if (button) {
        button->interactable = interactable;
    }
}

// Undoes the disabled state Load may have left at either end of the feed, and returns the button's
// animator to its normal look.
void ResetLook(engine::ui::Button* button) {
    if (!button) {
        return;
    }
    button->interactable = true;
    if (auto* animator = button->gameObject->GetComponent<engine::Animator>()) {
        animator->SetTrigger("Normal");
    }
}

const NewsManager* Feed() {
    return NewsManager::Instance();
}

} // namespace

void UiNews::Describe(engine::FieldList<UiNews>& f) {
    f.Field("loadingObject", &UiNews::loadingObject)
        .Field("title", &UiNews::title)
        .Field("date", &UiNews::date)
        .Field("text", &UiNews::text)
        .Field("buttonLeft", &UiNews::buttonLeft)
        .Field("buttonRight", &UiNews::buttonRight)
        .Field("notificationIcon", &UiNews::notificationIcon);
    f.Method("ExecuteLeftButton", &UiNews::ExecuteLeftButton)
        .Method("ExecuteRightButton", &UiNews::ExecuteRightButton);
}

void UiNews::Activate() {
    if (loadingObject) {
        loadingObject->SetActive(true);
    }
    isFindingNewest = true;
}

void UiNews::Show() {
    if (notificationIcon) {
        notificationIcon->SetActive(false);
    }
    const NewsManager* feed = Feed();
    GameSettings* hub = GameSettings::Instance();
    // Until the feed has loaded there is no newest item to record, so newsId keeps its value
    // although the mark is already hidden.
    if (!feed || !hub || !feed->isLoaded || feed->news.empty()) {
        return;
    }
    // An empty newest slot has no identifier to remember.
    if (const auto& newest = feed->news.back()) {
        hub->data.newsId = newest->identifier;
    }
}

void UiNews::Deactivate() {
    ResetLook(buttonLeft.Get());
    ResetLook(buttonRight.Get());
}

void UiNews::Update() {
    const NewsManager* feed = Feed();
    if (!isFindingNewest || !feed || !feed->isLoaded) {
        return;
    }
    isFindingNewest = false;
    // An empty feed gives index -1, which Load answers by disabling both buttons.
    Load(static_cast<int>(feed->news.size()) - 1);
    if (loadingObject) {
        loadingObject->SetActive(false);
    }
}

void UiNews::ExecuteRightButton() {
    const NewsManager* feed = Feed();
    // Older items have lower indices, so stepping right subtracts one and stops at 0.
    if (feed && !feed->news.empty() && newsIndex - 1 >= 0) {
        Load(newsIndex - 1);
    }
}

void UiNews::ExecuteLeftButton() {
    const NewsManager* feed = Feed();
    if (feed && !feed->news.empty() && newsIndex + 1 < static_cast<int>(feed->news.size())) {
        Load(newsIndex + 1);
    }
}

void UiNews::Load(int index) {
    const NewsManager* feed = Feed();
    const int count = feed ? static_cast<int>(feed->news.size()) : 0;
    // With three items, index 2 enables the right button (1 >= 0) and disables the left one (3 < 3
    // is false).
    if (count > 0 && index >= 0 && index < count) {
        const std::optional<NewsManager::News>& item = feed->news[static_cast<size_t>(index)];
        // A slot the feed left empty shows empty, and never as unread.
        Write(title.Get(), item ? item->title : std::string());
        Write(text.Get(), item ? item->text : std::string());
        Write(date.Get(), item && item->date ? engine::Format::Composite("{0}.{1}.{2}", item->date->day,
                                                                         item->date->month, item->date->year)
                                             : std::string());
        SetInteractable(buttonRight.Get(), index - 1 >= 0);
        SetInteractable(buttonLeft.Get(), index + 1 < count);
        const GameSettings* hub = GameSettings::Instance();
        if (notificationIcon) {
            // The comparison uses the item on display, not the newest: with newsId 5, item 7 is
            // marked unread and item 4 is not.
            notificationIcon->SetActive(item && hub && hub->data.newsId < item->identifier);
        }
    } else {
        SetInteractable(buttonRight.Get(), false);
        SetInteractable(buttonLeft.Get(), false);
    }
    newsIndex = index;
}

} // namespace quillory
