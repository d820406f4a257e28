/*
 * Keeps a toggle's stored value finite and turns typed text into 0 or 1, using member pointers to
 * reach the base class's own value and text reader.
 */
#include "engine/ToggleParameter.h"

#include "engine/ParameterValueAccess.h"

struct ToggleParameterStoredValue
{
    using Member = std::atomic<float> juce::AudioParameterBool::*;
    friend Member memberOf (ToggleParameterStoredValue);
};

struct ToggleParameterTextReading
{
    using Member = std::function<bool (const juce::String&)> juce::AudioParameterBool::*;
    friend Member memberOf (ToggleParameterTextReading);
};

// Access checks do not apply to names in an explicit instantiation, so private members can be
// named here.
template struct ParameterValueAccess<ToggleParameterStoredValue, &juce::AudioParameterBool::value>;
template struct ParameterValueAccess<ToggleParameterTextReading, &juce::AudioParameterBool::boolFromStringFunction>;

void ToggleParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // What the framework's setValue does.
    (this->*memberOf (ToggleParameterStoredValue {})) = newValue;
    // A raw 0.41 is stored as given, but the callback receives false.
    valueChanged (get());
}

float ToggleParameter::getValueForText (const juce::String& text) const
{
    static const juce::StringArray words { "on", "off", "yes", "no", "true", "false" };
    auto number = 0.0f;

    // Matching ignores case, so "ON" passes.
    if (! words.contains (text, true) && ! readsAsFiniteNumber (text, number))
        return getValue();

    return (this->*memberOf (ToggleParameterTextReading {})) (text) ? 1.0f : 0.0f;
}
