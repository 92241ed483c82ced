#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Engine;
class Transform;

// The transforms whose local values or parent (or whose object's layer) changed since their reader
// last took them, each listed once. A transform's children moved with it but are not listed: the
// reader walks them itself, so moving a root costs one entry. An engine has one reader, the system
// that mirrors transforms (physics); while none reads, a change costs one test.
class TransformChanges {
public:
    // The engine's list.
    static TransformChanges& Of(Engine& engine);

    // Starts or stops listing; stopping drops what is listed.
    void SetReading(bool on);
    bool reading() const { return on; }
    // Replaces out's contents with the listed transforms, oldest first, and starts an empty list.
    // Steady readers allocate nothing: the two vectors trade their storage.
    void Take(std::vector<Transform*>& out);
    size_t Count() const { return listed.size() - forgotten; }

private:
    friend class Transform;
    friend class World;

    void Note(Transform* transform);
    // A destroyed transform leaves the list.
    void Forget(Transform* transform);
    void Clear();

    std::vector<Transform*> listed;
    size_t forgotten = 0;
    bool on = false;
};

} // namespace engine
