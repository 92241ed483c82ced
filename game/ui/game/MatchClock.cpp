/*
 * Turns whole seconds into the clock text and, near the end, the red countdown. MirrorShadow then
 * copies whatever the countdown text holds, so it has to run after Show and anything else that
 * writes that text in the frame.
 */
#include "game/ui/game/MatchClock.h"

#include "engine/core/GameObject.h"
#include "game/ui/game/HudNumberTexts.h"

#include <algorithm>

namespace quillory {

void MatchClock::Describe(engine::FieldList<MatchClock>& f) {
    f.Field("gameTimerText", &MatchClock::gameTimerText)
        .Field("countdownText", &MatchClock::countdownText)
        .Field("countdownShadow", &MatchClock::countdownShadow);
}

void MatchClock::Show(int time, const HudNumberTexts& texts) {
    time = std::max(time, 0);
    const int m = time / 60;
    const int s = time % 60;
    if (engine::ui::Text* text = gameTimerText.Get()) {
        clockText.clear();
        // 125 seconds give 2 and 5, shown as 2:05. Minutes stop at the table's end, so 6100
        // seconds read 100:40.
        clockText += texts.Value(m);
        clockText += ':';
        clockText += texts.TwoDigits(s);
        text->term.clear();
        if (text->text != clockText) {
            text->text = clockText;
        }
    }
    // Above five seconds the countdown text is left untouched for its other users. At 0 it is
    // hidden rather than showing a zero.
    if (m <= 0 && s <= 5) {
        if (engine::ui::Text* countdown = countdownText.Get()) {
            countdown->color = engine::Color(1, 0, 0, 1);
            countdown->term.clear();
            countdown->text = texts.Value(s);
            countdown->gameObject->SetActive(s > 0);
        }
    }
}

void MatchClock::MirrorShadow() {
    engine::ui::Text* shadow = countdownShadow.Get();
    const engine::ui::Text* face = countdownText.Get();
    if (!shadow) {
        return;
    }
    // A missing countdown text counts as hidden, which also takes its shadow down.
    const bool shown = face && face->gameObject->activeSelf();
    if (shadow->gameObject->activeSelf() != shown) {
        shadow->gameObject->SetActive(shown);
    }
    if (!shown) {
        return;
    }
    shadow->term.clear();
    if (shadow->text != face->text) {
        shadow->text = face->text;
    }
    shadow->fontSize = face->fontSize;
}

} // namespace quillory
