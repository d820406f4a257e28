#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The framework's parameter classes keep their stored value and their setValue private, and a
// call to setValue through any pointer lands back on an override. An explicit instantiation may
// name a private member (it is not access-checked): ParameterValueAccess<Tag, &Class::member>,
// instantiated once in the parameter class's own source, makes memberOf (Tag {}) return that
// member, so that an override can do exactly what the framework's function does. The tag and this
// template share the global namespace, where the friend function lives.
template <typename Tag, typename Tag::Member member>
struct ParameterValueAccess
{
    friend typename Tag::Member memberOf (Tag) { return member; }
};

// Whether text reads as a finite float the way the framework reads a number (white space, then
// the number; what follows is ignored), and that number.
inline bool readsAsFiniteNumber (const juce::String& text, float& number)
{
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    number = static_cast<float> (juce::CharacterFunctions::readDoubleValue (end));
    return juce::String (start, end).containsAnyOf ("0123456789") && std::isfinite (number);
}
