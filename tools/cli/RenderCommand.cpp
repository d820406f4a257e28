/*
 * Turns the arguments of `sibilix render` into an offline run of the plug-in, or renders a
 * built-in demo when there are none. Parsing looks options up in a throwaway processor, so a bad
 * command line fails before any audio is opened. Rendering then streams the input block by block
 * through a second processor in the offline host, collecting gain statistics on the way, and
 * commits the output last. The demo writes its own input file and goes through the same rendering,
 * then compares sibilant band levels before and after. Errors travel as one-line strings, which
 * the entry point prints and maps to exit codes.
 */
#include "tools/cli/RenderCommand.h"

#include "ambisonics/SphericalHarmonics.h"
#include "engine/Decibels.h"
#include "engine/ParameterTable.h"
#include "engine/SibilixAudioProcessor.h"
#include "engine/StateSanitiser.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"
#include "tools/cli/AudioFiles.h"
#include "tools/cli/DemoScene.h"

#include <cfloat>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace
{
// With 16 channels this makes at most 16 * 65536 = 1048576 interleaved samples, so the buffer size
// computed in int by render cannot overflow.
constexpr int maximumBlockSize = 65536;

// Option values are plain decimal numbers: the shared parse, with anything else (hexadecimal,
// "inf", spaces) refused before it.
bool parseNumber (const juce::String& text, double& value)
{
    // The character test only narrows the alphabet: "1e3" passes it, and so does "e-", which is
    // left for the parse to judge.
    return text.isNotEmpty() && text.containsOnly ("0123456789.eE+-") && StateSanitiser::parseFiniteNumber (text, value);
}

// Linear search by exact, case-sensitive id. Parameters that are not ranged are skipped, and
// nullptr means that no id matched.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

// One --ID=VALUE checked in the parameter's own terms: a toggle takes 0 or 1 (off or on), a
// number its range as the float the parameter holds, so every bound `describe` prints is accepted.
bool parseParameterValue (juce::RangedAudioParameter& parameter, const juce::String& text, float& value, juce::String& error)
{
    const auto id = parameter.getParameterID();

    double number = 0.0;

    // Tested before the numeric path because a toggle is a ranged parameter too, and 0.5 would
    // pass a plain check against 0 to 1.
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        if (text == "off" || text == "on" || (parseNumber (text, number) && (number == 0.0 || number == 1.0)))
        {
            // For "off" nothing was parsed, so number still holds its initial 0.0 and the result
            // is 0.
            value = text == "on" || number == 1.0 ? 1.0f : 0.0f;
            return true;
        }
        error = "value \"" + text + "\" for " + id + " must be 0 or 1 (off or on)";
        return false;
    }

    if (! parseNumber (text, number))
    {
        error = "value \"" + text + "\" for " + id + " is not a number";
        return false;
    }

    // Checked before the cast: a double beyond the float's reach has no float to compare.
    const auto& range = parameter.getNormalisableRange();
    // For example "1e39" is a finite double but lies above FLT_MAX, about 3.4e38, so it is
    // reported as out of range.
    const auto inReach = std::abs (number) <= (double) FLT_MAX;
    value = inReach ? (float) number : 0.0f;
    // The comparison is made on the float. A bound of 0.1f is slightly above the double 0.1, so a
    // typed "0.1" would fall below it as a double but equals it after the cast.
    if (! inReach || ! (value >= range.start && value <= range.end))
    {
        error = "value " + text + " for " + id + " is outside its range " + juce::String (range.start) + " to "
                + juce::String (range.end);
        return false;
    }
    return true;
}

// Mean square of a 5 to 8 kHz band of one channel: how loud the sibilance is.
double sibilantBandPower (const juce::AudioBuffer<float>& audio, int channel, double sampleRate)
{
    // Centre 6300 Hz with Q 2 gives a width of 6300 / 2 = 3150 Hz, so the edges lie near 4.9 and
    // 8.1 kHz.
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, 6300.0, 2.0);
    // Two filters in series steepen the slopes. They share the coefficients, but each keeps its
    // own state, so both are needed.
    juce::dsp::IIR::Filter<float> first (coefficients), second (coefficients);
    double sum = 0.0;
    const auto* data = audio.getReadPointer (channel);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto y = second.processSample (first.processSample (data[i]));
        sum += (double) y * y;
    }

    // The divisor is at least 1, so an empty buffer gives 0 instead of 0 / 0.
    return sum / juce::jmax (1, audio.getNumSamples());
}
} // namespace

// The level detector squares the band-filtered beam of up to 16 channels, and the band level sums
// those squares in float: a beam beyond sqrt (FLT_MAX), just under 2^64, overflows them. The bound
// leaves 2^8 of that for the beam's gains and the band filters' overshoot.
const float RenderCommand::largestSample = 0x1p56f;

juce::StringArray RenderCommand::help()
{
    return { "de-esses a 4-, 9- or 16-channel ambisonic file (ACN, SN3D) into OUT, a 32-bit float",
             "file whose format follows its extension: " + AudioFiles::outputExtensions(),
             "(FLAC: 24-bit, at most 8 channels); parameters by id in their own units, a toggle",
             "as 0 or 1; \"--\" ends the options; with no arguments it renders the built-in demo" };
}

// Walks the arguments once, left to right, and stops at the first error. Files and options may be
// mixed in any order. The options are filled in along the way, so they are complete only when this
// returns true.
bool RenderCommand::parse (const std::vector<std::string>& args, Options& options, juce::String& error)
{
    std::vector<std::string> positional;
    std::set<juce::String> given;
    // Made only to look up parameter ids and ranges. Rendering creates its own from the same
    // factory, so the ids accepted here exist there.
    auto processor = createProcessorAsPluginWrapper();
    auto optionsEnded = false;

    for (size_t i = 0; i < args.size(); ++i)
    {
        // Names stay the bytes given; only options, which are ASCII, are read as text.
        const auto& bytes = args[i];
        // Only a leading "--" marks an option, so "-" or "-x" counts as a file name.
        if (optionsEnded || bytes.rfind ("--", 0) != 0)
        {
            positional.push_back (bytes);
            continue;
        }
        if (bytes == "--")
        {
            // From here on even "--take.wav" is a file name.
            optionsEnded = true;
            continue;
        }

        const auto arg = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        if (arg == "--help")
        {
            // Returns before the count of file names is checked, so --help works alone. Mistakes
            // in earlier arguments are still reported first, and later arguments are not looked
            // at.
            options.help = true;
            return true;
        }

        // Without "=" the whole rest is the id, so "--block 256" and "--block=256" both give
        // "block" and count as a repeat of each other.
        const auto id = arg.substring (2).upToFirstOccurrenceOf ("=", false, false);
        if (! given.insert (id).second)
        {
            error = "option --" + id + " is given more than once";
            return false;
        }

        // The one option that may take its value from the next argument. It is handled ahead of
        // the parameter lookup because it is not a parameter.
        if (id == "block")
        {
            if (arg == "--block" && i + 1 >= args.size())
            {
                error = "option --block needs a value";
                return false;
            }
            // The increment consumes the value, so the loop does not read it again as a file name.
            // The check above has ensured that it exists.
            const auto* value = arg == "--block" ? &args[++i] : nullptr;
            const auto text = value != nullptr ? juce::String::fromUTF8 (value->data(), (int) value->size())
                                               : arg.fromFirstOccurrenceOf ("=", false, false);
            double number = 0.0;
            // "512.0" and "5.12e2" are whole and pass; "0.5" does not. The range is checked before
            // the cast to int below, which therefore cannot overflow.
            if (! parseNumber (text, number) || number != std::floor (number) || number < 1.0 || number > maximumBlockSize)
            {
                error = "block size must be a whole number from 1 to " + juce::String (maximumBlockSize) + ", not \"" + text + "\"";
                return false;
            }
            options.blockSize = (int) number;
            continue;
        }

        if (! arg.containsChar ('='))
        {
            error = "parameter option \"" + arg + "\" needs a value, as --ID=VALUE";
            return false;
        }

        auto* parameter = findParameter (*processor, id);
        if (parameter == nullptr)
        {
            error = "unknown parameter \"" + id + "\"";
            return false;
        }

        float value = 0.0f;
        if (! parseParameterValue (*parameter, arg.fromFirstOccurrenceOf ("=", false, false), value, error))
            return false;
        // Kept in command-line order, which is also the order in which render sets them.
        options.parameters.emplace_back (id, value);
    }

    if (positional.size() != 2)
    {
        error = usage();
        return false;
    }
    if (positional[0].empty() || positional[1].empty())
    {
        error = juce::String (positional[0].empty() ? "IN" : "OUT") + " is empty; it must name a file";
        return false;
    }

    options.input = positional[0];
    options.output = positional[1];

    // A folder or device given as output is refused when the run checks its target.
    struct stat status
    {};
    // For a file that does not exist yet stat fails, so isOther is false and the extension is
    // checked as for an existing regular file.
    const auto isOther = ::stat (options.output.c_str(), &status) == 0 && ! S_ISREG (status.st_mode);
    if (! isOther && AudioFiles::outputFormatFor (options.output) == 0)
    {
        error = "cannot write " + AudioFiles::displayName (options.output) + ": the output's extension must be "
                + AudioFiles::outputExtensions();
        return false;
    }
    return true;
}

juce::String RenderCommand::usage() { return "usage: sibilix render IN OUT [--ID=VALUE ...] [--block N]"; }

// Reads, processes and writes one block at a time, so memory depends on the block size and not on
// the length of the file. The statistics build on what the summary already holds, so pass a fresh
// one. A null progress stream turns the percentage off.
bool RenderCommand::render (const Options& options, Summary& summary, juce::String& error, std::ostream* progress)
{
    auto reader = AudioFiles::Reader::open (options.input, error);
    if (reader == nullptr)
        return false;

    const auto channels = reader->channels();
    // An ambisonic order N has (N + 1) * (N + 1) channels: 4, 9 and 16 for orders 1, 2 and 3.
    if (channels != 4 && channels != 9 && channels != 16)
    {
        error = AudioFiles::displayName (options.input) + " has " + juce::String (channels)
                + " channels; ambisonic input needs 4, 9 or 16 (orders 1 to 3)";
        return false;
    }

    const auto order = orderFromChannelCount (channels);
    OfflineHost host (createProcessorAsPluginWrapper());
    // The host's accessor gives the general processor type; the block gains and the detected order
    // are read through this one.
    auto* processor = dynamic_cast<SibilixAudioProcessor*> (&host.processor());
    jassert (processor != nullptr);

    if (! host.setLayout (juce::AudioChannelSet::ambisonic (order)))
    {
        error = "the plug-in refused the layout of order " + juce::String (order);
        return false;
    }

    for (const auto& [id, value] : options.parameters)
        host.setParameter (id, value);

    // The block size given here is the largest that follows: a read returns no more frames than
    // that, and the last block is often shorter.
    const auto sampleRate = reader->sampleRate();
    host.prepare (sampleRate, options.blockSize);

    // A negative count is treated as an unknown length: no percentage is shown, and the comparison
    // with the header's length is left out at the end.
    const auto total = reader->frames();
    // Created only after the channel count and layout are accepted, so a refused input never gets
    // as far as the output.
    auto writer = AudioFiles::Writer::create (options.output, sampleRate, channels, total, error);
    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> block (channels, options.blockSize);
    std::vector<float> interleaved ((size_t) (channels * options.blockSize));
    double reductionSum = 0.0;
    juce::int64 reducedSamples = 0, done = 0;
    int lastPercent = -1;
    // Short files finish without a percentage: at 48 kHz it appears from 240001 frames on.
    const auto showProgress = progress != nullptr && total >= 0 && (double) total / sampleRate > 5.0;

    for (;;)
    {
        // A negative result is a failure with its reason in error, 0 is the end of the input, and
        // anything else is the number of frames delivered.
        const auto n = (int) reader->read (interleaved.data(), options.blockSize, error);
        if (n < 0)
        {
            error = "cannot read " + AudioFiles::displayPath (options.input) + " at frame " + juce::String (done) + ": " + error;
            return false;
        }
        if (n == 0)
            break;

        // A NaN, an infinity or a sample too large for the chain would silence the whole block on
        // every channel; it is taken as silence alone.
        block.setSize (channels, n, false, false, true);
        // Splits the interleaved frames into one run per channel. With 4 channels, channel 1 of
        // frame 2 comes from index 2 * 4 + 1 = 9.
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = block.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
            {
                const auto x = interleaved[(size_t) (i * channels + ch)];
                // Written as "accept if within" because a comparison with NaN is false, so NaN
                // drops through to the replacement together with the infinities.
                if (std::abs (x) <= largestSample)
                {
                    data[i] = x;
                    continue;
                }
                data[i] = 0.0f;
                // Channels are scanned one after another, so a later channel can hold an earlier
                // frame: after a hit at frame 10 of channel 0, one at frame 3 of channel 2 takes
                // over. For the same frame the lower channel stays.
                if (summary.unusableSamples++ == 0 || done + i < summary.firstUnusableFrame)
                {
                    summary.firstUnusableFrame = done + i;
                    summary.firstUnusableChannel = ch;
                }
            }
        }

        // Works in place: the block holds the input before the call and the output after it.
        host.processBlock (block);

        // Read before the next call to processBlock, since these gains belong to the block just
        // processed, one for each frame.
        const auto& gains = processor->getBlockGains();
        for (int i = 0; i < n; ++i)
        {
            // The sign is turned so that attenuation counts as positive decibels.
            const auto reduction = -Decibels::gainToDecibels (gains[(size_t) i]);
            summary.peakReductionDb = juce::jmax (summary.peakReductionDb, reduction);
            reductionSum += reduction;
            if (reduction > 0.5f)
                ++reducedSamples;
        }

        // The input has been consumed by now, so its buffer is reused for the interleaved output.
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* data = block.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                interleaved[(size_t) (i * channels + ch)] = data[i];
        }

        if (! writer->write (interleaved.data(), n, error))
            return false;

        // Moved on only after the block is finished, so that done + i above is a frame's position
        // in the whole file.
        done += n;

        if (showProgress)
        {
            // With 24000 of 480000 frames done this gives 5. The product is taken in 64 bits,
            // before the division.
            const auto percent = (int) (100 * done / juce::jmax ((juce::int64) 1, total));
            // Printed only when the number changes. The carriage return rewrites the same line,
            // which the newline after the loop ends.
            if (percent != lastPercent)
                *progress << "\rrendering " << percent << "%" << std::flush;
            lastPercent = percent;
        }
    }

    if (showProgress)
        *progress << "\n";

    // Comes before the final figures, so a failed commit is never reported as a finished render.
    if (! writer->commit (error))
        return false;

    summary.frames = done;
    // Either sign is enough: the reader's own finding, or fewer frames delivered than announced.
    summary.shorterThanHeader = reader->isShorterThanItsHeader() || (total >= 0 && done < total);
    summary.detectedOrder = processor->activeOrder.load();
    summary.seconds = (double) done / sampleRate;
    // The mean is taken over decibels and over all frames, untouched ones included. If half of
    // 48000 frames at 48 kHz are reduced by 6 dB, the mean is 3 dB and the time in reduction 0.5
    // s.
    summary.meanReductionDb = done > 0 ? (float) (reductionSum / (double) done) : 0.0f;
    summary.secondsInReduction = (double) reducedSamples / sampleRate;
    return true;
}

namespace
{
juce::String describeUnusable (const RenderCommand::Summary& summary)
{
    // Frame and channel are counted from 0.
    return "replaced " + juce::String (summary.unusableSamples) + " input samples that are not finite or too large to process (NaN, infinity or a magnitude beyond "
           + juce::String (RenderCommand::largestSample, 1, true) + ") by 0, the first at frame " + juce::String (summary.firstUnusableFrame)
           + " of channel " + juce::String (summary.firstUnusableChannel);
}

juce::String describeShortInput (const RenderCommand::Options& options, const RenderCommand::Summary& summary)
{
    return AudioFiles::displayName (options.input) + " is shorter than its header claims; rendered the " + juce::String (summary.frames)
           + " frames it holds";
}

void printWarnings (std::ostream& err, const RenderCommand::Options& options, const RenderCommand::Summary& summary)
{
    if (summary.shorterThanHeader)
        err << "sibilix: warning: " << describeShortInput (options, summary) << "\n";
    if (summary.unusableSamples > 0)
        err << "sibilix: warning: " << describeUnusable (summary) << "\n";
}

void printSummary (std::ostream& out, const RenderCommand::Options& options, const RenderCommand::Summary& summary)
{
    out << "rendered " << AudioFiles::displayPath (options.output) << " (" << juce::String (summary.seconds, 2) << " s)\n"
        << "detected order: " << summary.detectedOrder << "\n"
        << "gain reduction: peak " << juce::String (summary.peakReductionDb, 1) << " dB, mean "
        << juce::String (summary.meanReductionDb, 2) << " dB, "
        << juce::String (summary.secondsInReduction, 2) << " s in reduction (more than 0.5 dB)\n";
    // The same findings also go to the error stream as warnings; repeating them here keeps them
    // with the results when standard output is redirected.
    if (summary.shorterThanHeader)
        out << "input: " << describeShortInput (options, summary) << "\n";
    if (summary.unusableSamples > 0)
        out << "input: " << describeUnusable (summary) << "\n";
}

bool writeWhole (const std::string& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    const auto channels = audio.getNumChannels(), frames = audio.getNumSamples();
    auto writer = AudioFiles::Writer::create (file, sampleRate, channels, frames, error);
    if (writer == nullptr)
        return false;

    std::vector<float> interleaved ((size_t) (channels * frames));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            interleaved[(size_t) (i * channels + ch)] = audio.getSample (ch, i);
    // The commit runs only if the write succeeded.
    return writer->write (interleaved.data(), frames, error) && writer->commit (error);
}

// The first channel of a file, whole: the demo's files are a few seconds long.
bool readFirstChannel (const std::string& file, juce::AudioBuffer<float>& audio, juce::String& error)
{
    auto reader = AudioFiles::Reader::open (file, error);
    if (reader == nullptr)
        return false;

    const auto channels = reader->channels();
    // A negative frame count is taken as an empty file, since a buffer cannot have a negative
    // size.
    audio.setSize (1, (int) juce::jmax ((juce::int64) 0, reader->frames()));
    std::vector<float> interleaved ((size_t) (channels * audio.getNumSamples()));
    const auto n = reader->read (interleaved.data(), audio.getNumSamples(), error);
    // Anything but the full count is a failure: a negative result brings the reader's reason, a
    // short one gets its own text.
    if (n != audio.getNumSamples())
    {
        error = "cannot read " + AudioFiles::displayPath (file) + ": " + (n < 0 ? error : juce::String ("it ended early"));
        return false;
    }
    // Stepping by the channel count picks channel 0 of each frame.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, interleaved[(size_t) (i * channels)]);
    return true;
}

// Uses two fixed file names in the working folder and calls render with options built by hand, so
// parse and its range checks are not involved.
int runDemo (std::ostream& out, std::ostream& err)
{
    juce::String error;

    RenderCommand::Options options;
    options.input = "sibilix-demo-in.wav";
    options.output = "sibilix-demo-out.wav";
    if (! writeWhole (options.input, DemoScene::render(), DemoScene::sampleRate, error))
    {
        err << "sibilix: error: " << error << "\n";
        return RenderCommand::runFailure;
    }
    // Steer a sharp beam at the voice; a low threshold and a fast attack catch each "s".
    options.parameters = {
        { ParameterIds::virtualMicAzimuth, DemoScene::voiceAzimuth },
        { ParameterIds::virtualMicElevation, DemoScene::voiceElevation },
        { ParameterIds::virtualMicFocus, 100.0f },
        { ParameterIds::bandCentre, 6500.0f },
        { ParameterIds::bandWidth, 1.0f },
        { ParameterIds::threshold, -40.0f },
        { ParameterIds::ratio, 6.0f },
        { ParameterIds::attackTime, 5.0f },
        { ParameterIds::releaseTime, 60.0f },
    };

    out << "demo scene: voice with sibilant bursts at azimuth " << DemoScene::voiceAzimuth << ", elevation "
        << DemoScene::voiceElevation << "; plucked strings at azimuth " << DemoScene::otherAzimuth << "\n"
        << "wrote " << AudioFiles::displayPath (options.input) << "\n";
    // Shows the settings in the --ID=VALUE form that parse reads, so the run can be repeated or
    // varied by hand.
    for (const auto& [id, value] : options.parameters)
        out << "  --" << id << "=" << value << "\n";

    // Both files are read back from disk for the comparison. The chain of conditions below keeps
    // that order: the output is read only once render has committed it.
    RenderCommand::Summary summary;
    juce::AudioBuffer<float> in, rendered;
    if (! RenderCommand::render (options, summary, error, &err) || ! readFirstChannel (options.input, in, error)
        || ! readFirstChannel (options.output, rendered, error))
    {
        err << "sibilix: error: " << error << "\n";
        return RenderCommand::runFailure;
    }
    printSummary (out, options, summary);

    // The tiny offset keeps the logarithm finite: pure silence comes out as -200 dB instead of
    // minus infinity. The factor is 10, not 20, because the input is a power.
    const auto before = 10.0 * std::log10 (sibilantBandPower (in, 0, DemoScene::sampleRate) + 1e-20);
    const auto after = 10.0 * std::log10 (sibilantBandPower (rendered, 0, DemoScene::sampleRate) + 1e-20);
    // Both levels go through the same filter, so their difference is the change made by the
    // render, positive when the band became quieter.
    out << "sibilant band (5-8 kHz, omnidirectional channel): " << juce::String (before, 1) << " dB in, "
        << juce::String (after, 1) << " dB out, " << juce::String (before - after, 1) << " dB less\n";
    return 0;
}
} // namespace

int RenderCommand::run (const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return runDemo (out, err);

    Options options;
    juce::String error;

    // A failure here returns 2 and one in render returns 1, so a script can tell a mistyped
    // command from a failed run.
    if (! parse (args, options, error))
    {
        err << "sibilix: error: " << error << "\n";
        return usageError;
    }

    if (options.help)
    {
        out << usage() << "\n\n";
        for (const auto& line : help())
            out << line << "\n";
        return 0;
    }

    Summary summary;
    if (! render (options, summary, error, &err))
    {
        err << "sibilix: error: " << error << "\n";
        return runFailure;
    }

    // Follows render, which has ended its progress line by then, so the warnings start on a line
    // of their own.
    printWarnings (err, options, summary);
    printSummary (out, options, summary);
    return 0;
}
