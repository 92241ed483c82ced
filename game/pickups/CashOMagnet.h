#pragma once

namespace quillory {

class Car;

// The CashOMagnet's pull: each frame it runs, the car's cached pick-ups within 15 units (3 more
// per magnet upgrade) move a share of the way to it. The car raises Car::magnetStep; the
// collectable manager answers with this.
class CashOMagnet {
public:
    static void Pull(Car& car, float dt);
};

} // namespace quillory
