#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace quillory {

// Writes its text letter by letter, with a typing click for every visible letter.
class TypeWriter : public engine::Component {
public:
    float letterPause = 0.2f;
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::AudioSourceComponent> myAudio;
    // Authored as the clips' resource names.
    std::vector<std::string> typeClipNames;
    std::vector<engine::AudioClip> typeClips;
    std::string textToWrite;
    bool isInstaText = false;

    void Awake() override;
    void Start() override;
    // The running typing writes the whole text at its next letter.
    void SetInstaText();
    void InstantWrite();

    static void Describe(engine::FieldList<TypeWriter>& f);

private:
    engine::Routine IE_Type();
};

// Keeps a text at the largest size within its best-fit limits whose preferred height fits its rectangle.
class UiTextBestFit : public engine::Component {
public:
    bool autoResizing = true;
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::ui::RectTransform> rectTransform;
    int resizeCount = 0;

    void Start() override;
    void Update() override;
    void Resize();

    static void Describe(engine::FieldList<UiTextBestFit>& f);

private:
    bool TakeOwn();
    bool Changed();
    void Remember();

    float lastFontHeight = 0, lastFontWidth = 0, lastRectHeight = 0, lastRectWidth = 0;
    int lastMinFontSize = 0, lastMaxFontSize = 0, lastFontSize = 0;
};

// A text's font size by language, from two parallel lists.
class UiLanguageFontSizer : public engine::Component {
public:
    std::vector<int> fontSizes;
    std::vector<std::string> languages;
    engine::Ref<engine::ui::Text> text;

    void Awake() override;
    void OnDestroy() override;
    // A language the lists do not name keeps the text's authored size.
    void ApplyFontSize();
    // The size listed for the language (empty: the current one), or 0 when it is not listed.
    int GetFontSize(const std::string& language) const;

    static void Describe(engine::FieldList<UiLanguageFontSizer>& f);

private:
    int authoredSize = -1;
    int listener = 0;
};

// A toast: a text shown at full opacity, held for a delay, then faded out over half a second.
class UiQuickPopUp : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;
    float delay = 0.0f;

    void Show(const std::string& value, float seconds);
    void Hide();
    void Update() override;

    static void Describe(engine::FieldList<UiQuickPopUp>& f);
};

} // namespace quillory
