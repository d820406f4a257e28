/*
 * Keeps non-finite numbers out of the framework's float parameter, whose private atomic it writes
 * through a member pointer.
 */
#include "engine/FloatParameter.h"

#include "engine/ParameterValueAccess.h"

struct FloatParameterStoredValue
{
    using Member = std::atomic<float> juce::AudioParameterFloat::*;
    friend Member memberOf (FloatParameterStoredValue);
};

// Access checks don't apply to the arguments of an explicit instantiation, so the private member
// can be named here.
template struct ParameterValueAccess<FloatParameterStoredValue, &juce::AudioParameterFloat::value>;

void FloatParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // What the framework's setValue does.
    (this->*memberOf (FloatParameterStoredValue {})) = convertFrom0to1 (newValue);
    // Must follow the store: get() then yields the converted value, not the 0 to 1 input.
    valueChanged (get());
}

float FloatParameter::getValueForText (const juce::String& text) const
{
    auto number = 0.0f;
    return convertTo0to1 (readsAsFiniteNumber (text, number) ? number : get());
}
