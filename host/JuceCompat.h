#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The calls where JUCE 7 and JUCE 8 differ, answered the same way for both; the project's only
// checks of the framework's version are here.
namespace JuceCompat
{
#if JUCE_MAJOR_VERSION >= 8
// JUCE 8 fonts scale glyphs by "portable" metrics unless told otherwise; the legacy ones keep
// every text the size it has under JUCE 7.
inline juce::Font legacyFont (juce::FontOptions options)
{
    return juce::Font (options.withMetricsKind (juce::TypefaceMetricsKind::legacy));
}
#endif

// A font of the given typeface and height.
inline juce::Font font (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return legacyFont (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

// A font by name (empty: the framework's default sans-serif), height and style flags.
inline juce::Font font (const juce::String& typefaceName, float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return legacyFont (juce::FontOptions (typefaceName, height, styleFlags));
#else
    if (typefaceName.isEmpty())
        return juce::Font (height, styleFlags);

    return juce::Font (typefaceName, height, styleFlags);
#endif
}

// The framework's default font, holding no typeface of its own.
inline juce::Font defaultFont()
{
#if JUCE_MAJOR_VERSION >= 8
    return legacyFont (juce::FontOptions());
#else
    return juce::Font();
#endif
}

// The AAX plug-in id the binding gives to one main-bus pair.
inline int aaxPluginIdFor (juce::AudioProcessor& processor, const juce::AudioChannelSet& in,
                           const juce::AudioChannelSet& out, bool audioSuite)
{
#if JUCE_MAJOR_VERSION >= 8
    return processor.getAAXClientExtensions().getPluginIDForMainBusConfig (in, out, audioSuite);
#else
    return processor.getAAXPluginIDForMainBusConfig (in, out, audioSuite);
#endif
}

// A window peer that draws nowhere; JUCE 8 also asks a peer whether it is showing, which
// such a peer always is.
class OffscreenPeer : public juce::ComponentPeer
{
public:
    using juce::ComponentPeer::ComponentPeer;

#if JUCE_MAJOR_VERSION >= 8
    bool isShowing() const override
    {
        return true;
    }
#endif
};
} // namespace JuceCompat
