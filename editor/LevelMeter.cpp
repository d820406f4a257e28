/*
 * Draws a vertical level bar with an optional scale, peak line and outline. The level and peak
 * setters turn decibels into stored proportions of the meter's height, and paint works from those.
 * The gradient is kept between paints: its colour stops depend on the decibel range and its end
 * points on the component's size, so they are updated separately by rebuildGradient and resized.
 * setLevels repaints when a value changes, whereas setLevel and setPeak only store theirs.
 */
#include "editor/LevelMeter.h"

#include "editor/TesselColours.h"

LevelMeter::LevelMeter()
    : scaleColour (TesselColours::baseGrey)
{
    rebuildGradient();
    // Being opaque obliges paint to cover the whole area, which its opening fillAll does.
    setOpaque (true);
}

LevelMeter::~LevelMeter()
{
    setLookAndFeel (nullptr);
}

// Maps the minimum to 0 and 0 dB to 1: with a minimum of -60, a level of -15 gives 45 / 60 = 0.75.
// Levels under the minimum give 0. The minimum must be negative, as it is also the divisor.
float LevelMeter::proportionOf (float decibels) const
{
    // Not limited above: a level over 0 dB gives a bar taller than the meter.
    return juce::jmax (0.0f, (decibels - minimumDecibels) / std::abs (minimumDecibels));
}

void LevelMeter::setLevels (float newLevelDecibels, float newPeakDecibels)
{
    if (newLevelDecibels == levelDecibels && newPeakDecibels == peakDecibels)
        return;

    levelDecibels = newLevelDecibels;
    peakDecibels = newPeakDecibels;
    levelProportion = proportionOf (levelDecibels);
    peakProportion = proportionOf (peakDecibels);
    repaint();
}

void LevelMeter::setMinimumDecibels (float newMinimumDecibels)
{
    if (newMinimumDecibels == minimumDecibels)
        return;

    minimumDecibels = newMinimumDecibels;
    // The colour stops are proportions of the decibel range, so a new minimum moves them.
    rebuildGradient();
}

void LevelMeter::setScaleColour (juce::Colour newColour)
{
    if (newColour == scaleColour)
        return;

    scaleColour = newColour;
    repaint();
}

void LevelMeter::setMode (int newMode)
{
    if (newMode == mode)
        return;

    mode = newMode;
    repaint();
}

// This setter and the two below only store their value, which shows at the next repaint.
void LevelMeter::setBarColour (juce::Colour newColour) { barColour = newColour; }
void LevelMeter::setDrawOutline (bool shouldDrawOutline) { drawOutline = shouldDrawOutline; }
void LevelMeter::setShowScaleText (bool shouldShowText) { showScaleText = shouldShowText; }

void LevelMeter::setFillFromTop (bool shouldFillFromTop)
{
    fillFromTop = shouldFillFromTop;
    levelDecibels = minimumDecibels;
}

void LevelMeter::setLevel (float newLevelDecibels)
{
    levelDecibels = newLevelDecibels;
    levelProportion = proportionOf (levelDecibels);
}

void LevelMeter::setPeak (float newPeakDecibels)
{
    peakDecibels = newPeakDecibels;
    peakProportion = proportionOf (peakDecibels);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Modes other than the two level modes show the peak as the bar.
    const auto p = (mode == levelWithPeakLine || mode == levelWithoutPeakLine) ? levelProportion : peakProportion;

    g.fillAll (juce::Colours::black.brighter (0.1f));

    if (fillFromTop)
    {
        g.setColour (barColour);
        // Fills the part above the level: at p = 0.75 and a height of 200 the top 50 pixels are
        // coloured, and a level at 0 dB leaves none.
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, (1.0f - p) * h));
    }
    else
    {
        // The gradient spans the full height rather than the bar, so a rising bar uncovers further
        // colours instead of stretching them.
        if (useGradient)
            g.setGradientFill (gradient);
        else
            g.setColour (barColour);

        g.fillRect (juce::Rectangle<float> (0.0f, h - h * p, w, h * p));
    }

    // Drawn after the bar so that the marks stay visible on top of it.
    drawScale (g, scaleStepDecibels);

    if (! fillFromTop && mode == levelWithPeakLine)
    {
        const auto y = h - h * peakProportion;
        g.setColour (peakDecibels > -3.0f ? juce::Colour (0xffff0000) : juce::Colour (0xffffffff));
        g.drawLine (0.0f, y, w, y, 3.0f);
    }

    if (drawOutline)
    {
        g.setColour (juce::Colour (0xff00d6d6));
        g.drawRect (getLocalBounds(), 1);
    }
}

void LevelMeter::drawScale (juce::Graphics& g, float stepDecibels)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (scaleColour);

    // Pixels between marks: a height of 300, a minimum of -60 and a step of 10 give 50. The test
    // below is written as a negation so that NaN also returns.
    const auto spacing = h / std::abs (minimumDecibels) * stepDecibels;

    // Marks less than a pixel apart cannot be told apart, and a range so wide that they would
    // be must not keep the loop below running for ever.
    if (! (spacing >= 1.0f))
        return;

    // The top edge is 0 dB and gets no mark, so the first label is one step down and the numbers
    // count decibels below zero.
    auto value = stepDecibels;

    for (auto y = spacing; y < h; y += spacing)
    {
        if (showScaleText)
        {
            g.setFont (g.getCurrentFont().withHeight (11.0f));
            g.drawText ("- " + juce::String (value) + " -",
                        juce::Rectangle<int> (0, (int) y - 7, (int) w, 15),
                        juce::Justification::centred, true);
            // Only the labels use the value, so the tick branch need not advance it.
            value += stepDecibels;
        }
        else if (showTickLines)
        {
            g.drawLine (0.0f, y, w, y);
        }
    }
}

void LevelMeter::rebuildGradient()
{
    const auto m = (double) minimumDecibels;
    const auto yellow = (double) yellowFromDecibels;
    const auto red = (double) redFromDecibels;

    // Without this, each rebuild would add its stops to the previous ones.
    gradient.clearColours();
    gradient.addColour (0.0, greenColour);
    gradient.addColour (1.0, redColour);
    // 1 - dB / m gives the same position as proportionOf, so -15 with a minimum of -60 lands at
    // 0.75. Green holds until 6 dB below the yellow level and yellow until 3 dB below the red one,
    // which keeps the blends short.
    gradient.addColour (juce::jmax (0.0, 1.0 - (yellow - 6.0) / m), greenColour);
    gradient.addColour (1.0 - red / m, redColour);
    gradient.addColour (juce::jmax (0.0, 1.0 - yellow / m), yellowColour);
    gradient.addColour (juce::jmax (0.0, 1.0 - (red - 3.0) / m), yellowColour);
}

// In the meter's own coordinates, where paint fills the bar; a move alone then changes nothing.
void LevelMeter::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    // Stop 0 sits at the bottom edge and stop 1 at the top, matching a bar that grows upwards; the
    // equal x values keep the blend vertical.
    gradient.point1 = { bounds.getX(), bounds.getBottom() };
    gradient.point2 = { bounds.getX(), bounds.getY() };
}
