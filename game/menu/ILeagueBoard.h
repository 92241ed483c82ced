#pragma once

namespace quillory {

// What the tier strip reads from the league board it sits under: whether the list is drawn, and
// the player's rank in it (0 when the player is not in it).
class ILeagueBoard {
public:
    virtual ~ILeagueBoard() = default;
    virtual bool IsLoadedLeaderboard() const = 0;
    virtual int MyRank() const = 0;
};

} // namespace quillory
