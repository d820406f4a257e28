/*
 * Dispatches on the first argument; the chosen command's return value becomes the exit status, and
 * anything else prints usage.
 */
#include "tools/cli/DescribeCommand.h"
#include "tools/cli/RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
void printUsage()
{
    std::cerr << "usage: sibilix describe\n"
                 "       sibilix render [IN.wav OUT.wav [--ID=VALUE ...] [--block N]]\n";
}
} // namespace

int main (int argc, char* argv[])
{
    // Keeps JUCE's message manager alive until the command has returned.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto command = args.isEmpty() ? juce::String() : args[0];

    if (command == "describe")
        return DescribeCommand::run (std::cout);

    // Drops the command word, so `render a.wav b.wav` passes two arguments and a bare `render`
    // none.
    if (command == "render")
        return RenderCommand::run (juce::StringArray (args.begin() + 1, args.size() - 1), std::cout, std::cerr);

    printUsage();
    return 2;
}
