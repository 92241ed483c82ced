#pragma once

namespace engine {
class Transform;
}

namespace quillory {

// Where team car number 1 to 4 starts: the object tagged "MPSpawn" + number (1 and 2 the colour
// team's, 3 and 4 the grey team's). A map without it is reported with the map's and the tag's
// names and the car starts at "PlayerSpawn"; nullptr (the origin) when that is missing too.
engine::Transform* FindTeamSpawn(int number);

} // namespace quillory
