#include "tools/cli/RenderCommand.h"

#include "engine/ParameterTable.h"
#include "engine/SibilixAudioProcessor.h"
#include "engine/StateSanitiser.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"
#include "tools/cli/DemoScene.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr int maximumBlockSize = 65536;

bool parseNumber (const juce::String& text, double& value) { return StateSanitiser::parseFiniteNumber (text, value); }

// A 32-bit float WAV writer on a file; null when the file cannot be written.
std::unique_ptr<juce::AudioFormatWriter> createFloatWavWriter (const juce::File& file, double sampleRate, int channels)
{
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

float decibels (float gain) { return gain > 0.0f ? 20.0f * std::log10 (gain) : -100.0f; }

// Mean square of a 5 to 8 kHz band of one channel: how loud the sibilance is.
double sibilantBandPower (const juce::AudioBuffer<float>& audio, int channel, double sampleRate)
{
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, 6300.0, 2.0);
    juce::dsp::IIR::Filter<float> first (coefficients), second (coefficients);
    double sum = 0.0;
    const auto* data = audio.getReadPointer (channel);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto y = second.processSample (first.processSample (data[i]));
        sum += (double) y * y;
    }

    return sum / juce::jmax (1, audio.getNumSamples());
}
} // namespace

bool RenderCommand::parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--block" || arg.startsWith ("--block="))
        {
            const auto text = arg == "--block" ? args[++i] : arg.fromFirstOccurrenceOf ("=", false, false);
            double value = 0.0;
            if (! parseNumber (text, value) || value != std::floor (value) || value < 1.0 || value > maximumBlockSize)
            {
                error = "block size must be a whole number from 1 to " + juce::String (maximumBlockSize) + ", not \"" + text + "\"";
                return false;
            }
            options.blockSize = (int) value;
        }
        else if (arg.startsWith ("--"))
        {
            if (! arg.containsChar ('='))
            {
                error = "parameter option \"" + arg + "\" needs a value, as --ID=VALUE";
                return false;
            }
            const auto id = arg.substring (2).upToFirstOccurrenceOf ("=", false, false);
            options.parameterValues.set (id, arg.fromFirstOccurrenceOf ("=", false, false));
            options.parameterOrder.addIfNotAlreadyThere (id);
        }
        else
        {
            positional.add (arg);
        }
    }

    if (positional.size() != 2)
    {
        error = "usage: sibilix render IN.wav OUT.wav [--ID=VALUE ...] [--block N]";
        return false;
    }

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return true;
}

bool RenderCommand::render (const Options& options, Summary& summary, juce::String& error, std::ostream* progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! options.input.existsAsFile())
    {
        error = "cannot read " + options.input.getFullPathName() + ": no such file";
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
    {
        error = "cannot read " + options.input.getFullPathName() + ": not an audio file this tool reads";
        return false;
    }

    const auto channels = (int) reader->numChannels;
    if (channels != 4 && channels != 9 && channels != 16)
    {
        error = options.input.getFileName() + " has " + juce::String (channels)
              + " channels; ambisonic input needs 4, 9 or 16 (orders 1 to 3)";
        return false;
    }

    const auto order = (int) std::lround (std::sqrt ((double) channels)) - 1;
    OfflineHost host (createProcessorAsPluginWrapper());
    auto* processor = dynamic_cast<SibilixAudioProcessor*> (&host.processor());
    jassert (processor != nullptr);

    if (! host.setLayout (juce::AudioChannelSet::ambisonic (order)))
    {
        error = "the plug-in refused the layout of order " + juce::String (order);
        return false;
    }

    for (const auto& id : options.parameterOrder)
    {
        auto* parameter = host.findParameter (id);
        if (parameter == nullptr)
        {
            error = "unknown parameter \"" + id + "\"";
            return false;
        }

        const auto text = options.parameterValues[id];
        double value = 0.0;
        if (! parseNumber (text, value))
        {
            error = "value \"" + text + "\" for " + id + " is not a number";
            return false;
        }

        const auto& range = parameter->getNormalisableRange();
        if (value < range.start || value > range.end)
        {
            error = "value " + text + " for " + id + " is outside its range " + juce::String (range.start)
                  + " to " + juce::String (range.end);
            return false;
        }

        host.setParameter (id, (float) value);
    }

    const auto sampleRate = reader->sampleRate;
    host.prepare (sampleRate, options.blockSize);

    // Written next to the target and renamed at the end, so a failed run leaves no file that
    // looks complete.
    juce::TemporaryFile temporary (options.output);
    auto writer = createFloatWavWriter (temporary.getFile(), sampleRate, channels);
    if (writer == nullptr)
    {
        error = "cannot write " + options.output.getFullPathName();
        return false;
    }

    const auto total = reader->lengthInSamples;
    juce::AudioBuffer<float> block (channels, options.blockSize);
    double reductionSum = 0.0;
    juce::int64 reducedSamples = 0;
    int lastPercent = -1;
    const auto showProgress = progress != nullptr && (double) total / sampleRate > 5.0;

    for (juce::int64 start = 0; start < total; start += options.blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) options.blockSize, total - start);
        block.setSize (channels, n, false, false, true);

        if (! reader->read (&block, 0, n, start, true, true))
        {
            error = "cannot read " + options.input.getFullPathName() + " at sample " + juce::String (start);
            return false;
        }

        host.processBlock (block);

        const auto& gains = processor->getBlockGains();
        for (int i = 0; i < n; ++i)
        {
            const auto reduction = -decibels (gains[(size_t) i]);
            summary.peakReductionDb = juce::jmax (summary.peakReductionDb, reduction);
            reductionSum += reduction;
            if (reduction > 0.5f)
                ++reducedSamples;
        }

        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
        {
            error = "cannot write " + options.output.getFullPathName();
            return false;
        }

        if (showProgress)
        {
            const auto percent = (int) (100 * (start + n) / total);
            if (percent != lastPercent)
                *progress << "\rrendering " << percent << "%" << std::flush;
            lastPercent = percent;
        }
    }

    if (showProgress)
        *progress << "\n";

    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + options.output.getFullPathName();
        return false;
    }

    summary.detectedOrder = processor->activeOrder.load();
    summary.seconds = (double) total / sampleRate;
    summary.meanReductionDb = total > 0 ? (float) (reductionSum / (double) total) : 0.0f;
    summary.secondsInReduction = (double) reducedSamples / sampleRate;
    return true;
}

namespace
{
void printSummary (std::ostream& out, const RenderCommand::Options& options, const RenderCommand::Summary& summary)
{
    out << "rendered " << options.output.getFullPathName() << " (" << juce::String (summary.seconds, 2) << " s)\n"
        << "detected order: " << summary.detectedOrder << "\n"
        << "gain reduction: peak " << juce::String (summary.peakReductionDb, 1) << " dB, mean "
        << juce::String (summary.meanReductionDb, 2) << " dB, "
        << juce::String (summary.secondsInReduction, 2) << " s in reduction (more than 0.5 dB)\n";
}

juce::File writeDemoInput (const juce::File& file, juce::String& error)
{
    const auto scene = DemoScene::render();
    juce::TemporaryFile temporary (file);
    {
        auto writer = createFloatWavWriter (temporary.getFile(), DemoScene::sampleRate, scene.getNumChannels());
        if (writer == nullptr)
        {
            error = "cannot write " + file.getFullPathName();
            return {};
        }
        writer->writeFromAudioSampleBuffer (scene, 0, scene.getNumSamples());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return {};
    }
    return file;
}

juce::AudioBuffer<float> readWhole (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

int runDemo (std::ostream& out, std::ostream& err)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    juce::String error;

    RenderCommand::Options options;
    options.input = writeDemoInput (folder.getChildFile ("sibilix-demo-in.wav"), error);
    if (error.isNotEmpty())
    {
        err << "sibilix: error: " << error << "\n";
        return 1;
    }
    options.output = folder.getChildFile ("sibilix-demo-out.wav");

    // Steer a sharp beam at the voice; a low threshold and a fast attack catch each "s".
    const std::pair<const char*, float> settings[] {
        { ParameterIds::virtualMicAzimuth, DemoScene::voiceAzimuth }, { ParameterIds::virtualMicElevation, DemoScene::voiceElevation },
        { ParameterIds::virtualMicFocus, 100.0f }, { ParameterIds::bandCentre, 6500.0f }, { ParameterIds::bandWidth, 1.0f },
        { ParameterIds::threshold, -40.0f }, { ParameterIds::ratio, 6.0f }, { ParameterIds::attackTime, 5.0f }, { ParameterIds::releaseTime, 60.0f },
    };
    for (const auto& [id, value] : settings)
    {
        options.parameterOrder.add (id);
        options.parameterValues.set (id, juce::String (value));
    }

    out << "demo scene: voice with sibilant bursts at azimuth " << DemoScene::voiceAzimuth << ", elevation "
        << DemoScene::voiceElevation << "; plucked strings at azimuth " << DemoScene::otherAzimuth << "\n"
        << "wrote " << options.input.getFullPathName() << "\n";
    for (const auto& [id, value] : settings)
        out << "  --" << id << "=" << value << "\n";

    RenderCommand::Summary summary;
    if (! RenderCommand::render (options, summary, error, &err))
    {
        err << "sibilix: error: " << error << "\n";
        return 1;
    }
    printSummary (out, options, summary);

    const auto in = readWhole (options.input);
    const auto rendered = readWhole (options.output);
    const auto before = 10.0 * std::log10 (sibilantBandPower (in, 0, DemoScene::sampleRate) + 1e-20);
    const auto after = 10.0 * std::log10 (sibilantBandPower (rendered, 0, DemoScene::sampleRate) + 1e-20);
    out << "sibilant band (5-8 kHz, omnidirectional channel): " << juce::String (before, 1) << " dB in, "
        << juce::String (after, 1) << " dB out, " << juce::String (before - after, 1) << " dB less\n";
    return 0;
}
} // namespace

int RenderCommand::run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (args.isEmpty())
        return runDemo (out, err);

    Options options;
    juce::String error;

    if (! parse (args, options, error))
    {
        err << "sibilix: error: " << error << "\n";
        return 2;
    }

    Summary summary;
    if (! render (options, summary, error, &err))
    {
        err << "sibilix: error: " << error << "\n";
        return 1;
    }

    printSummary (out, options, summary);
    return 0;
}
