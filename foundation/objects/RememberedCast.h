// A run-time cast that remembers its answer for the class of the object it
// last met.
//
// A cast through the class tree looks up the object's class and walks its
// bases (comparing class names) each time. The items a walk over a table
// meets one after the other are nearly always of one class, and for objects
// of one class, reached through the same base, the cast lands at the same
// place within the whole object (or fails alike): so the walk is made once
// for each change of class, and the other casts are a comparison and an
// addition.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>

template <class To> class TRememberedCast
{
public:
    // As dynamic_cast<To*>(object).
    template <class From> To* operator()(From* object)
    {
        static_assert(std::is_polymorphic_v<From>);
        if (!object)
            return nullptr;
        // The whole object, and where within it the object given lies (a
        // class may hold a base more than once).
        const char* whole = static_cast<const char*>(dynamic_cast<const void*>(object));
        const std::ptrdiff_t from = reinterpret_cast<const char*>(object) - whole;
        const std::type_info* type = &typeid(*object);
        if (type != FType || from != FFrom) {
            To* cast = dynamic_cast<To*>(object);
            FType = type;
            FFrom = from;
            FFails = !cast;
            FTo = cast ? reinterpret_cast<const char*>(cast) - whole : 0;
            return cast;
        }
        return FFails ? nullptr : reinterpret_cast<To*>(const_cast<char*>(whole + FTo));
    }

private:
    const std::type_info* FType = nullptr;
    std::ptrdiff_t FFrom = 0;
    std::ptrdiff_t FTo = 0;
    bool FFails = true;
};
