#include "game/ui/game/MatchClock.h"

#include "engine/core/GameObject.h"
#include "game/ui/game/HudNumberTexts.h"

#include <algorithm>

namespace quillory {

void MatchClock::Describe(engine::FieldList<MatchClock>& f) {
    f.Field("gameTimerText", &MatchClock::gameTimerText).Field("countdownText", &MatchClock::countdownText);
}

void MatchClock::Show(int time, const HudNumberTexts& texts) {
    time = std::max(time, 0);
    const int m = time / 60;
    const int s = time % 60;
    if (engine::ui::Text* text = gameTimerText.Get()) {
        clockText.clear();
        clockText += texts.Value(m);
        clockText += ':';
        clockText += texts.TwoDigits(s);
        text->term.clear();
        if (text->text != clockText) {
            text->text = clockText;
        }
    }
    if (m <= 0 && s <= 5) {
        if (engine::ui::Text* countdown = countdownText.Get()) {
            countdown->color = engine::Color(1, 0, 0, 1);
            countdown->term.clear();
            countdown->text = texts.Value(s);
            countdown->gameObject->SetActive(s > 0);
        }
    }
}

} // namespace quillory
