/*
 * Names the kind of value an argument holds; the case numbers follow the order of types in Value.
 */
#include "engine/core/Message.h"

namespace engine {

std::string_view MessageArg::KindName() const {
    switch (value.index()) {
    case 0:
        return "none";
    case 1:
        return "bool";
    case 2:
        return "int";
    case 3:
        return "float";
    case 4:
        return "text";
    default:
        return "object";
    }
}

} // namespace engine
