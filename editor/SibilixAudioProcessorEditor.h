#pragma once

#include "editor/LevelMeter.h"
#include "editor/OrderDisplay.h"
#include "editor/Slider_reverse.h"
#include "editor/TesselLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class SibilixAudioProcessor;

// The plug-in window: the nine controls and the Monitor switch attached to the parameters,
// the band-level and gain-reduction meters, the order badge and the Alt+S screenshot export.
class SibilixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    SibilixAudioProcessorEditor (SibilixAudioProcessor& processorToEdit, juce::AudioProcessorValueTreeState& state);
    ~SibilixAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    // Alt+S, with exactly that modifier, saves the screenshots.
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The parameter a slider controls, for the host's modifier-clicks; -1 for anything else.
    int getControlParameterIndex (juce::Component& component) override;

    // Carries the engine's published values into the meters and the order badge.
    void timerCallback() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void configureControl (juce::Slider& slider, std::unique_ptr<SliderAttachment>& attachment, juce::Label& label,
                           const juce::String& parameterId, juce::Slider::SliderStyle style,
                           int textBoxWidth, const juce::String& suffix);

    // Writes the window at two, four and eight times its size into "PluginScreenshots" on the desktop.
    void saveScreenshots();

    // First, so that it outlives every component that draws through it.
    TesselLookAndFeel lookAndFeel;
    juce::AudioProcessorValueTreeState& valueTreeState;

    Slider_reverse azimuthSlider;
    std::unique_ptr<SliderAttachment> azimuthAttachment;
    juce::Label azimuthLabel { {}, "Azimuth" };

    juce::Slider elevationSlider;
    std::unique_ptr<SliderAttachment> elevationAttachment;
    juce::Label elevationLabel { {}, "Elevation" };

    juce::Slider focusSlider;
    std::unique_ptr<SliderAttachment> focusAttachment;
    juce::Label focusLabel { {}, "Focus" };

    juce::Slider frequencySlider;
    std::unique_ptr<SliderAttachment> frequencyAttachment;
    juce::Label frequencyLabel { {}, "Frequency" };

    juce::Slider bandwidthSlider;
    std::unique_ptr<SliderAttachment> bandwidthAttachment;
    juce::Label bandwidthLabel { {}, "Bandwidth" };

    juce::Slider thresholdSlider;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    juce::Label thresholdLabel { {}, "Threshold" };

    juce::Slider ratioSlider;
    std::unique_ptr<SliderAttachment> ratioAttachment;
    juce::Label ratioLabel { {}, "Ratio" };

    juce::Slider attackSlider;
    std::unique_ptr<SliderAttachment> attackAttachment;
    juce::Label attackLabel { {}, "Attack" };

    juce::Slider releaseSlider;
    std::unique_ptr<SliderAttachment> releaseAttachment;
    juce::Label releaseLabel { {}, "Release" };

    juce::ToggleButton monitorButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monitorAttachment;

    // The titles are never shown as components: paint draws their texts in their bounds.
    juce::Label virtualMicTitle { {}, "Virtual Microphone" };
    juce::Label deesserTitle { {}, "De-esser" };
    juce::Rectangle<int> virtualMicPanel;
    juce::Rectangle<int> deesserPanel;

    LevelMeter gainMeter;
    LevelMeter levelMeter;
    SibilixAudioProcessor& audioProcessor;
    OrderDisplay orderDisplay;

    friend struct SibilixAudioProcessorEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibilixAudioProcessorEditor)
};
