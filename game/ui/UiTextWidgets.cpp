/*
 * Holds four separate text components that share no state and are driven by engine callbacks.
 * TypeWriter takes the text away at Start and gives it back one character at a time from a
 * coroutine. UiTextBestFit compares its measurements each frame and searches for a font size when
 * one differs. UiLanguageFontSizer looks up a size when the language changes, and UiQuickPopUp
 * counts down a delay before lowering its canvas group's alpha.
 */
#include "game/ui/UiTextWidgets.h"

#include "engine/audio/AudioClipCache.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/text/Localization.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(TypeWriter);
ENGINE_COMPONENT(UiTextBestFit);
ENGINE_COMPONENT(UiLanguageFontSizer);
ENGINE_COMPONENT(UiQuickPopUp);

void TypeWriter::Describe(engine::FieldList<TypeWriter>& f) {
    f.Field("letterPause", &TypeWriter::letterPause)
        .Field("text", &TypeWriter::text)
        .Field("myAudio", &TypeWriter::myAudio)
        .Field("typeClips", &TypeWriter::typeClipNames)
        .Field("isInstaText", &TypeWriter::isInstaText);
    f.Method("SetInstaText", &TypeWriter::SetInstaText).Method("InstantWrite", &TypeWriter::InstantWrite);
}

void TypeWriter::Awake() {
    for (const std::string& name : typeClipNames) {
        engine::AudioClip clip = engine::AudioClipCache::Get(name);
        // Clips that are not valid are left out, so the random pick in IE_Type draws only on
        // usable ones and typeClips can be shorter than the list of names.
        if (clip.IsValid()) {
            typeClips.push_back(clip);
        }
    }
}

void TypeWriter::Start() {
    engine::ui::Text* t = text.Get();
    if (!t) {
        return;
    }
    // The text must be copied before the two fields are cleared, or there would be nothing left to
    // type.
    textToWrite = t->DisplayedText();
    t->term.clear();
    t->text.clear();
    if (!isInstaText) {
        StartCoroutine("IE_Type", IE_Type());
    }
}

void TypeWriter::SetInstaText() {
    isInstaText = true;
}

void TypeWriter::InstantWrite() {
    // The typing is stopped first, since a routine still running would append further letters to
    // the finished text.
    StopAllCoroutines();
    if (engine::ui::Text* t = text.Get()) {
        t->term.clear();
        t->text = textToWrite;
    }
}

namespace {

// The length in bytes of the UTF-8 character starting with this byte (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // The leading bits give the length: 110 means two bytes, 1110 three and 11110 four. For
    // example 0xC3 >> 5 is 6, so two bytes are taken, and 0xE2 >> 4 is 0xE, so three are.
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    if ((lead >> 3) == 0x1E) {
        return 4;
    }
    return 1;
}

// The whole UTF-8 sequence is compared, which lets the wide ideographic space and the no-break
// space count as silent along with the ASCII ones.
bool IsWhiteSpace(std::string_view letter) {
    return letter == " " || letter == "\t" || letter == "\n" || letter == "\r" || letter == "\u3000" ||
           letter == "\u00a0";
}

} // namespace

engine::Routine TypeWriter::IE_Type() {
    size_t at = 0;
    while (at < textToWrite.size()) {
        // The text is fetched anew for each letter because it can be destroyed during the pause.
        engine::ui::Text* t = text.Get();
        if (!t) {
            co_return;
        }
        if (isInstaText) {
            t->text = textToWrite;
            co_return;
        }
        // The length is capped at the bytes left, so a character cut off at the end of the string
        // is not read past it. It is at least 1, so the loop always advances.
        const size_t length =
            std::min(Utf8Length(static_cast<unsigned char>(textToWrite[at])), textToWrite.size() - at);
        const std::string_view letter(textToWrite.data() + at, length);
        at += length;
        t->text += letter;
        if (!IsWhiteSpace(letter) && !typeClips.empty()) {
            if (engine::AudioSourceComponent* audio = myAudio.Get()) {
                const int pick = engine::Random::Range(0, static_cast<int>(typeClips.size()));
                audio->PlayOneShot(typeClips[static_cast<size_t>(pick)]);
            }
        }
        // White space makes no sound but takes the same pause as a letter.
        co_await engine::WaitForSeconds(letterPause);
    }
}

void UiTextBestFit::Describe(engine::FieldList<UiTextBestFit>& f) {
    f.Field("autoResizing", &UiTextBestFit::autoResizing)
        .Field("text", &UiTextBestFit::text)
        .Field("rectTransform", &UiTextBestFit::rectTransform);
    f.Method("Resize", &UiTextBestFit::Resize);
}

// Both references are replaced together, and only when the text is missing; an authored text with
// no rectTransform therefore stays without one and is not resized. True means that a lookup was
// made, not that it found anything.
bool UiTextBestFit::TakeOwn() {
    if (!text.Get()) {
        text = GetComponent<engine::ui::Text>();
        rectTransform = GetComponent<engine::ui::RectTransform>();
        return true;
    }
    return false;
}

void UiTextBestFit::Start() {
    if (TakeOwn() && autoResizing) {
        Resize();
    } else if (autoResizing && text.Get()) {
        Resize();
    }
}

bool UiTextBestFit::Changed() {
    engine::ui::Text* t = text.Get();
    engine::ui::RectTransform* r = rectTransform.Get();
    if (!t || !r) {
        return false;
    }
    // The string itself is not compared: a new text is noticed through its preferred width or
    // height. Exact float comparison works here because Remember stores the results of the same
    // calls.
    const float w = r->sizeDelta.x;
    return r->sizeDelta.y != lastRectHeight || w != lastRectWidth ||
           t->preferredHeight(w) != lastFontHeight || t->preferredWidth() != lastFontWidth ||
           t->resizeTextMinSize != lastMinFontSize || t->resizeTextMaxSize != lastMaxFontSize ||
           t->fontSize != lastFontSize;
}

// Both references must be set, which Resize checks before it calls this.
void UiTextBestFit::Remember() {
    engine::ui::Text* t = text.Get();
    engine::ui::RectTransform* r = rectTransform.Get();
    lastRectHeight = r->sizeDelta.y;
    lastRectWidth = r->sizeDelta.x;
    lastFontHeight = t->preferredHeight(lastRectWidth);
    lastFontWidth = t->preferredWidth();
    lastMinFontSize = t->resizeTextMinSize;
    lastMaxFontSize = t->resizeTextMaxSize;
    lastFontSize = t->fontSize;
}

void UiTextBestFit::Update() {
    if (autoResizing && Changed()) {
        Resize();
    }
}

void UiTextBestFit::Resize() {
    TakeOwn();
    engine::ui::Text* t = text.Get();
    engine::ui::RectTransform* r = rectTransform.Get();
    if (!t || !r) {
        return;
    }
    const float h = r->sizeDelta.y;
    const float w = r->sizeDelta.x;
    const float preferred = t->preferredHeight(w);
    if (preferred > h) {
        // Shrinking starts from the largest size, so the first fit is the best one. If none fits,
        // the text is left at the minimum size.
        for (int size = t->resizeTextMaxSize; size >= t->resizeTextMinSize; --size) {
            t->fontSize = size;
            if (t->preferredHeight(w) <= h) {
                break;
            }
        }
    } else if (preferred < h) {
        // Growing starts from the current size and steps back once it overshoots: if 21 fits and
        // 22 is too tall, 21 is kept. Without an overshoot the text ends at the maximum.
        for (int size = t->fontSize + 1; size <= t->resizeTextMaxSize; ++size) {
            t->fontSize = size;
            if (t->preferredHeight(w) > h) {
                t->fontSize = size - 1;
                break;
            }
        }
    }
    // The values are stored after the size is chosen, otherwise the next Update would take this
    // very change for a new one and resize again.
    Remember();
    ++resizeCount;
}

void UiLanguageFontSizer::Describe(engine::FieldList<UiLanguageFontSizer>& f) {
    f.Field("fontSizes", &UiLanguageFontSizer::fontSizes)
        .Field("languages", &UiLanguageFontSizer::languages)
        .Field("text", &UiLanguageFontSizer::text);
    f.Method("ApplyFontSize", &UiLanguageFontSizer::ApplyFontSize);
}

void UiLanguageFontSizer::Awake() {
    // The callback holds a bare this pointer, so OnDestroy has to remove it before the component
    // goes away.
    listener = engine::Localization::AddChangeListener([this] { ApplyFontSize(); });
}

void UiLanguageFontSizer::OnDestroy() {
    engine::Localization::RemoveChangeListener(listener);
}

void UiLanguageFontSizer::ApplyFontSize() {
    if (!text.Get()) {
        text = GetComponent<engine::ui::Text>();
    }
    engine::ui::Text* t = text.Get();
    if (!t) {
        return;
    }
    // The authored size is taken once, before the first overwrite; a later reading could pick up a
    // size set for some language. The starting value -1 means not yet taken.
    if (authoredSize < 0) {
        authoredSize = t->fontSize;
    }
    const int size = GetFontSize("");
    // A size of 0 would make the text vanish in a language nobody listed.
    t->fontSize = size > 0 ? size : authoredSize;
}

int UiLanguageFontSizer::GetFontSize(const std::string& language) const {
    const std::string name = language.empty() ? engine::Localization::CurrentLanguage() : language;
    // The shorter list sets the limit, so entries without a partner are ignored. If a language is
    // listed twice, the first entry counts.
    const size_t n = std::min(fontSizes.size(), languages.size());
    for (size_t i = 0; i < n; ++i) {
        if (languages[i] == name) {
            return fontSizes[i];
        }
    }
    return 0;
}

void UiQuickPopUp::Describe(engine::FieldList<UiQuickPopUp>& f) {
    f.Field("text", &UiQuickPopUp::text)
        .Field("canvasGroup", &UiQuickPopUp::canvasGroup)
        .Field("delay", &UiQuickPopUp::delay);
    f.Method("Hide", &UiQuickPopUp::Hide);
}

void UiQuickPopUp::Show(const std::string& value, float seconds) {
    if (engine::ui::Text* t = text.Get()) {
        t->term.clear();
        t->text = value;
    }
    // A new message replaces the remaining delay instead of adding to it, and full alpha undoes
    // any fade under way.
    delay = seconds;
    if (engine::ui::CanvasGroup* g = canvasGroup.Get()) {
        g->alpha = 1.0f;
    }
}

void UiQuickPopUp::Hide() {
    if (engine::ui::CanvasGroup* g = canvasGroup.Get()) {
        g->alpha = 0.0f;
    }
}

void UiQuickPopUp::Update() {
    if (delay > 0.0f) {
        delay -= engine::Time::deltaTime;
        // The fade waits for a frame that begins with the delay used up. A pop-up that starts out
        // visible with no delay fades without any call to Show.
        return;
    }
    if (engine::ui::CanvasGroup* g = canvasGroup.Get(); g && g->alpha > 0.0f) {
        // Alpha falls by 2 per second, so a frame of 0.1 s takes off 0.2; the lower bound keeps
        // the last step from going negative.
        g->alpha = std::max(0.0f, g->alpha - 2.0f * engine::Time::deltaTime);
    }
}

} // namespace quillory
