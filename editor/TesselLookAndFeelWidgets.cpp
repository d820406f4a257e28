/*
 * Paints the editor's buttons, tick boxes, text editor outlines, sliders, knobs, corner grip and
 * tabs. The free helpers at the top hold the shared geometry: hint lookup, strokes that skip empty
 * pieces, track and thumb sizes, and the two framework-style sliders. The slider methods first
 * pick a variant from the style and the component's hint properties, and return early once that
 * variant is drawn. Otherwise they paint in layers, background track, then thumb ring and value
 * track, setting the colour before each layer because the Graphics context keeps the last one set.
 * The tab painter builds a shape and hands it to the fill and text steps.
 */
#include "editor/TesselLookAndFeel.h"

namespace
{
// Drawing hints count by their presence on the component; their values are never read.
bool hasHint (const juce::Component& component, const char* key)
{
    // A property set to false still switches its hint on; only removing the property switches it
    // off.
    return component.getProperties().contains (juce::Identifier (key));
}

// Any style not listed here is laid out as vertical by the callers, LinearBarVertical included.
bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

bool isBarStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// A track piece that has collapsed to a point (the thumb sits on its end) draws nothing.
void strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to,
                 const juce::PathStrokeType& stroke)
{
    if (from == to)
        return;

    juce::Path path;
    path.startNewSubPath (from);
    path.lineTo (to);
    g.strokePath (path, stroke);
}

// Nothing is drawn when both angles are equal. The second angle may be the smaller one, in which
// case the arc runs anticlockwise; callers rely on this for values below the middle.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius,
                float fromRadians, float toRadians, const juce::PathStrokeType& stroke)
{
    if (fromRadians == toRadians)
        return;

    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromRadians, toRadians, true);
    g.strokePath (path, stroke);
}

// Angles count clockwise from twelve o'clock, as Path::addCentredArc counts them.
juce::Point<float> pointOnArc (juce::Point<float> centre, float radius, float angle)
{
    // cos and sin start at three o'clock, so a quarter turn is taken off. Angle 0 gives cos = 0
    // and sin = -1, which is the point straight above the centre because y grows downwards.
    return { centre.x + radius * std::cos (angle - juce::MathConstants<float>::halfPi),
             centre.y + radius * std::sin (angle - juce::MathConstants<float>::halfPi) };
}

// Sizes shared by the family slider and knob: the track's width follows the control's
// cross size up to 4 px; the thumb ring stays 10 px and keeps 9 px of track clear around it.
struct TrackSizes
{
    // A cross size of 12 gives a 3 px track and one of 16 or more gives 4 px. Twice the width is
    // then at most 8, so the thumb keeps its 10 px and the gap comes to 5 + 4 = 9.
    explicit TrackSizes (float crossSize)
        : width (juce::jmin (4.0f, 0.25f * crossSize)),
          thumbDiameter (juce::jmax (10.0f, 2.0f * width)),
          thumbGap (thumbDiameter * 0.5f + 4.0f)
    {
    }

    // Members initialise in the order declared here, and each of the last two is computed from the
    // one before it. Reordering them would read a value that is not yet set.
    float width, thumbDiameter, thumbGap;
};

void drawThumbRing (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    // The 2 px line straddles the 10 px circle, so the ring reaches 6 px from its centre. With the
    // track ending 9 px away, 3 px stay visibly clear between them.
    g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), 2.0f);
}

// The framework-style linear slider: full background track, value track, shadowed round
// thumb and, for two- and three-value sliders, the pointer markers.
void drawStandardLinearSlider (juce::LookAndFeel_V4& lookAndFeel, juce::Graphics& g,
                               float x, float y, float width, float height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool horizontal = isHorizontalStyle (style);
    const bool isTwoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    const bool isThreeValue = style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;

    // The cross size is the extent at right angles to the direction of travel, and it sets the
    // track's thickness.
    const float crossSize = horizontal ? height : width;
    const TrackSizes sizes (crossSize);
    const float t = sizes.width;
    const float d = sizes.thumbDiameter;

    // start is the low end of the range: the left edge, or the bottom edge on a vertical slider,
    // where y is largest.
    const juce::Point<float> start = horizontal ? juce::Point<float> (x, y + height * 0.5f)
                                                : juce::Point<float> (x + width * 0.5f, y + height);
    const juce::Point<float> end = horizontal ? juce::Point<float> (x + width, start.y)
                                              : juce::Point<float> (start.x, y);
    // The slider positions are pixel coordinates along the direction of travel, so the other
    // coordinate comes from the track's centre line.
    const auto onAxis = [&] (float position) {
        return horizontal ? juce::Point<float> (position, start.y) : juce::Point<float> (start.x, position);
    };

    const juce::PathStrokeType stroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    strokeLine (g, start, end, stroke);

    const bool multiValue = isTwoValue || isThreeValue;
    // A single-value slider fills from the low end of the track, while a multi-value one fills
    // from its minimum marker.
    const auto minPoint = multiValue ? onAxis (minSliderPos) : start;
    const auto maxPoint = multiValue ? onAxis (maxSliderPos) : onAxis (sliderPos);
    const auto valuePoint = isThreeValue ? onAxis (sliderPos) : maxPoint;

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // With three values the fill stops at the current value, not at the maximum marker. With two
    // it spans minimum to maximum, and with one it ends at the thumb.
    strokeLine (g, minPoint, isThreeValue ? valuePoint : maxPoint, stroke);

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);

    // A two-value slider has no current value of its own to show, so it gets only the markers
    // below.
    if (! isTwoValue)
    {
        juce::Path shadowShape;
        // The shadow shape is a fifth wider than the thumb, 12 px for a 10 px thumb, and must be
        // drawn first so that the thumb covers its middle.
        shadowShape.addEllipse (juce::Rectangle<float> (1.2f * d, 1.2f * d).withCentre (valuePoint));
        juce::DropShadow (juce::Colour (0x80000000), 2, { 2, 2 }).drawForPath (g, shadowShape);

        g.setColour (thumbColour);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (valuePoint));
    }

    if (multiValue)
    {
        // The track is at most a quarter of the cross size, so for any positive size r comes out
        // equal to t. A marker 2t wide that starts r or t before a position is therefore centred
        // on it.
        const float r = juce::jmin (t, 0.4f * crossSize);
        const float side = 2.0f * t;

        if (horizontal)
        {
            // The minimum marker sits above the centre line and the maximum marker below it, so
            // the two stay distinct when their values meet. At y = 0 and height 20 the side is 8,
            // and they cover 2 to 10 and 10 to 18. The clamps hold them at the edges of a thin
            // slider.
            lookAndFeel.drawPointer (g, minSliderPos - r, juce::jmax (0.0f, y + height * 0.5f - side),
                                     side, thumbColour, 2);
            lookAndFeel.drawPointer (g, maxSliderPos - t, juce::jmin (y + height - side, y + height * 0.5f),
                                     side, thumbColour, 4);
        }
        else
        {
            // On a vertical slider the minimum marker goes to the left of the centre line and the
            // maximum marker to the right.
            lookAndFeel.drawPointer (g, juce::jmax (0.0f, x + width * 0.5f - side), minSliderPos - t,
                                     side, thumbColour, 1);
            lookAndFeel.drawPointer (g, juce::jmin (x + width - side, x + width * 0.5f), maxSliderPos - r,
                                     side, thumbColour, 3);
        }
    }
}

// The framework-style knob: a thick arc, the value arc while enabled, a round thumb with
// a radial highlight.
void drawStandardRotarySlider (juce::Graphics& g, juce::Point<float> centre, float radius, float valueAngle,
                               float startAngle, float endAngle, float middleAngle, juce::Slider& slider)
{
    // The arc is 8 px thick from a radius of 16 upwards and thins below that: a radius of 10 gives
    // 5 px.
    const float lineWidth = juce::jmin (8.0f, radius * 0.5f);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    strokeArc (g, centre, radius, startAngle, endAngle, stroke);

    // A disabled knob keeps its outline arc and thumb but loses the value arc, which is how its
    // state shows.
    if (slider.isEnabled())
    {
        const bool fromCentre = hasHint (slider, TesselLookAndFeel::fromCentreHint) || hasHint (slider, TesselLookAndFeel::capitalisedFromCentreHint);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        // With the centre hint a value below the middle makes this arc run backwards from
        // middleAngle, which strokeArc accepts.
        strokeArc (g, centre, radius, fromCentre ? middleAngle : startAngle, valueAngle, stroke);
    }

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    const auto thumbCentre = pointOnArc (centre, radius, valueAngle);
    // The highlight is brightest at the thumb's centre and reaches the plain colour 8 px out,
    // which is the thumb's edge when the arc has its full 8 px thickness.
    g.setGradientFill (juce::ColourGradient (thumbColour.brighter (0.6f), thumbCentre,
                                             thumbColour, thumbCentre.translated (8.0f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * lineWidth, 2.0f * lineWidth).withCentre (thumbCentre));
}
} // namespace

//==============================================================================
void TesselLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 8.0f;
    // The half-pixel inset puts the centre of the outline inside the button: a width of 100 spans
    // 0.5 to 99.5. The clamp keeps a button of zero size from getting a negative rectangle.
    const juce::Rectangle<float> bounds (0.5f, 0.5f,
                                         juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                         juce::jmax (0.0f, (float) button.getHeight() - 1.0f));

    // Keyboard focus shows as stronger saturation and the disabled state as half opacity. Both are
    // applied first, so the pressed and hover contrast below works on the adjusted colour.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed is tested before highlighted because both flags can be set at once, and the stronger
    // contrast has to win.
    if (shouldDrawButtonAsDown)
        baseColour = baseColour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (0.05f);

    const auto outlineColour = button.findColour (juce::ComboBox::outlineColourId);
    const bool flatOnLeft = button.isConnectedOnLeft();
    const bool flatOnRight = button.isConnectedOnRight();

    g.setColour (baseColour);

    // A side joined to a neighbouring button gets square corners so that the two meet flush. The
    // four flags run top left, top right, bottom left, bottom right, hence the alternating
    // pattern.
    if (flatOnLeft || flatOnRight)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! flatOnLeft, ! flatOnRight, ! flatOnLeft, ! flatOnRight);
        g.fillPath (path);

        g.setColour (outlineColour);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);

        g.setColour (outlineColour);
        g.drawRoundedRectangle (bounds, cornerSize, 0.5f);
    }
}

void TesselLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool /*shouldDrawButtonAsHighlighted*/, bool /*shouldDrawButtonAsDown*/)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The vertical indent is 4 px except on low buttons: a height of 10 gives 3.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) button.getHeight() * 0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);

    int leftIndent = 2, rightIndent = 2;

    // "fullTextWidth" lets the text use the whole button instead of keeping clear of the corners.
    if (! hasHint (button, "fullTextWidth"))
    {
        // The indent grows with the corner but stays within 0.6 of the font height. For a 100 by
        // 30 button with a 16 px font, cornerSize is 15 and the limit 10: a free side gets 2 + 7 =
        // 9 px and a joined side 2 + 3 = 5 px.
        leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    }

    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // On a very narrow button the indents can use up the whole width, and then no text is drawn.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void TesselLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component,
                                     float x, float y, float w, float h,
                                     bool ticked, bool /*isEnabled*/,
                                     bool /*shouldDrawButtonAsHighlighted*/, bool /*shouldDrawButtonAsDown*/)
{
    constexpr float cornerSize = 4.0f;
    const juce::Rectangle<float> box (x, y, w, h);

    // The white frame is the whole picture of an unticked box; a ticked one paints the tick colour
    // over it.
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (box, cornerSize, 1.0f);

    if (! ticked)
        return;

    const auto tickColour = component.findColour (juce::ToggleButton::tickColourId);
    g.setColour (tickColour);
    g.drawRoundedRectangle (box, cornerSize, 1.0f);
    g.fillRoundedRectangle (box, cornerSize);

    // The highlight fades from the box's centre to its top-right corner, wherever the box sits.
    g.setGradientFill (juce::ColourGradient (tickColour.brighter (0.9f), box.getCentre(),
                                             tickColour, box.getTopRight(), true));
    g.fillRoundedRectangle (box, cornerSize);
}

void TesselLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    // Alert windows frame their own text fields.
    if (dynamic_cast<juce::AlertWindow*> (textEditor.getParentComponent()) != nullptr)
        return;

    // The corner radius never exceeds half the shorter side: a 12 px high editor gets 6 rather
    // than 8.
    const float cornerSize = juce::jmin ((float) width / 2.0f, (float) height / 2.0f, 8.0f);

    if (! textEditor.isEnabled())
        return;

    // A read-only editor keeps the plain outline even with focus, since the focused colour is kept
    // for fields that accept typing. Passing true also counts focus held by a child component.
    const auto colourId = textEditor.hasKeyboardFocus (true) && ! textEditor.isReadOnly()
                              ? juce::TextEditor::focusedOutlineColourId
                              : juce::TextEditor::outlineColourId;

    g.setColour (textEditor.findColour (colourId));
    g.drawRoundedRectangle (juce::Rectangle<float> ((float) width, (float) height), cornerSize, 0.5f);
}

//==============================================================================
void TesselLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool horizontal = isHorizontalStyle (style);

    // Bar styles are handled before the hints are read, so a bar ignores StandardLinear. It has no
    // thumb; the edge of the fill marks the value.
    if (isBarStyle (style))
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        // A horizontal bar fills from the left edge up to the value, a vertical one from the value
        // down to the bottom. With y = 0, height 100 and sliderPos 30, the vertical fill covers 30
        // to 100.
        g.fillRect (horizontal ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                               : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos));
        return;
    }

    if (hasHint (slider, "StandardLinear"))
    {
        drawStandardLinearSlider (*this, g, (float) x, (float) y, (float) width, (float) height,
                                  sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const TrackSizes sizes (horizontal ? (float) height : (float) width);
    const float t = sizes.width;
    const float gap = sizes.thumbGap;

    auto trackColour = slider.findColour (juce::Slider::trackColourId);
    auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    const auto backgroundColour = slider.findColour (juce::Slider::backgroundColourId);

    // Only the track and thumb darken when disabled; the background track keeps its colour.
    if (! slider.isEnabled())
    {
        trackColour = trackColour.darker (0.4f);
        thumbColour = thumbColour.darker (0.4f);
    }

    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const juce::Point<float> start = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f)
                                                : juce::Point<float> (fx + fw * 0.5f, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float> (fx + fw, fy + fh * 0.5f)
                                              : juce::Point<float> (fx + fw * 0.5f, fy);
    const juce::Point<float> value = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                                : juce::Point<float> (fx + fw * 0.5f, sliderPos);

    const bool fromCentre = hasHint (slider, TesselLookAndFeel::capitalisedFromCentreHint) || hasHint (slider, TesselLookAndFeel::fromCentreHint);
    // The origin is where the value 0 lies, not the middle of the track. On an unskewed range of
    // -20 to 10 over 300 px it falls 200 px from the start.
    const auto origin = fromCentre ? start + (end - start) * (float) slider.valueToProportionOfLength (0.0)
                                   : start;

    const auto fillMark = [&] (juce::Point<float> p) {
        g.fillRect (horizontal ? juce::Rectangle<float> (p.x - 0.5f, p.y - t * 0.5f, 1.0f, t)
                               : juce::Rectangle<float> (p.x - t * 0.5f, p.y - 0.5f, t, 1.0f));
    };

    g.setColour (backgroundColour);
    // The 1 px end marks keep the ends of the track visible when the thumb is so close that the
    // track piece there collapses to nothing.
    fillMark (start);
    fillMark (end);

    if (fromCentre)
        fillMark (origin);

    // Butt caps end the line exactly at its end points. Rounded caps would add half the track's
    // width and eat into the clear space around the thumb.
    const juce::PathStrokeType trackStroke (t, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    // Along a vertical track a larger y is lower on screen: the far side of the thumb is above it.
    const auto farSide = horizontal ? juce::Point<float> (juce::jmin (end.x, value.x + gap), value.y)
                                    : juce::Point<float> (value.x, juce::jmax (end.y, value.y - gap));
    // Clamping to start stops the piece from turning back on itself when the value is less than
    // one gap from the low end.
    const auto nearSide = horizontal ? juce::Point<float> (juce::jmax (start.x, value.x - gap), value.y)
                                     : juce::Point<float> (value.x, juce::jmin (start.y, value.y + gap));

    // Within 9 px of the end the clamp returns the end point itself, so the exact comparison in
    // strokeLine holds and nothing is drawn. On a track from 0 to 200, a value at 195 gives min
    // (200, 204) = 200.
    strokeLine (g, farSide, end, trackStroke);

    // Without the centre hint the value track covers this stretch itself. With it, the background
    // has to reach back to the start, and the value track is then painted over the part between
    // origin and thumb.
    if (fromCentre)
        strokeLine (g, nearSide, start, trackStroke);

    drawThumbRing (g, value, sizes.thumbDiameter, thumbColour);

    auto valueEnd = nearSide;

    if (fromCentre)
    {
        // From here on only the coordinate along the track counts, so the same comparisons serve
        // both orientations, whichever way the value grows.
        const float v = horizontal ? value.x : value.y;
        const float c = horizontal ? origin.x : origin.y;
        float stop = c;

        // The fill stops one gap short of the thumb on the side facing the origin, and never
        // crosses the origin. With c = 100 and a gap of 9, v = 150 stops at 141, v = 60 stops at
        // 69, and v = 105 stops at 100, which leaves nothing to draw.
        if (v >= c)
            stop = v - c > gap ? v - gap : c;
        else
            stop = juce::jmin (c, v + gap);

        valueEnd = horizontal ? juce::Point<float> (stop, value.y) : juce::Point<float> (value.x, stop);
    }

    // drawThumbRing has changed the context's colour, so the track colour is set only now.
    g.setColour (trackColour);
    strokeLine (g, origin, valueEnd, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void TesselLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    // The 10 px margin leaves room for the thumb ring, which is centred on the arc and reaches 6
    // px beyond it. A 60 by 60 area gives a radius of 20.
    const juce::Rectangle<float> box ((float) x + 10.0f, (float) y + 10.0f,
                                      juce::jmax (0.0f, (float) width - 20.0f),
                                      juce::jmax (0.0f, (float) height - 20.0f));
    const auto centre = box.getCentre();
    const float radius = juce::jmin (box.getWidth(), box.getHeight()) / 2.0f;
    // The proportion maps linearly onto the rotary range. From 1.2 pi to 2.8 pi, a proportion of
    // 0.5 gives 2 pi, which points straight up.
    const float valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const float middleAngle = (rotaryStartAngle + rotaryEndAngle) / 2.0f;

    if (hasHint (slider, "StandardRotary"))
    {
        drawStandardRotarySlider (g, centre, radius, valueAngle, rotaryStartAngle, rotaryEndAngle, middleAngle, slider);
        return;
    }

    const TrackSizes sizes ((float) width);
    // The angle that the thumb's 9 px of clear track take up at this radius.
    const float gapAngle = std::atan2 (sizes.thumbGap, radius);
    const bool fromCentre = hasHint (slider, TesselLookAndFeel::fromCentreHint);
    const bool forWidth = hasHint (slider, "forWidth");

    const auto outlineColour = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    auto trackColour = slider.findColour (juce::Slider::trackColourId);
    auto thumbColour = slider.findColour (juce::Slider::thumbColourId);

    if (! slider.isEnabled())
    {
        trackColour = trackColour.darker (0.4f);
        thumbColour = thumbColour.darker (0.4f);
    }

    const juce::PathStrokeType stroke (sizes.width, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // Each end tick spans this many radians to either side of its angle, 0.05 in all, or 2 px
    // along an arc of radius 40.
    constexpr float halfTick = 0.025f;

    g.setColour (outlineColour);

    if (fromCentre)
    {
        // A whole turn less the thumb's gap, whatever the rotary range.
        strokeArc (g, centre, radius, valueAngle + gapAngle, valueAngle - gapAngle + twoPi, stroke);
    }
    else
    {
        // Near the end of the range the clamp makes both angles equal and the arc vanishes,
        // leaving the tick below to mark the end.
        strokeArc (g, centre, radius, juce::jmin (rotaryEndAngle, valueAngle + gapAngle), rotaryEndAngle, stroke);
        strokeArc (g, centre, radius, rotaryEndAngle + halfTick, rotaryEndAngle - halfTick, stroke);
        strokeArc (g, centre, radius, rotaryStartAngle - halfTick, rotaryStartAngle + halfTick, stroke);
    }

    // With the centre hint the value arc starts at the middle of the rotary range, whatever value
    // lies there; the linear slider starts at the value 0 instead.
    float arcFrom = fromCentre ? middleAngle : rotaryStartAngle;
    float arcTo = arcFrom;

    // This arc shows an amount rather than a position: it opens evenly to both sides of arcMiddle
    // and does not follow the thumb. A proportion of 0.5 gives a quarter turn in all, and 1 gives
    // a half turn. The hint is tested first, so fromCentre then only moves the middle.
    if (forWidth)
    {
        const float arcMiddle = (arcFrom + rotaryEndAngle) / 2.0f;
        const float halfSpan = sliderPosProportional * juce::MathConstants<float>::halfPi;
        arcFrom = arcMiddle - halfSpan;
        arcTo = arcMiddle + halfSpan;
    }
    else if (fromCentre)
    {
        // The arc ends one gap short of the thumb but not past the middle. With a radius of 20 the
        // gap is about 0.42 radians, so a value 0.2 beyond the middle clamps back to it and draws
        // no arc.
        arcTo = valueAngle <= middleAngle ? juce::jmin (valueAngle + gapAngle, middleAngle)
                                          : juce::jmax (valueAngle - gapAngle, middleAngle);
    }
    else
    {
        // Less than one gap above the start, the clamp returns the start angle and no value arc is
        // drawn.
        arcTo = juce::jmax (rotaryStartAngle, valueAngle - gapAngle);
    }

    g.setColour (trackColour);
    strokeArc (g, centre, radius, arcFrom, arcTo, stroke);

    drawThumbRing (g, pointOnArc (centre, radius, valueAngle), sizes.thumbDiameter, thumbColour);
}

//==============================================================================
void TesselLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool /*isMouseDragging*/)
{
    // The grip shows only while the mouse is over it.
    if (! isMouseOver)
        return;

    const float fw = (float) w, fh = (float) h;
    // The thickness follows the shorter side: a 16 px grip gets lines of 1.2 px.
    const float lineThickness = juce::jmin (fw, fh) * 0.075f;

    // Four diagonals are drawn, at 0, 0.3, 0.6 and 0.9 of the size, getting shorter towards the
    // bottom-right corner. Each is a light line with a dark one shifted by one thickness, which
    // gives a ridged look. The end points lie 1 px outside the area so that the lines run right up
    // to its edges.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour (juce::Colours::lightgrey);
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, lineThickness);

        g.setColour (juce::Colours::darkgrey);
        g.drawLine (fw * i + lineThickness, fh + 1.0f, fw + 1.0f, fh * i + lineThickness, lineThickness);
    }
}

//==============================================================================
int TesselLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int /*tabDepth*/)
{
    // The round tabs share their bar equally.
    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
        if (bar->getNumTabs() > 0)
            return bar->getWidth() / bar->getNumTabs();

    // Used when the button has no tab bar above it or the bar counts no tabs, which also keeps the
    // division from dividing by zero. That division drops the remainder: 300 px over 7 tabs gives
    // 42 each and leaves 6 px over.
    return 50;
}

void TesselLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path tabShape;
    createTabButtonShape (button, tabShape, isMouseOver, isMouseDown);

    const auto activeArea = button.getActiveArea();
    // createTabButtonShape uses only the size of the active area and builds the circle from (0,
    // 0), so it has to be moved into place before it is filled.
    tabShape.applyTransform (juce::AffineTransform::translation ((float) activeArea.getX(), (float) activeArea.getY()));

    // JUCE then skips clipping to the button's bounds while painting, so whatever is drawn past
    // the edge lands on the surrounding components.
    button.setPaintingIsUnclipped (true);

    fillTabButtonShape (button, g, tabShape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

// The empty body leaves the strip behind the front tab unpainted.
void TesselLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

void TesselLookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& path,
                                              bool /*isMouseOver*/, bool /*isMouseDown*/)
{
    const auto activeArea = button.getActiveArea();
    const float w = (float) activeArea.getWidth();
    const float h = (float) activeArea.getHeight();
    // Taking the shorter side keeps the tab a circle in a wide area: 60 by 30 gives a radius of
    // 14.7, just inside the edge.
    const float radius = 0.49f * juce::jmin (w, h);

    // A little more than a full turn, so that the closed circle has no seam.
    path.addCentredArc (w / 2.0f, h / 2.0f, radius, radius, 0.0f, 0.0f, 6.4f, true);
    path.closeSubPath();
}

void TesselLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                                            bool /*isMouseOver*/, bool /*isMouseDown*/)
{
    // The toggle state marks the front tab, which gets the full background colour, its own outline
    // colour and a line twice as thick as the others.
    const bool isFrontTab = button.getToggleState();
    const auto background = button.getTabBackgroundColour();

    g.setColour (isFrontTab ? background : background.withMultipliedAlpha (0.9f));
    g.fillPath (path);

    g.setColour (button.findColour (isFrontTab ? juce::TabbedButtonBar::frontOutlineColourId
                                               : juce::TabbedButtonBar::tabOutlineColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (path, juce::PathStrokeType (isFrontTab ? 1.0f : 0.5f));
}
