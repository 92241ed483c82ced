#include "tests/game/menu/MpAfterFixture.h"

namespace mp_after_tests {

ENGINE_COMPONENT(LobbyArrival);

} // namespace mp_after_tests
