/*
 * Runs the built sibilix program's render command through a shell and judges it by exit code,
 * printed text and the files it leaves. Each test works in its own temporary folder, which is
 * filled by writeWav where input is needed and deleted afterwards.
 */
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
struct Run
{
    int exitCode;
    juce::String output;
};

Run sibilix (const juce::StringArray& args, const juce::File& workingDirectory)
{
    // ChildProcess runs in this process's folder, so the command changes folder itself.
    juce::String command ("cd " + workingDirectory.getFullPathName().quoted() + " && " SIBILIX_BINARY_DIR "/bin/sibilix");
    for (const auto& a : args)
        command << " " << a.quoted();
    juce::ChildProcess child;
    // Standard error is folded into the output, so tests see error messages and normal text in one
    // string. A failed cd also ends in a non-zero exit code, because && then skips the program.
    EXPECT_TRUE (child.start (juce::StringArray { "/bin/sh", "-c", command + " 2>&1" }));
    // Drains the pipe before waiting, so that a child with much to print cannot block on it.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    return { (int) child.getExitCode(), output };
}

void writeWav (const juce::File& file, int channels, int numSamples, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    // The fixed seed makes each run write the same noise. Channels get quieter as they go up:
    // channel 0 stays within 0.25 of zero, channel 3 within 0.0625.
    juce::Random random (5);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f / (float) (ch + 1));

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created, so the local pointer gives it up only
    // after the null check. Before that point a failure leaves the stream with its unique_ptr.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
}
} // namespace

class RenderCommand : public ::testing::Test
{
protected:
    // Supplies only an unused name; SetUp creates a folder there.
    juce::TemporaryFile folderName;
    juce::File folder { folderName.getFile() };

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (RenderCommand, RendersAFileWithTheSameChannelsAndRateAsFloat)
{
    writeWav (folder.getChildFile ("in.wav"), 9, 20000, 44100.0);
    // Nine channels are (2 + 1) squared, hence the detected order 2. The 20000 samples make 78
    // blocks of 256 and a rest of 32, so the exact length checked below also covers a short last
    // block. Options appear both with an equals sign and with a separate value.
    const auto run = sibilix ({ "render", "in.wav", "out.wav", "--bandCentre=6500", "--monitorBand=1", "--block", "256" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("detected order: 2")) << run.output;
    EXPECT_TRUE (run.output.contains ("gain reduction: peak")) << run.output;

    juce::WavAudioFormat wav;
    // The true hands the stream to JUCE for deletion even when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (folder.getChildFile ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 9u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 20000);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
}

TEST_F (RenderCommand, RefusesBadInputWithOneLineAndNoOutputFile)
{
    writeWav (folder.getChildFile ("stereo.wav"), 2, 1000);
    // Four channels are a valid first-order input, so the cases using this file can fail only
    // because of their arguments.
    writeWav (folder.getChildFile ("first.wav"), 4, 1000);
    folder.getChildFile ("text.wav").replaceWithText ("not audio");

    struct Case { juce::StringArray args; const char* message; };
    const std::vector<Case> cases {
        { { "render", "missing.wav", "out.wav" }, "no such file" },
        { { "render", "text.wav", "out.wav" }, "not an audio file" },
        { { "render", "stereo.wav", "out.wav" }, "has 2 channels" },
        { { "render", "first.wav", "out.wav", "--loudness=3" }, "unknown parameter \"loudness\"" },
        { { "render", "first.wav", "out.wav", "--ratio=abc" }, "is not a number" },
        { { "render", "first.wav", "out.wav", "--ratio=25" }, "outside its range" },
        { { "render", "first.wav", "out.wav", "--threshold=nan" }, "is not a number" },
        { { "render", "first.wav", "out.wav", "--block", "0" }, "block size" },
        { { "render", "first.wav", "out.wav", "--block=70000" }, "block size" },
        { { "render", "first.wav" }, "usage" },
    };

    for (const auto& c : cases)
    {
        const auto run = sibilix (c.args, folder);
        EXPECT_NE (run.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Once the trailing line break is trimmed, any remaining one would mean a second line.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << run.output;
        // The cases share one folder, so an output file left by one would also show up in those
        // after it.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists()) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderCommand, RendersTheBuiltInDemoAndReducesItsSibilance)
{
    const auto run = sibilix ({ "render" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder.getChildFile ("sibilix-demo-in.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sibilix-demo-out.wav").existsAsFile());
    EXPECT_TRUE (run.output.contains ("detected order: 3")) << run.output;

    // Cuts out the number between the two phrases. If the first phrase is absent the text is empty
    // and reads as 0, which fails the check.
    const auto less = run.output.fromFirstOccurrenceOf ("dB out, ", false, false).upToFirstOccurrenceOf (" dB less", false, false);
    EXPECT_GT (less.getFloatValue(), 3.0f) << run.output;
}
