#include "editor/SibilixAudioProcessorEditor.h"

#include "editor/TesselColours.h"
#include "engine/Decibels.h"
#include "engine/ParameterTable.h"
#include "engine/SibilixAudioProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
// Windows open at once, oldest first; all of them resolve their look through the framework's
// default, which belongs to the newest. Message thread only.
juce::Array<SibilixAudioProcessorEditor*>& openEditors()
{
    // Built on the first call and shared by the open windows. The pointers own nothing, so a
    // window has to add itself on construction and take itself out on destruction.
    static juce::Array<SibilixAudioProcessorEditor*> editors;
    return editors;
}

// Used for the footer title and as the stem of the screenshot file names, so a change here also
// renames the exported pictures.
const juce::String productName { "Sibilix" };
} // namespace

SibilixAudioProcessorEditor::SibilixAudioProcessorEditor (SibilixAudioProcessor& processorToEdit,
                                                          juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor (processorToEdit),
      valueTreeState (state),
      audioProcessor (processorToEdit)
{
    // Before any control is configured, so that the text boxes are built by the family look.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    openEditors().add (this);

    addAndMakeVisible (gainMeter);
    gainMeter.setShowScaleText (true);
    gainMeter.setFillFromTop (true);
    gainMeter.setMinimumDecibels (-20.0f);
    gainMeter.setLevels (0.0f, 0.0f);
    gainMeter.setBarColour (juce::Colours::red.darker (0.4f));
    gainMeter.setDrawOutline (false);
    gainMeter.setMode (LevelMeter::levelWithoutPeakLine);
    gainMeter.setScaleColour (TesselColours::midGrey);

    addAndMakeVisible (levelMeter);
    levelMeter.setShowScaleText (true);
    levelMeter.setMinimumDecibels (-60.0f);
    levelMeter.setBarColour (juce::Colours::green.darker (0.4f));
    levelMeter.setDrawOutline (false);
    levelMeter.setMode (LevelMeter::levelWithoutPeakLine);
    levelMeter.setScaleColour (TesselColours::midGrey);

    const juce::String degrees = juce::String::fromUTF8 ("\xc2\xb0");

    configureControl (azimuthSlider, azimuthAttachment, azimuthLabel,
                      ParameterIds::virtualMicAzimuth, juce::Slider::Rotary, 55, degrees);
    // One full turn from 6 o'clock to 6 o'clock that wraps instead of stopping.
    azimuthSlider.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuthSlider.getProperties().set (TesselLookAndFeel::fromCentreHint, true);

    configureControl (elevationSlider, elevationAttachment, elevationLabel,
                      ParameterIds::virtualMicElevation, juce::Slider::LinearVertical, 70, degrees);
    elevationSlider.getProperties().set (TesselLookAndFeel::capitalisedFromCentreHint, true);

    configureControl (focusSlider, focusAttachment, focusLabel,
                      ParameterIds::virtualMicFocus, juce::Slider::RotaryVerticalDrag, 70, "%");
    configureControl (frequencySlider, frequencyAttachment, frequencyLabel,
                      ParameterIds::bandCentre, juce::Slider::RotaryVerticalDrag, 70, " Hz");
    configureControl (bandwidthSlider, bandwidthAttachment, bandwidthLabel,
                      ParameterIds::bandWidth, juce::Slider::RotaryVerticalDrag, 70, " Oct.");
    configureControl (thresholdSlider, thresholdAttachment, thresholdLabel,
                      ParameterIds::threshold, juce::Slider::RotaryVerticalDrag, 70, " dB");
    configureControl (ratioSlider, ratioAttachment, ratioLabel,
                      ParameterIds::ratio, juce::Slider::RotaryVerticalDrag, 70, " : 1");
    configureControl (attackSlider, attackAttachment, attackLabel,
                      ParameterIds::attackTime, juce::Slider::RotaryVerticalDrag, 70, " ms");
    configureControl (releaseSlider, releaseAttachment, releaseLabel,
                      ParameterIds::releaseTime, juce::Slider::RotaryVerticalDrag, 70, " ms");

    addAndMakeVisible (monitorButton);
    monitorAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, ParameterIds::monitorBand, monitorButton);
    monitorButton.setButtonText ("Monitor");

    addAndMakeVisible (orderDisplay);

    setSize (350, lookAndFeel.footerHeight + 370);
    startTimer (33);
}

SibilixAudioProcessorEditor::~SibilixAudioProcessorEditor()
{
    auto& editors = openEditors();
    // Taken out before the hand-over below, so that getLast cannot return the window being
    // destroyed. With A and then B open, closing B passes the default to A, while closing A
    // changes nothing because B's look is the default.
    editors.removeFirstMatchingValue (this);

    // Closing the newest of several windows hands the default look to the next newest, so the
    // windows still open keep the family look instead of falling back to the framework's.
    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == &lookAndFeel && ! editors.isEmpty())
        juce::Desktop::getInstance().setDefaultLookAndFeel (&editors.getLast()->lookAndFeel);
}

namespace
{
// A value that is only ever a finite number: it keeps its value when handed anything else.
class FiniteValueSource : public juce::Value::ValueSource
{
public:
    explicit FiniteValueSource (double initial) : value (initial) {}

    juce::var getValue() const override { return value; }

    void setValue (const juce::var& newValue) override
    {
        if (! std::isfinite ((double) newValue))
        {
            // A slider notes the value it is handed before storing it here; told at once that the
            // value stands, it takes it back before anything paints.
            sendChangeMessage (true);
            return;
        }

        if (newValue.equalsWithSameType (value))
            return;

        value = newValue;
        sendChangeMessage (false);
    }

private:
    juce::var value;
};
} // namespace

void SibilixAudioProcessorEditor::configureControl (juce::Slider& slider, std::unique_ptr<SliderAttachment>& attachment,
                                                    juce::Label& label, const juce::String& parameterId,
                                                    juce::Slider::SliderStyle style, int textBoxWidth,
                                                    const juce::String& suffix)
{
    addAndMakeVisible (slider);
    addAndMakeVisible (label);
    label.setFont (lookAndFeel.labelFont);
    // A host may send the parameter a NaN, which the parameter refuses but its listeners still
    // hear. A slider holding a NaN (never equal to itself) would chase it through its value's
    // change messages for as long as it lasts; its value refuses it instead.
    slider.getValueObject().referTo (juce::Value (new FiniteValueSource (slider.getValue())));
    attachment = std::make_unique<SliderAttachment> (valueTreeState, parameterId, slider);

    label.setJustificationType (juce::Justification::centred);
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 15);
    slider.setTextValueSuffix (suffix);
}

void SibilixAudioProcessorEditor::resized()
{
    const auto footer = lookAndFeel.footerHeight;

    auto area = getLocalBounds().withX (10).withWidth (juce::jmax (0, getWidth() - 20));
    area.removeFromTop (10);
    area.removeFromBottom (footer);

    levelMeter.setBounds (area.removeFromLeft (35).withTrimmedRight (5));
    gainMeter.setBounds (area.removeFromRight (35).withTrimmedLeft (5));

    deesserPanel = area.removeFromTop (225);
    area.removeFromTop (10);
    virtualMicPanel = area.removeFromTop (125);

    // Upper panel: title row with the Monitor switch, then two rows of three knobs.
    auto content = deesserPanel.reduced (5);
    auto titleRow = content.removeFromTop (20);
    const auto w = content.getWidth();
    const auto h = content.getHeight();
    const auto third = w / 3;
    const auto half = (int) ((float) w * 0.5f);

    deesserTitle.setBounds (content.getX() - 5, content.getY() - 25, half, 20);
    titleRow.removeFromLeft (half);
    monitorButton.setBounds (titleRow);

    const auto x = content.getX();
    const auto c1 = juce::jmin (w, third);
    const auto c2 = juce::jmin (w - c1, third);
    const auto c3 = juce::jmin (w - c1 - c2, third);
    // Never negative, so that a tiny window collapses the knobs instead of overlapping them.
    const auto knobHeight = juce::jmax (0, juce::jmin (h, (int) ((float) h * 0.5f - 20.0f)));

    auto column = [x, c1, c2] (juce::Rectangle<int> row, int index, int width) {
        const int offsets[] = { 0, c1, c1 + c2 };
        return juce::Rectangle<int> (x + offsets[index], row.getY(), width, row.getHeight());
    };

    auto placeRow = [&] (juce::Slider* const(&sliders)[3], juce::Label* const(&labels)[3]) {
        const auto knobs = content.removeFromTop (knobHeight);
        const auto names = content.removeFromTop (20);
        const int widths[] = { c1, c2, c3 };

        for (int i = 0; i < 3; ++i)
        {
            sliders[i]->setBounds (column (knobs, i, widths[i]));
            labels[i]->setBounds (column (names, i, widths[i]));
        }
    };

    placeRow ({ &frequencySlider, &bandwidthSlider, &thresholdSlider },
              { &frequencyLabel, &bandwidthLabel, &thresholdLabel });
    content.removeFromTop (5);
    placeRow ({ &ratioSlider, &attackSlider, &releaseSlider },
              { &ratioLabel, &attackLabel, &releaseLabel });

    // Lower panel: title over the whole width, then three controls; the last column takes the rest.
    auto lower = virtualMicPanel;
    virtualMicTitle.setBounds (lower.removeFromTop (20));
    lower = lower.reduced (5);
    const auto knobs = lower.removeFromTop (75);
    const auto names = lower.removeFromTop (20);
    const int widths[] = { c1, c2, w - c1 - c2 };
    juce::Slider* const sliders[] = { &azimuthSlider, &elevationSlider, &focusSlider };
    juce::Label* const labels[] = { &azimuthLabel, &elevationLabel, &focusLabel };

    for (int i = 0; i < 3; ++i)
        sliders[i]->setBounds (column (knobs, i, widths[i]));

    for (int i = 0; i < 3; ++i)
        labels[i]->setBounds (column (names, i, widths[i]));

    orderDisplay.setBounds (10, getHeight() - footer + 5, 30, 30);
}

void SibilixAudioProcessorEditor::timerCallback()
{
    gainMeter.setLevels (Decibels::gainToDecibels (audioProcessor.gainLevel.load()), Decibels::floor);
    levelMeter.setLevels (Decibels::gainToDecibels (audioProcessor.bandLevel.load()), Decibels::floor);

    const auto order = audioProcessor.activeOrder.load();

    // Repainting only on a change keeps the badge idle on most ticks. It starts at 1, so a first
    // reading of 1 triggers no repaint.
    if (order != orderDisplay.order)
    {
        orderDisplay.order = order;
        orderDisplay.repaint();
    }
}

void SibilixAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Local bounds: the whole window wherever the host places it in its parent.
    const auto bounds = getLocalBounds();

    g.setColour (TesselColours::baseGrey.darker (0.3f));
    g.fillRect (bounds);

    lookAndFeel.drawFooter (g, bounds, productName);

    // Both shadows first, so that neither falls on a panel.
    lookAndFeel.drawShadowForRoundedRect (g, virtualMicPanel, 8.0f);
    lookAndFeel.drawShadowForRoundedRect (g, deesserPanel, 8.0f);

    g.setColour (TesselColours::baseGrey);
    g.fillRoundedRectangle (virtualMicPanel.toFloat(), 8.0f);
    g.fillRoundedRectangle (deesserPanel.toFloat(), 8.0f);

    // withHeight returns a copy, so the look's title font keeps the larger size that the footer
    // needs.
    g.setFont (lookAndFeel.titleFont.withHeight (20.0f));
    g.setColour (juce::Colours::white);

    // The shift of 5 px lines the titles up with the left edge of the panel contents. Text too
    // long for its bounds ends in an ellipsis.
    for (auto* title : { &virtualMicTitle, &deesserTitle })
        g.drawText (title->getText(), title->getBounds().translated (5, 0), juce::Justification::topLeft, true);
}

bool SibilixAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // A text character of 0 matches whatever character the key press carries, so the test rests on
    // key code and modifiers. This matters where Alt+S types a special character instead of an s.
    if (key == juce::KeyPress ('s', juce::ModifierKeys::altModifier, 0))
    {
        saveScreenshots();
        return true;
    }

    return false;
}

void SibilixAudioProcessorEditor::saveScreenshots()
{
    struct Shot
    {
        float scale;
        const char* suffix;
        const char* message;
        juce::Image image {};
        juce::File file {};
        std::unique_ptr<juce::FileOutputStream> stream {};
    };

    Shot shots[] = {
        { 2.0f, "_2.png", "Screenshot saved at double resolution to: " },
        { 4.0f, "_4.png", "Screenshot saved at quadruple resolution to: " },
        { 8.0f, "_8.png", "Screenshot saved at eight-times resolution to: " },
    };

    for (auto& shot : shots)
        shot.image = createComponentSnapshot (getLocalBounds(), false, shot.scale);

    const auto folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("PluginScreenshots");

    // A failed creation shows up below, when the files cannot be opened.
    if (! folder.isDirectory())
        (void) folder.createDirectory();

    juce::PNGImageFormat png;
    bool allOpen = true;

    // Every file is opened before anything is written, so that a failure leaves all three untouched.
    for (auto& shot : shots)
    {
        shot.file = folder.getChildFile (productName + shot.suffix);
        shot.stream = shot.file.createOutputStream();
        allOpen = allOpen && shot.stream != nullptr;
    }

    if (allOpen)
    {
        for (auto& shot : shots)
        {
            auto& out = *shot.stream;

            // The stream opens at the end of an existing file: start over, so that the file
            // holds the new image alone, and report a write that did not reach the disk.
            auto written = out.setPosition (0)
                           && out.truncate().wasOk()
                           && png.writeImageToStream (shot.image, out);

            if (written)
            {
                out.flush();
                written = out.getStatus().wasOk();
            }

            juce::Logger::writeToLog (written ? shot.message + shot.file.getFullPathName()
                                              : juce::String ("Failed to save screenshot."));
        }
    }
    else
    {
        juce::Logger::writeToLog ("Failed to save screenshot.");
    }

    // Close the scale-8 stream first and the scale-2 stream last.
    for (int i = (int) std::size (shots); --i >= 0;)
        shots[i].stream.reset();
}

int SibilixAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    const std::pair<juce::Component*, const char*> controls[] = {
        { &azimuthSlider, ParameterIds::virtualMicAzimuth },
        { &elevationSlider, ParameterIds::virtualMicElevation },
        { &focusSlider, ParameterIds::virtualMicFocus },
        { &frequencySlider, ParameterIds::bandCentre },
        { &bandwidthSlider, ParameterIds::bandWidth },
        { &thresholdSlider, ParameterIds::threshold },
        { &ratioSlider, ParameterIds::ratio },
        { &attackSlider, ParameterIds::attackTime },
        { &releaseSlider, ParameterIds::releaseTime },
    };

    for (const auto& [control, parameterId] : controls)
        if (&component == control)
            if (auto* parameter = valueTreeState.getParameter (parameterId))
                return parameter->getParameterIndex();

    return -1;
}
