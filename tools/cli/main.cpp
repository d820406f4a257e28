#include "tools/cli/DescribeCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
void printUsage()
{
    std::cerr << "usage: sibilix describe\n";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto command = args.isEmpty() ? juce::String() : args[0];

    if (command == "describe")
        return DescribeCommand::run (std::cout);

    printUsage();
    return 2;
}
