#pragma once

namespace quillory {

// The two process-wide flags every gameplay component reads before it moves, counts or fires.
// Neither set: waiting for the start. gameStarted: running. Both: paused. gamePaused alone: the
// round is over (or paused before its start).
class GameStateManager {
public:
    static inline bool gamePaused = false;
    static inline bool gameStarted = false;

    static void ResetStatesToDefault() {
        gamePaused = false;
        gameStarted = false;
    }
    // Cars move, fuel burns and metres count only while this holds.
    static bool IsRunning() { return gameStarted && !gamePaused; }
};

} // namespace quillory
