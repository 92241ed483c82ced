#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipBinding.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A plain clip player: plays one clip of its list at a time on its object, with the clip's events.
// Authored fields:
//   clip               the default clip's name (assets/animations/NAME.json), played by Play()
//   clips              the other clips' names, played by Play(name)
//   playAutomatically  play the default clip whenever the component becomes enabled (true)
//   wrapMode           Default (each clip's own), Once, Loop, PingPong or ClampForever
//   useUnscaledTime    keep playing while timeScale is 0
// A clip that plays once stops at its end on its last frame; ClampForever stays playing there.
// Disabling the component or its object stops it.
class Animation : public Component {
public:
    Animation();
    ~Animation() override;

    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;
    bool useUnscaledTime = false;

    // The default clip (also in the list).
    std::shared_ptr<const AnimationClip> clip() const { return defaultClip; }
    void SetClip(std::shared_ptr<const AnimationClip> value);
    void AddClip(std::shared_ptr<const AnimationClip> value);
    std::shared_ptr<const AnimationClip> GetClip(std::string_view name) const;
    int GetClipCount() const { return static_cast<int>(clipList.size()); }
    const std::vector<std::shared_ptr<const AnimationClip>>& clips() const { return clipList; }

    // Plays from the start, unless that clip is already playing (it then goes on where it is);
    // stops any other. False when there is no such clip or the component is not active and enabled.
    bool Play();
    bool Play(std::string_view clipName);
    // Stops and rewinds, leaving the object as it was last shown.
    void Stop();
    void Stop(std::string_view clipName);
    bool isPlaying() const { return playing != nullptr; }
    bool IsPlaying(std::string_view clipName) const;
    // Seconds into the playing clip, unwrapped.
    float time() const { return static_cast<float>(playTime); }

    using Component::Update;
    void Update(float deltaTime);
    static void UpdateAll(float deltaTime, float unscaledDeltaTime);

    static void Describe(FieldList<Animation>& f);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool Start(const std::shared_ptr<const AnimationClip>& target);
    const ClipBinding& BindingFor(const std::shared_ptr<const AnimationClip>& target);

    std::string clipName;
    std::vector<std::string> clipNames;
    std::shared_ptr<const AnimationClip> defaultClip;
    std::vector<std::shared_ptr<const AnimationClip>> clipList;
    std::vector<std::unique_ptr<ClipBinding>> bindings;
    std::shared_ptr<const AnimationClip> playing;
    double playTime = 0.0;
    bool fresh = false;
};

} // namespace engine
