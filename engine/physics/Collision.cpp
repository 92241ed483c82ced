/*
 * Looks up contacts by index, answering a bad index with a default ContactPoint.
 */
#include "engine/physics/Collision.h"

namespace engine {

ContactPoint Collision::GetContact(int index) const {
    if (index < 0 || index >= contactCount()) {
        return {};
    }
    return contacts[static_cast<size_t>(index)];
}

} // namespace engine
