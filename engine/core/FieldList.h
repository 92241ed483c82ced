#pragma once

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Message.h"
#include "engine/core/Ref.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

// How authored fields are described once, for scenes, templates and clones. A component or a plain
// record lists its fields (and a component its named methods) in a static Describe:
//
//   struct Lane { float speed = 1; std::vector<Vector3> points; static void Describe(FieldList<Lane>& f) {
//       f.Field("speed", &Lane::speed).Field("points", &Lane::points); } };
//   class Spawner : public Component { ...
//       static void Describe(FieldList<Spawner>& f) {
//           f.EnumNames<Mode>({{"Calm", Mode::Calm}, {"Rush", Mode::Rush}});
//           f.Field("mode", &Spawner::mode).Field("lanes", &Spawner::lanes).Field("target",
//           &Spawner::target); f.Method("Spawn", &Spawner::Spawn);
//       } };
//
// Field types: bool, int, float, double, std::string, enums (by name or number), Vector2/3/4, Color,
// std::vector of any of these, described records, Ref<GameObject>/Ref<Transform>/Ref<SomeComponent>
// (authored as a path from a root of the same file, "Canvas/Panel/Button") and TemplateRef.

enum class ValueKind {
    Bool,
    Int,
    Float,
    Double,
    String,
    Enum,
    Vector2,
    Vector3,
    Vector4,
    Color,
    Array,
    Record,
    ObjectRef,
    TemplateRef
};

struct TypeDesc;

struct FieldDesc {
    std::string name;
    const TypeDesc* type = nullptr;
    // From the owner (as its exact type) to the field.
    std::function<void*(void*)> access;
};

struct RecordDesc {
    std::string name;
    std::vector<FieldDesc> fields;
    const FieldDesc* Find(std::string_view fieldName) const {
        for (const FieldDesc& f : fields) {
            if (f.name == fieldName) {
                return &f;
            }
        }
        return nullptr;
    }
};

struct EnumDesc {
    std::string name;
    std::vector<std::pair<std::string, long long>> values;
};

struct MethodDesc {
    std::string name;
    // self is the receiver as its exact type; false (with why) when the argument does not fit.
    std::function<bool(void* self, const MessageArg& arg, std::string& why)> call;
};

struct TypeDesc {
    ValueKind kind = ValueKind::Bool;
    std::string name;
    void (*assign)(void* dst, const void* src) = nullptr;
    // Arrays.
    const TypeDesc* element = nullptr;
    size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr;
    void* (*at)(void*, size_t) = nullptr;
    // Records.
    const RecordDesc* record = nullptr;
    // Enums.
    const EnumDesc* enumDesc = nullptr;
    long long (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, long long) = nullptr;
    // References: read the target, point at the matching part of an object (false when it has
    // none of the wanted type), or at an object found by a clone's remapping.
    const std::type_info* refType = nullptr;
    Object* (*getRef)(const void*) = nullptr;
    bool (*setRef)(void*, GameObject*) = nullptr;
    void (*setRefObject)(void*, Object*) = nullptr;
};

template <typename T> class FieldList;

namespace detail {

template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T> struct IsRef : std::false_type {};
template <typename T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };

template <typename T>
concept Described = requires(FieldList<T>& f) {
    T::Describe(f);
};

// A field that wraps its value to react when game code assigns it. It is authored as the value it
// wraps; scenes and clones write that value directly, before its component joins the world.
template <typename F>
concept WrapsAuthoredValue = requires(F& f) {
    typename F::AuthoredType;
    { f.AuthoredValue() } -> std::same_as<typename F::AuthoredType&>;
};

template <typename E> EnumDesc& EnumTable() {
    static EnumDesc table{typeid(E).name(), {}};
    return table;
}

template <typename T> const RecordDesc& RecordOf();

template <typename F> const TypeDesc& TypeOf();

template <typename F> void AssignAs(void* dst, const void* src) {
    *static_cast<F*>(dst) = *static_cast<const F*>(src);
}

template <typename F> TypeDesc MakeTypeDesc() {
    TypeDesc d;
    d.assign = &AssignAs<F>;
    if constexpr (std::is_same_v<F, bool>) {
        d.kind = ValueKind::Bool;
        d.name = "bool";
    } else if constexpr (std::is_same_v<F, int>) {
        d.kind = ValueKind::Int;
        d.name = "int";
    } else if constexpr (std::is_same_v<F, float>) {
        d.kind = ValueKind::Float;
        d.name = "float";
    } else if constexpr (std::is_same_v<F, double>) {
        d.kind = ValueKind::Double;
        d.name = "double";
    } else if constexpr (std::is_same_v<F, std::string>) {
        d.kind = ValueKind::String;
        d.name = "text";
    } else if constexpr (std::is_same_v<F, Vector2>) {
        d.kind = ValueKind::Vector2;
        d.name = "Vector2";
    } else if constexpr (std::is_same_v<F, Vector3>) {
        d.kind = ValueKind::Vector3;
        d.name = "Vector3";
    } else if constexpr (std::is_same_v<F, Vector4>) {
        d.kind = ValueKind::Vector4;
        d.name = "Vector4";
    } else if constexpr (std::is_same_v<F, Color>) {
        d.kind = ValueKind::Color;
        d.name = "Color";
    } else if constexpr (std::is_same_v<F, TemplateRef>) {
        d.kind = ValueKind::TemplateRef;
        d.name = "template name";
    } else if constexpr (std::is_enum_v<F>) {
        d.kind = ValueKind::Enum;
        d.enumDesc = &EnumTable<F>();
        d.name = "enum";
        d.getEnum = [](const void* p) { return static_cast<long long>(*static_cast<const F*>(p)); };
        d.setEnum = [](void* p, long long v) { *static_cast<F*>(p) = static_cast<F>(v); };
    } else if constexpr (IsVector<F>::value) {
        using E = typename F::value_type;
        d.kind = ValueKind::Array;
        d.element = &TypeOf<E>();
        d.name = "array";
        d.size = [](const void* p) { return static_cast<const F*>(p)->size(); };
        d.resize = [](void* p, size_t n) { static_cast<F*>(p)->resize(n); };
        d.at = [](void* p, size_t i) -> void* { return &(*static_cast<F*>(p))[i]; };
    } else if constexpr (IsRef<F>::value) {
        using T = typename IsRef<F>::Target;
        d.kind = ValueKind::ObjectRef;
        d.name = "object path";
        d.refType = &typeid(T);
        d.getRef = [](const void* p) -> Object* { return static_cast<const F*>(p)->Get(); };
        d.setRefObject = [](void* p, Object* o) { *static_cast<F*>(p) = dynamic_cast<T*>(o); };
        d.setRef = [](void* p, GameObject* go) {
            T* target = nullptr;
            if constexpr (std::is_same_v<T, GameObject>) {
                target = go;
            } else if constexpr (std::is_same_v<T, Transform>) {
                target = go->transform;
            } else {
                target = go->GetComponent<T>();
            }
            *static_cast<F*>(p) = target;
            return target != nullptr;
        };
    } else if constexpr (Described<F>) {
        d.kind = ValueKind::Record;
        d.record = &RecordOf<F>();
        d.name = "record";
    } else {
        static_assert(sizeof(F) == 0, "this field type cannot be authored");
    }
    return d;
}

template <typename F> const TypeDesc& TypeOf() {
    static const TypeDesc desc = MakeTypeDesc<F>();
    return desc;
}

template <typename A> bool ArgumentAs(const MessageArg& arg, std::decay_t<A>& out) {
    using D = std::decay_t<A>;
    const auto& v = arg.Get();
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&v)) {
            out = *b;
            return true;
        }
    } else if constexpr (std::is_same_v<D, int>) {
        if (auto* i = std::get_if<int>(&v)) {
            out = *i;
            return true;
        }
    } else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) {
        if (auto* f = std::get_if<float>(&v)) {
            out = static_cast<D>(*f);
            return true;
        }
        if (auto* i = std::get_if<int>(&v)) {
            out = static_cast<D>(*i);
            return true;
        }
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        if (auto* s = std::get_if<std::string>(&v)) {
            out = D(*s);
            return true;
        }
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>) {
        if (std::holds_alternative<std::monostate>(v)) {
            out = nullptr;
            return true;
        }
        if (auto* o = std::get_if<Object*>(&v)) {
            out = dynamic_cast<D>(*o);
            return *o == nullptr || out != nullptr;
        }
    } else {
        static_assert(sizeof(D) == 0,
                      "a named method takes nothing, a bool, an int, a float, a text or an object");
    }
    return false;
}

} // namespace detail

template <typename T> class FieldList {
public:
    using Access = std::function<void*(void*)>;

    FieldList(RecordDesc& record, std::vector<MethodDesc>* methods, Access toSelf = nullptr)
        : record(record), methods(methods), toSelf(std::move(toSelf)) {}

    template <typename F> FieldList& Field(std::string_view name, F T::*member) {
        Access outer = toSelf;
        if constexpr (detail::WrapsAuthoredValue<F>) {
            record.fields.push_back(FieldDesc{std::string(name), &detail::TypeOf<typename F::AuthoredType>(),
                                              [outer, member](void* owner) -> void* {
                                                  T* self = static_cast<T*>(outer ? outer(owner) : owner);
                                                  return &(self->*member).AuthoredValue();
                                              }});
        } else {
            record.fields.push_back(
                FieldDesc{std::string(name), &detail::TypeOf<F>(), [outer, member](void* owner) -> void* {
                              T* self = static_cast<T*>(outer ? outer(owner) : owner);
                              return &(self->*member);
                          }});
        }
        return *this;
    }

    // Names an enum's values for the loader; numbers are accepted as well.
    template <typename E> FieldList& EnumNames(std::initializer_list<std::pair<const char*, E>> names) {
        static_assert(std::is_enum_v<E>);
        EnumDesc& table = detail::EnumTable<E>();
        if (table.values.empty()) {
            for (const auto& [n, v] : names) {
                table.values.emplace_back(n, static_cast<long long>(v));
            }
        }
        return *this;
    }

    template <typename R> FieldList& Method(std::string_view name, R (T::*method)()) {
        if (methods) {
            Access outer = toSelf;
            methods->push_back(
                MethodDesc{std::string(name), [outer, method](void* self, const MessageArg&, std::string&) {
                               (static_cast<T*>(outer ? outer(self) : self)->*method)();
                               return true;
                           }});
        }
        return *this;
    }

    template <typename R, typename A> FieldList& Method(std::string_view name, R (T::*method)(A)) {
        if (methods) {
            Access outer = toSelf;
            methods->push_back(MethodDesc{
                std::string(name), [outer, method](void* self, const MessageArg& arg, std::string& why) {
                    std::decay_t<A> value{};
                    if (!detail::ArgumentAs<A>(arg, value)) {
                        why = std::string("argument is ") + std::string(arg.KindName());
                        return false;
                    }
                    (static_cast<T*>(outer ? outer(self) : self)->*method)(value);
                    return true;
                }});
        }
        return *this;
    }

    // Takes in the fields and methods a base type describes.
    template <typename B> FieldList& Base() {
        static_assert(std::is_base_of_v<B, T> && detail::Described<B>);
        Access outer = toSelf;
        FieldList<B> base(record, methods, [outer](void* owner) -> void* {
            T* self = static_cast<T*>(outer ? outer(owner) : owner);
            return static_cast<B*>(self);
        });
        B::Describe(base);
        return *this;
    }

    // Takes in, under their own names, the fields and methods a member part describes, so that a
    // component can hand its authored fields to the plain classes it is made of.
    template <typename P> FieldList& Part(P T::*member) {
        static_assert(detail::Described<P>);
        Access outer = toSelf;
        FieldList<P> part(record, methods, [outer, member](void* owner) -> void* {
            T* self = static_cast<T*>(outer ? outer(owner) : owner);
            return &(self->*member);
        });
        P::Describe(part);
        return *this;
    }

private:
    RecordDesc& record;
    std::vector<MethodDesc>* methods;
    Access toSelf;
};

namespace detail {

template <typename T> const RecordDesc& RecordOf() {
    static const RecordDesc desc = [] {
        RecordDesc d;
        d.name = typeid(T).name();
        FieldList<T> list(d, nullptr);
        T::Describe(list);
        return d;
    }();
    return desc;
}

} // namespace detail

} // namespace engine
