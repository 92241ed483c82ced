#pragma once

namespace engine {

// The shapes a tween's progress can take, from 0 at its start to 1 at its end. Back and Elastic
// overshoot past the ends on purpose.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InElastic,
    OutElastic,
    InOutElastic,
};

// The eased progress for t in 0..1.
float EaseValue(Ease ease, float t);

} // namespace engine
