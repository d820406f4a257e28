#include "engine/SibilixAudioProcessor.h"

#include "ambisonics/SphericalHarmonics.h"
#include "editor/SibilixAudioProcessorEditor.h"
#include "engine/CrossoverPass.h"
#include "engine/FloatParameter.h"
#include "engine/LaneInterleave.h"
#include "engine/ParameterTable.h"
#include "engine/StateSanitiser.h"
#include "engine/ToggleParameter.h"

namespace
{
// Also the start of the parameter tree's type, "SibilixParams". setStateInformation compares saved
// data with that type, so changing this text would make it refuse states saved earlier.
const juce::String productName { "Sibilix" };
}

SibilixAudioProcessor::SibilixAudioProcessor()
    : AudioProcessor (createBusesProperties()),
      parameters (*this, nullptr, productName + "Params", createParameterLayout()),
      virtualMicrophone (maxOrder)
{
    for (auto& filter : crossoverLowPass)
        filter = std::make_unique<InterpolatingIIRFilterSIMD>();
    for (auto& filter : crossoverHighPass)
        filter = std::make_unique<InterpolatingIIRFilterSIMD>();
    allPassLowPass = std::make_unique<InterpolatingIIRFilterSIMD>();
    allPassHighPass = std::make_unique<InterpolatingIIRFilterSIMD>();

    // Placeholders until the first band update writes the real edges.
    // Each filter holds the only reference to its own coefficient object.
    detectorLowPass = std::make_unique<InterpolatingIIRFilter> (juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 20.0f));
    detectorHighPass = std::make_unique<InterpolatingIIRFilter> (juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 20.0f));

    forgetBandEdges();

    virtualMicAzimuthParameter = parameters.getRawParameterValue (ParameterIds::virtualMicAzimuth);
    virtualMicElevationParameter = parameters.getRawParameterValue (ParameterIds::virtualMicElevation);
    virtualMicFocusParameter = parameters.getRawParameterValue (ParameterIds::virtualMicFocus);
    bandCentreParameter = parameters.getRawParameterValue (ParameterIds::bandCentre);
    bandWidthParameter = parameters.getRawParameterValue (ParameterIds::bandWidth);
    thresholdParameter = parameters.getRawParameterValue (ParameterIds::threshold);
    ratioParameter = parameters.getRawParameterValue (ParameterIds::ratio);
    attackTimeParameter = parameters.getRawParameterValue (ParameterIds::attackTime);
    releaseTimeParameter = parameters.getRawParameterValue (ParameterIds::releaseTime);
    monitorBandParameter = parameters.getRawParameterValue (ParameterIds::monitorBand);

    // The meter coefficient for 1024-sample blocks at 44.1 kHz. The gain computer keeps its
    // class defaults, and the filters get their real coefficients when first prepared.
    meterCoefficient = 1.0f - std::exp (-4096.0f / 44100.0f);

    if (juce::PluginHostType().isReaper())
        hostIsReaper = true;
}

SibilixAudioProcessor::~SibilixAudioProcessor() = default;

juce::AudioProcessor::BusesProperties SibilixAudioProcessor::createBusesProperties()
{
    // Only these three plug-in formats declare default buses, third order with 16 channels each
    // way; any other wrapper starts without buses.
    const auto wrapper = juce::PluginHostType::getPluginLoadedAs();

    if (wrapper == wrapperType_VST3 || wrapper == wrapperType_AudioUnit || wrapper == wrapperType_AAX)
        return BusesProperties()
            .withInput ("3rd Order Input", juce::AudioChannelSet::ambisonic (3), true)
            .withOutput ("3rd Order Output", juce::AudioChannelSet::ambisonic (3), true);

    return BusesProperties();
}

juce::AudioProcessorValueTreeState::ParameterLayout SibilixAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : parameterTable)
    {
        const juce::ParameterID id { p.id, 0 };

        if (p.isSwitch)
            layout.add (std::make_unique<ToggleParameter> (
                id, p.name, p.defaultValue != 0.0f, juce::AudioParameterBoolAttributes().withLabel (p.label)));
        else
            layout.add (std::make_unique<FloatParameter> (
                id, p.name, juce::NormalisableRange<float> { p.start, p.end, p.step }, p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (p.label)));
    }

    return layout;
}

const juce::String SibilixAudioProcessor::getName() const { return productName; }

// The one list behind preparing and group selection, so those loops cannot drift apart. The
// pointers are borrowed from the unique_ptr members. The detector filters are absent because they
// are single-channel objects of another type.
std::array<InterpolatingIIRFilterSIMD*, 6> SibilixAudioProcessor::multichannelFilters() const noexcept
{
    return { crossoverLowPass[0].get(), crossoverHighPass[0].get(), crossoverLowPass[1].get(),
             crossoverHighPass[1].get(), allPassLowPass.get(), allPassHighPass.get() };
}

void SibilixAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto n = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // The band edges are computed for getSampleRate(); a caller that prepares without the
    // framework's wrapper has not set it yet.
    setRateAndBufferSizeDetails (sampleRate, n);

    detectorBuffer.setSize (1, n);
    lowBandBuffer.setSize (maxChannels, n);
    for (auto& b : allPassBuffers)
        b.setSize (maxChannels, n);
    bandBuffer.setSize (maxChannels, n);
    highBandBuffer.setSize (maxChannels, n);

    // Forget the edges so that the reset below computes every coefficient for the new rate.
    forgetBandEdges();

    prepareBandFilters (sampleRate, n);
    compressor.prepare (sampleRate, n);

    meterCoefficient = 1.0f - std::exp (-((float) n / (float) sampleRate) * 4.0f);

    const auto blockMilliseconds = (float) n * 1000.0f / (float) sampleRate;
    orderDetector.interval = juce::jmax (1, (int) std::floor (100.0f / blockMilliseconds));
    orderDetector.counter = 0;

    blockGains.assign ((size_t) n, 0.0f);
    interleavedChain.assign ((size_t) (maxChannels / 4 * n), {});
    silentLanes.setSize (maxChannels, n);

    reset();
}

// Edges of 0 Hz match no real edge, so the next band update writes every coefficient.
void SibilixAudioProcessor::forgetBandEdges()
{
    // With a ramp length of zero each edge simply holds the last value written. The lowest real
    // edge is 1000 / 2^1.5 = 353.6 Hz, so 0 stays free as a mark.
    lowerEdge.reset (0);
    lowerEdge.setCurrentAndTargetValue (0.0f);
    upperEdge.reset (0);
    upperEdge.setCurrentAndTargetValue (0.0f);
}

// Buffers and filters keep their memory until the next preparation.
void SibilixAudioProcessor::releaseResources() {}

void SibilixAudioProcessor::prepareBandFilters (double sampleRate, int maximumBlockSize)
{
    const juce::dsp::ProcessSpec wanted { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) maxChannels };

    // Same rate, block size and channel count: the filters already have their storage, and reset
    // clears their states in any case.
    if (filterSpec.sampleRate == wanted.sampleRate && filterSpec.maximumBlockSize == wanted.maximumBlockSize
        && filterSpec.numChannels == wanted.numChannels)
        return;

    filterSpec = wanted;
    // The filters count registers instead of channels, so their copy of the spec holds groups: 16
    // channels become (16 + 3) / 4 = 4.
    const auto groups = (juce::uint32) ((maxChannels + 3) / 4);

    for (auto* filter : multichannelFilters())
    {
        filter->spec = filterSpec;
        filter->spec.numChannels = groups;
        filter->activeGroups = (int) groups;
        filter->prepare();
    }

    for (auto* filter : { detectorLowPass.get(), detectorHighPass.get() })
    {
        // Keeps the glide's length in time constant: 1024 steps at 44.1 kHz last 23.2 ms, and at
        // 48 kHz the same time takes 1115 steps.
        filter->numSteps = juce::roundToInt (sampleRate * 1024.0 / 44100.0);
        filter->reset (0.0f);
    }
}

void SibilixAudioProcessor::reset()
{
    // A host may stop processing from another thread while a block runs; the wrappers hold
    // this lock around every block, so the chain is never cleared under the audio thread.
    const juce::ScopedLock lock (getCallbackLock());

    compressor.reset();
    detectorBuffer.clear();

    updateCompressorParameters();
    updateBandFilters();

    const auto order = virtualMicFocusParameter->load() / 100.0f * (float) activeOrder.load();
    virtualMicrophone.updateCoefficients (order, virtualMicAzimuthParameter->load(), virtualMicElevationParameter->load());

    prepareMultichannelFilters();
    detectorLowPass->reset (0.0f);
    detectorHighPass->reset (0.0f);

    setActiveGroups (channelCountFromOrder (activeOrder.load()));
    std::fill (blockGains.begin(), blockGains.end(), 0.0f);
}

void SibilixAudioProcessor::prepareMultichannelFilters()
{
    for (auto* filter : multichannelFilters())
        filter->prepare();
}

void SibilixAudioProcessor::setActiveGroups (int channelCount)
{
    for (auto* filter : multichannelFilters())
        filter->setActiveGroups (juce::jmin ((int) filter->spec.numChannels, (channelCount + 3) / 4));
}

void SibilixAudioProcessor::updateCompressorParameters()
{
    compressor.threshold = thresholdParameter->load();
    compressor.ratio = ratioParameter->load();
    compressor.attackTime = attackTimeParameter->load();
    compressor.releaseTime = releaseTimeParameter->load();

    // The time constants depend on the sample rate held by the compressor, so compressor.prepare
    // has to come first, as it does in prepareToPlay.
    const auto fs = (float) compressor.sampleRate;
    compressor.attackCoefficient = BandCompressor::timeConstantCoefficient (fs, compressor.attackTime);
    compressor.releaseCoefficient = BandCompressor::timeConstantCoefficient (fs, compressor.releaseTime);
}

void SibilixAudioProcessor::updateBandFilters()
{
    const auto centre = bandCentreParameter->load();
    const auto width = bandWidthParameter->load();
    const auto p = std::pow (std::sqrt (2.0f), width);
    const auto fs = (float) getSampleRate();

    if (! (fs > 0.0f))
        return;

    // Below 44.1 kHz the upper edge can reach half the sample rate, where the section is no
    // longer stable; edges stay just below it. At 44.1 kHz and above the limit never binds.
    const auto edgeLimit = 0.49f * fs;
    const auto lower = juce::jmin (centre / p, edgeLimit);
    const auto upper = juce::jmin (juce::jmin (20000.0f, p * centre), edgeLimit);

    // Six values with a0 = 1 go into each filter's own coefficient object.
    if (! (lowerEdge.getNextValue() == lower))
    {
        const auto [high, low] = linkwitzRiley2Sections (lower, fs);
        *crossoverHighPass[0]->coefficients = high;
        *crossoverLowPass[0]->coefficients = low;
        *detectorHighPass->coefficients = high;
        lowerEdge.setTargetValue (lower);
    }

    if (! (upperEdge.getNextValue() == upper))
    {
        const auto [high, low] = linkwitzRiley2Sections (upper, fs);
        *crossoverHighPass[1]->coefficients = high;
        *crossoverLowPass[1]->coefficients = low;
        *allPassHighPass->coefficients = high;
        *allPassLowPass->coefficients = low;
        *detectorLowPass->coefficients = low;
        upperEdge.setTargetValue (upper);
    }
}

void SibilixAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The bus layout and the buffer may disagree about the channel count; the smaller number keeps
    // later indexing inside the buffer.
    const auto numIn = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const auto maximum = juce::jmax (1, lowBandBuffer.getNumSamples());
    const auto total = buffer.getNumSamples();

    // Nothing was prepared: pass nothing through rather than touch unsized buffers.
    if (lowBandBuffer.getNumSamples() == 0)
    {
        buffer.clear();
        return;
    }

    if (total <= maximum)
    {
        processPiece (buffer, numIn, numOut);
        return;
    }

    // A host block longer than the prepared maximum is worked through in pieces that fit.
    auto start = 0;
    // With a prepared size of 512, a block of 1200 samples becomes pieces of 512, 512 and 176.
    // Each piece only refers to the host's memory, so it is processed in place.
    do
    {
        const auto n = juce::jmin (maximum, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processPiece (piece, numIn, numOut);
        start += n;
    } while (start < total);
}

void SibilixAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int numIn, int numOut)
{
    const auto n = buffer.getNumSamples();

    updateBandFilters();
    updateCompressorParameters();

    for (auto ch = numIn; ch < numOut; ++ch)
        buffer.clear (ch, 0, n);

    // The chain works on the first sixteen channels at most (orders 0 to 3); any further
    // channels a wider layout brings are left silent, like channels beyond the active order.
    const auto chainChannels = juce::jmin (numIn, maxChannels);

    if (chainChannels == 0)
    {
        buffer.clear();
        return;
    }

    juce::AudioBuffer<float> input (buffer.getArrayOfWritePointers(), chainChannels, 0, n);

    juce::AudioBuffer<float> low (lowBandBuffer.getArrayOfWritePointers(), maxChannels, 0, n);
    juce::AudioBuffer<float> allPassLow (allPassBuffers[0].getArrayOfWritePointers(), maxChannels, 0, n);
    juce::AudioBuffer<float> allPassHigh (allPassBuffers[1].getArrayOfWritePointers(), maxChannels, 0, n);
    juce::AudioBuffer<float> band (bandBuffer.getArrayOfWritePointers(), maxChannels, 0, n);
    juce::AudioBuffer<float> high (highBandBuffer.getArrayOfWritePointers(), maxChannels, 0, n);
    juce::AudioBuffer<float> detector (detectorBuffer.getArrayOfWritePointers(), 1, 0, n);

    const auto previousOrder = activeOrder.load();
    orderDetector.measureAtOnceWhenHigherOrderStarts (input);
    const auto order = orderDetector.detect (input);
    activeOrder.exchange (order);
    const auto count = juce::jmin (chainChannels, channelCountFromOrder (order));

    // The groups that stay active go on as they were; only the ones that join start afresh.
    if (order != previousOrder)
        setActiveGroups (count);

    detector.clear();
    const auto beamOrder = virtualMicFocusParameter->load() / 100.0f * (float) order;
    virtualMicrophone.process (input, virtualMicAzimuthParameter->load(), virtualMicElevationParameter->load(),
                               beamOrder, detector);

    {
        juce::dsp::AudioBlock<float> block (detector);
        juce::dsp::ProcessContextReplacing<float> context (block);
        InterpolatingIIRFilter::processInSeries (*detectorHighPass, *detectorLowPass, context);
    }

    compressor.process (detector.getReadPointer (0), n, blockGains.data());

    // The band's and the gains' sums of squares in one pass, so that the two sums' chains
    // overlap; the band's takes the buffer's own RMS steps (in double).
    const auto* bandSamples = detector.getReadPointer (0);
    double bandSum = 0.0;
    float sumOfSquares = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const auto sample = bandSamples[i];
        bandSum += sample * sample;
        sumOfSquares += blockGains[(size_t) i] * blockGains[(size_t) i];
    }

    const auto a = meterCoefficient;
    const auto bandRms = n > 0 && ! detector.hasBeenCleared() ? static_cast<float> (std::sqrt (bandSum / n)) : 0.0f;
    bandLevel.exchange ((1.0f - a) * bandLevel.load() + a * bandRms);

    const auto gainRms = n > 0 ? std::sqrt (sumOfSquares / (float) n) : 0.0f;
    gainLevel.exchange ((1.0f - a) * gainLevel.load() + a * gainRms);

    const auto monitor = monitorBandParameter->load() != 0.0f;

    if (processBandsInterleaved (buffer, chainChannels, count, monitor))
    {
        if (! chainStateIsFinite (count, n))
            recoverFromNonFiniteState (buffer);
        return;
    }

    for (int ch = 0; ch < chainChannels; ++ch)
    {
        low.copyFrom (ch, 0, input, ch, 0, n);
        band.copyFrom (ch, 0, input, ch, 0, n);
        high.copyFrom (ch, 0, input, ch, 0, n);
    }

    // Low part: the lower edge's low-pass, then the upper edge's all-pass (LP - HP), so that
    // its phase matches the band and high parts.
    crossoverLowPass[0]->process (low);
    for (int ch = 0; ch < count; ++ch)
    {
        allPassLow.copyFrom (ch, 0, low, ch, 0, n);
        allPassHigh.copyFrom (ch, 0, low, ch, 0, n);
    }
    allPassLowPass->process (allPassLow);
    allPassHighPass->process (allPassHigh);
    for (int ch = 0; ch < count; ++ch)
    {
        low.copyFrom (ch, 0, allPassLow, ch, 0, n);
        low.addFrom (ch, 0, allPassHigh, ch, 0, n, -1.0f);
    }

    crossoverHighPass[0]->process (band);
    crossoverLowPass[1]->process (band);
    crossoverHighPass[1]->process (high);

    // The second-order crossover's low-pass and high-pass are in opposite polarity at their
    // edge, so the band part is inverted to add up in phase with the low and high parts.
    band.applyGain (-1.0f);
    for (int ch = 0; ch < count; ++ch)
        juce::FloatVectorOperations::multiply (band.getWritePointer (ch), compressor.gains.data(), n);

    buffer.clear();
    for (int ch = 0; ch < count; ++ch)
    {
        buffer.copyFrom (ch, 0, band, ch, 0, n);
        if (! monitor)
        {
            buffer.addFrom (ch, 0, low, ch, 0, n);
            buffer.addFrom (ch, 0, high, ch, 0, n);
        }
    }

    if (! chainStateIsFinite (count, n))
        recoverFromNonFiniteState (buffer);
}

bool SibilixAudioProcessor::processBandsInterleaved (juce::AudioBuffer<float>& buffer, int chainChannels, int count,
                                                     bool monitor)
{
    // The band split, gain and sum in one pass: the input is interleaved once, all six
    // filters run on it side by side, and the output is de-interleaved once, instead of every
    // filter converting its own copy. When the filters cannot share a pass the caller runs
    // them buffer by buffer.
    CrossoverPass pass;
    pass.filters = { crossoverLowPass[0].get(), crossoverHighPass[0].get(), crossoverLowPass[1].get(),
                     crossoverHighPass[1].get(), allPassLowPass.get(), allPassHighPass.get() };

    const auto groups = pass.begin (maxChannels);
    const auto lanes = groups * InterpolatingIIRFilterSIMD::channelsPerGroup;

    if (groups <= 0 || lanes < count)
        return false;

    const auto n = buffer.getNumSamples();
    const auto stride = (size_t) lowBandBuffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    float* lanePointers[maxChannels];

    // Lanes without an input channel read silence; they never reach the output.
    for (int ch = 0; ch < lanes; ++ch)
    {
        lanePointers[ch] = ch < chainChannels ? channels[ch] : silentLanes.getWritePointer (ch);
        if (ch >= chainChannels)
            silentLanes.clear (ch, 0, n);
    }

    for (int g = 0; g < groups; ++g)
        interleaveFour (lanePointers + g * 4, reinterpret_cast<float*> (interleavedChain.data() + (size_t) g * stride), n);

    std::array<CrossoverPass::SIMDFloat, (maxChannels / 4) * CrossoverPass::numParts> lastParts;
    pass.process (interleavedChain.data(), stride, groups, n, compressor.gains.data(), monitor, lastParts.data());

    for (int g = 0; g < groups; ++g)
        deinterleaveFour (reinterpret_cast<const float*> (interleavedChain.data() + (size_t) g * stride), lanePointers + g * 4, n);

    for (auto ch = count; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // The finiteness check reads the parts' last samples where the buffer-by-buffer chain
    // leaves them.
    if (n > 0)
        for (int ch = 0; ch < count; ++ch)
        {
            const auto part = [&] (int p) { return lastParts[(size_t) ((ch / 4) * CrossoverPass::numParts + p)].get ((size_t) (ch % 4)); };
            lowBandBuffer.setSample (ch, n - 1, part (CrossoverPass::lowPart));
            bandBuffer.setSample (ch, n - 1, part (CrossoverPass::bandPart));
            highBandBuffer.setSample (ch, n - 1, part (CrossoverPass::highPart));
        }

    return true;
}

bool SibilixAudioProcessor::chainStateIsFinite (int count, int numSamples) const noexcept
{
    if (! std::isfinite (bandLevel.load()) || ! std::isfinite (gainLevel.load()))
        return false;

    // A setting that is not a number leaves the gain computer's memories so while its gains
    // stay finite (at 0): they would hold the band's gain there for good. The detector's
    // filters are checked at their memories too, not only at their last output.
    if (! std::isfinite (compressor.gainState) || ! std::isfinite (compressor.rmsState))
        return false;

    for (const auto* filter : { detectorLowPass.get(), detectorHighPass.get() })
        for (size_t i = 0; i < filter->order; ++i)
            if (! std::isfinite (filter->state[i]))
                return false;

    if (numSamples < 1)
        return true;

    // A non-finite value in a filter's state shows in its last output sample.
    const auto last = numSamples - 1;
    for (int ch = 0; ch < count; ++ch)
        if (! std::isfinite (lowBandBuffer.getSample (ch, last)) || ! std::isfinite (bandBuffer.getSample (ch, last))
            || ! std::isfinite (highBandBuffer.getSample (ch, last)))
            return false;

    return std::isfinite (detectorBuffer.getSample (0, last)) && std::isfinite (blockGains[(size_t) last]);
}

void SibilixAudioProcessor::recoverFromNonFiniteState (juce::AudioBuffer<float>& buffer)
{
    // A NaN or infinity from the host would otherwise stay in the filter and detector states
    // and silence or swamp every later block. The bad block is muted and the chain starts
    // afresh, as after a reset; the meters restart from their initial values.
    buffer.clear();
    // Both levels must be finite again, or chainStateIsFinite would fail on each later piece and
    // keep the output muted.
    bandLevel.exchange (0.0f);
    gainLevel.exchange (1.0f);
    reset();
}

double SibilixAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool SibilixAudioProcessor::acceptsMidi() const { return false; }
bool SibilixAudioProcessor::producesMidi() const { return false; }
bool SibilixAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* SibilixAudioProcessor::createEditor()
{
    return new SibilixAudioProcessorEditor (*this, parameters);
}

bool SibilixAudioProcessor::hasEditor() const { return true; }

int SibilixAudioProcessor::getNumPrograms() { return 1; }
int SibilixAudioProcessor::getCurrentProgram() { return 0; }
void SibilixAudioProcessor::setCurrentProgram (int) {}
// Hosts and the VST3 validator want a program to have a name; nothing stored depends on it.
const juce::String SibilixAudioProcessor::getProgramName (int) { return productName; }
void SibilixAudioProcessor::changeProgramName (int, const juce::String&) {}

void SibilixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy taken under the state's own lock, so a host saving from another thread
    // does not race the editor's attachments.
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void SibilixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! StateSanitiser::isWithinBounds (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    StateSanitiser::prepare (tree, parameters);
    parameters.replaceState (tree);
}

bool SibilixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    using Set = juce::AudioChannelSet;

    if (hostIsReaper && layouts.inputBuses.size() == 5 && layouts.outputBuses.size() == 5)
    {
        // REAPER offers a seventh-order main bus with spare third- and second-order buses.
        const int orders[] { 7, 3, 3, 3, 2 };

        // Input and output must match the list bus by bus; a single deviation refuses the whole
        // layout.
        for (int bus = 0; bus < 5; ++bus)
            if (layouts.inputBuses[bus] != Set::ambisonic (orders[bus])
                || layouts.outputBuses[bus] != Set::ambisonic (orders[bus]))
                return false;

        return true;
    }

    // Without an input bus the set is empty, matches none of the three orders and is refused.
    const auto mainInput = layouts.inputBuses.isEmpty() ? Set() : layouts.inputBuses.getReference (0);

    if (mainInput != Set::ambisonic (1) && mainInput != Set::ambisonic (2) && mainInput != Set::ambisonic (3))
        return false;

    // Input and output must have the same order, since processing is done in place channel by
    // channel.
    return layouts.getMainOutputChannelSet() == mainInput;
}

// Entry point that the JUCE wrappers call to create an instance; the caller takes ownership.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SibilixAudioProcessor();
}
