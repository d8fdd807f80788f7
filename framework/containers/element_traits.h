#pragma once

#include <string>
#include <type_traits>

// What a container needs to know about its element type beyond the language's own traits.
//
// ElementName<T>::get() is the readable type name that the bounds report of Vector<T> prints. The
// compiler's own names differ between compilers, so every element type names itself: a class carries the
// word class ("class String"), a structure the word struct ("struct Point"), built-in types and pointers
// are spelled as declared ("int", "struct dummy_BrushHandle *", "char const *"). A type that is put into an
// indexed container declares its name next to its own definition with CONTAINER_ELEMENT_NAME; using a
// Vector of a type without one does not compile. Names of templates are composed from their arguments.
//
// IsTriviallyRelocatable<T> tells whether an element may be moved to another address as raw bytes (and
// the old bytes forgotten) instead of by construction and destruction. Trivially copyable types are; a
// class whose objects hold no pointer into themselves can say so with CONTAINER_TRIVIALLY_RELOCATABLE.
// The sorts of Array and FlatVector move raw bytes only for such types.
template <typename T> struct ElementName; // no general definition: every element type names itself

#define CONTAINER_ELEMENT_NAME(Type, text)                                                                   \
    template <> struct ElementName<Type> {                                                                   \
        static const char* get() { return text; }                                                            \
    }

template <typename T> struct IsTriviallyRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {
};

#define CONTAINER_TRIVIALLY_RELOCATABLE(Type)                                                                \
    template <> struct IsTriviallyRelocatable<Type> : std::true_type {                                       \
    }

template <typename T> inline constexpr bool is_trivially_relocatable_v = IsTriviallyRelocatable<T>::value;

// Built-in types, spelled as declared.
CONTAINER_ELEMENT_NAME(bool, "bool");
CONTAINER_ELEMENT_NAME(char, "char");
CONTAINER_ELEMENT_NAME(signed char, "signed char");
CONTAINER_ELEMENT_NAME(unsigned char, "unsigned char");
CONTAINER_ELEMENT_NAME(char16_t, "char16_t");
CONTAINER_ELEMENT_NAME(short, "short");
CONTAINER_ELEMENT_NAME(unsigned short, "unsigned short");
CONTAINER_ELEMENT_NAME(int, "int");
CONTAINER_ELEMENT_NAME(unsigned int, "unsigned int");
CONTAINER_ELEMENT_NAME(long, "long");
CONTAINER_ELEMENT_NAME(unsigned long, "unsigned long");
CONTAINER_ELEMENT_NAME(long long, "__int64");
CONTAINER_ELEMENT_NAME(unsigned long long, "unsigned __int64");
CONTAINER_ELEMENT_NAME(float, "float");
CONTAINER_ELEMENT_NAME(double, "double");
CONTAINER_ELEMENT_NAME(void, "void");

namespace container_detail {

// Builds a composed name once and keeps it for the life of the program.
template <typename Tag> const char* composed_name(std::string (*make)())
{
    static const std::string name = make();
    return name.c_str();
}

template <typename T> struct PointerNameTag {
};
template <typename T> struct ConstNameTag {
};

} // namespace container_detail

// Pointers and const-qualified types: "class Control *", "char const *".
template <typename T> struct ElementName<T*> {
    static const char* get()
    {
        return container_detail::composed_name<container_detail::PointerNameTag<T>>(
            [] { return std::string(ElementName<T>::get()) + " *"; });
    }
};

template <typename T> struct ElementName<const T> {
    static const char* get()
    {
        return container_detail::composed_name<container_detail::ConstNameTag<T>>(
            [] { return std::string(ElementName<T>::get()) + " const"; });
    }
};

// The name of a class template instance: "class List<class Bucket<int, int>>".
#define CONTAINER_TEMPLATE_NAME_1(Template, word)                                                            \
    template <typename A> struct ElementName<Template<A>> {                                                  \
        static const char* get()                                                                             \
        {                                                                                                    \
            return container_detail::composed_name<Template<A>>(                                             \
                [] { return std::string(word " " #Template "<") + ElementName<A>::get() + ">"; });           \
        }                                                                                                    \
    }

#define CONTAINER_TEMPLATE_NAME_2(Template, word)                                                            \
    template <typename A, typename B> struct ElementName<Template<A, B>> {                                   \
        static const char* get()                                                                             \
        {                                                                                                    \
            return container_detail::composed_name<Template<A, B>>([] {                                      \
                return std::string(word " " #Template "<") + ElementName<A>::get() + ", "                    \
                    + ElementName<B>::get() + ">";                                                           \
            });                                                                                              \
        }                                                                                                    \
    }

// Element types of the core layer that exist so far. Their headers need not be included for the names.
class String;
CONTAINER_ELEMENT_NAME(String, "class String");
CONTAINER_TRIVIALLY_RELOCATABLE(String); // three plain words, no pointer into itself
struct Date;
CONTAINER_ELEMENT_NAME(Date, "struct Date");
struct TimeOfDay;
CONTAINER_ELEMENT_NAME(TimeOfDay, "struct TimeOfDay");
struct DateTime;
CONTAINER_ELEMENT_NAME(DateTime, "struct DateTime");
