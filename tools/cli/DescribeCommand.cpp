/*
 * Prints a JSON description of the plug-in: its identity, its input and output components and its
 * parameters. describe() builds a tree of reference-counted objects from a live processor and the
 * registration data, and run() writes it out as text. Properties appear in the order they are set,
 * so moving a setProperty call changes the output.
 */
#include "tools/cli/DescribeCommand.h"

#include "host/AaxRegistration.h"
#include "host/PluginFactory.h"

namespace
{
// The var owns the new object by reference count. The raw pointers callers take from it are valid
// only while some var still holds it.
juce::var object() { return juce::var (new juce::DynamicObject()); }

// Floats printed as the shortest text that reads back as the same float ("0.1", not 0.1000000015).
juce::var number (float value) { return juce::String (value).getDoubleValue(); }

juce::var describeParameter (juce::RangedAudioParameter& parameter)
{
    auto entry = object();
    auto* o = entry.getDynamicObject();
    const auto& range = parameter.getNormalisableRange();
    o->setProperty ("id", parameter.getParameterID());
    o->setProperty ("name", parameter.getName (1024));
    o->setProperty ("label", parameter.getLabel());
    o->setProperty ("min", number (range.start));
    o->setProperty ("max", number (range.end));
    o->setProperty ("step", number (range.interval));
    // getDefaultValue() is normalised to 0..1, so it is converted to the parameter's own units;
    // with a linear range of -24 to 24, 0.5 becomes 0. getText() below takes the normalised value
    // itself.
    o->setProperty ("default", number (range.convertFrom0to1 (parameter.getDefaultValue())));
    o->setProperty ("defaultText", parameter.getText (parameter.getDefaultValue(), 1024));
    return entry;
}
} // namespace

juce::var DescribeCommand::describe()
{
    // The processor owns the parameters read below, so it has to live until the last loop is done.
    auto processor = createProcessorAsPluginWrapper();
    const auto identity = AaxRegistration::identity();

    auto root = object();
    auto* r = root.getDynamicObject();
    r->setProperty ("name", identity.name);
    r->setProperty ("description", identity.description);
    r->setProperty ("manufacturer", identity.manufacturer);
    r->setProperty ("effectId", identity.effectId);
    r->setProperty ("manufacturerCode", identity.manufacturerCode);
    r->setProperty ("productCode", identity.productCode);
    r->setProperty ("version", identity.version);
    // Written as a string because JSON has no hexadecimal numbers; the digits carry no leading
    // zeros, so 255 would read 0xff.
    r->setProperty ("versionCode", "0x" + juce::String::toHexString (identity.versionCode));
    r->setProperty ("categoryFlags", "0x" + juce::String::toHexString (identity.categoryFlags));

    juce::Array<juce::var> components;
    for (const auto& component : AaxRegistration::components (*processor))
    {
        auto entry = object();
        auto* o = entry.getDynamicObject();
        o->setProperty ("input", component.input.name);
        o->setProperty ("output", component.output.name);
        o->setProperty ("channels", component.input.set.size());
        o->setProperty ("pluginId", "0x" + juce::String::toHexString (component.pluginId));
        o->setProperty ("audioSuitePluginId", "0x" + juce::String::toHexString (component.audioSuitePluginId));
        components.add (entry);
    }
    // Set only after the loop, because the var takes a copy of the array; entries added later
    // would not reach the output.
    r->setProperty ("components", components);

    juce::Array<juce::var> parameters;
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.add (describeParameter (*ranged));
    r->setProperty ("parameters", parameters);

    return root;
}

int DescribeCommand::run (std::ostream& out)
{
    out << juce::JSON::toString (describe()).toStdString() << "\n";
    return 0;
}
