#include "tests/game/menu/LobbyFixture.h"

namespace lobby_tests {

ENGINE_COMPONENT(StandInScreen);

} // namespace lobby_tests
