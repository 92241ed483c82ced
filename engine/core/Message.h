#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace engine {

class Object;

enum class SendMessageOptions { DontRequireReceiver, RequireReceiver };

// The one argument a named method may take: nothing, a bool, an int, a float, a text or an object.
class MessageArg {
public:
    using Value = std::variant<std::monostate, bool, int, float, std::string, Object*>;

    MessageArg() = default;
    MessageArg(bool v) : value(v) {}
    MessageArg(int v) : value(v) {}
    MessageArg(float v) : value(v) {}
    MessageArg(double v) : value(static_cast<float>(v)) {}
    MessageArg(const char* v) : value(std::string(v)) {}
    MessageArg(std::string v) : value(std::move(v)) {}
    MessageArg(std::string_view v) : value(std::string(v)) {}
    MessageArg(std::nullptr_t) : value(static_cast<Object*>(nullptr)) {}
    MessageArg(Object* v) : value(v) {}
    template <typename T>
    requires(std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>) MessageArg(T* v)
        : value(static_cast<Object*>(v)) {}

    const Value& Get() const { return value; }
    bool Empty() const { return std::holds_alternative<std::monostate>(value); }
    // "none", "bool", "int", "float", "text" or "object", for error messages.
    std::string_view KindName() const;

private:
    Value value;
};

} // namespace engine
