/*
 * Fades a set of canvas groups as a coroutine and carries a sound or music toggle into the stored
 * options. The fade takes its group list by value because it runs on over later frames, when the
 * caller's list may be gone.
 */
#include "game/ui/game/HudScreenFades.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/audio/MusicManager.h"
#include "game/settings/GameSettings.h"

#include <algorithm>

namespace quillory {

engine::Routine FadeCanvasGroups(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups, float from,
                                 float to, float duration, bool active, bool immediate,
                                 bool deactivateAtEnd) {
    auto each = [&](auto&& action) {
        // References are resolved anew on each pass, so a group that disappears during the fade is
        // skipped.
        for (auto& ref : groups) {
            if (engine::ui::CanvasGroup* group = ref.Get()) {
                action(*group);
            }
        }
    };
    each([&](engine::ui::CanvasGroup& g) { g.alpha = from; });
    if (immediate) {
        each([&](engine::ui::CanvasGroup& g) { g.gameObject->SetActive(active); });
    }
    if (!(duration > 0.0f)) {
        each([&](engine::ui::CanvasGroup& g) { g.alpha = to; });
    } else {
        float t = 0.0f;
        while (t < 1.0f) {
            t += engine::Time::deltaTime / duration;
            // With a duration of 0.5 and frames of 0.125 seconds, t goes 0.25, 0.5, 0.75, 1. The
            // clamp keeps a long last frame from carrying the alpha past its target.
            const float k = std::clamp(t, 0.0f, 1.0f);
            each([&](engine::ui::CanvasGroup& g) { g.alpha = from + k * (to - from); });
            if (t >= 1.0f) {
                break;
            }
            co_await engine::NextFrame{};
        }
    }
    if (!immediate) {
        each([&](engine::ui::CanvasGroup& g) { g.gameObject->SetActive(active); });
    }
    if (deactivateAtEnd) {
        each([&](engine::ui::CanvasGroup& g) { g.gameObject->SetActive(false); });
    }
}

void ApplyAudioToggle(AudioOption option, const engine::ui::Toggle* toggle) {
    GameSettings* hub = GameSettings::Instance();
    if (!hub || !toggle) {
        return;
    }
    (option == AudioOption::Sound ? hub->data.options.sound : hub->data.options.music) = toggle->isOn;
    // The option is written before the push and the music update, so both run with the new state
    // in place.
    hub->PushAudioOptions();
    if (MusicManager* music = MusicManager::Instance()) {
        music->MusicUpdate();
    }
}

} // namespace quillory
