#pragma once

#include "engine/core/Vector3.h"

namespace quillory {

class Car;

// A player car's brush: the particles the paint camera draws while the car is fast enough, and
// the stamps it leaves on the coverage grid every third frame of brush-on movement.
class CarBrush {
public:
    explicit CarBrush(Car& car) : car(car) {}

    // The brush's size as authored, for the effects that grow it to give back.
    void Awake();
    // One movement step: the particles on or off by speed, and the stamp when due.
    void Step();
    engine::Vector3 GetBrushPosition() const;
    // True paints the team's colour; false turns cells grey again.
    void SetGridUpdateState(bool state);
    void RestoreSize();
    bool ParticlesEnabled() const { return particlesEnabled; }

private:
    Car& car;
    bool particlesEnabled = false;
    int gridUpdateFrame = 0;
    float brushPSOriginalSize = 0;
    engine::Vector3 originalBrushSize;
};

} // namespace quillory
