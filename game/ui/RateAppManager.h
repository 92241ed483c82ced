#pragma once

namespace quillory {

// The rate-the-app prompt's bookkeeping in the save record.
class RateAppManager {
public:
    // A car was bought or given: counts toward the next prompt once a first prompt was shown.
    static void BoughtNewCar();
};

} // namespace quillory
