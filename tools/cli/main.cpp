#include "tools/cli/AudioFiles.h"
#include "tools/cli/DescribeCommand.h"
#include "tools/cli/RenderCommand.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
void printUsage (std::ostream& out)
{
    out << "usage: sibilix describe\n"
           "       sibilix render [IN OUT [--ID=VALUE ...] [--block N]]\n"
           "       sibilix --help\n";
}

void printHelp (std::ostream& out)
{
    printUsage (out);
    out << "\n"
           "describe  prints the plug-in's registration and parameters as JSON\n"
           "render    de-esses a 4-, 9- or 16-channel ambisonic file (ACN, SN3D) into OUT, a 32-bit float\n"
           "          file whose format follows its extension: "
        << AudioFiles::outputExtensions().toStdString()
        << "\n"
           "          (FLAC: 24-bit, at most 8 channels); parameters by id in their own units, a toggle\n"
           "          as 0 or 1; with no arguments it renders the built-in demo\n"
           "\n"
           "exit codes:\n"
           "  0  done\n"
           "  "
        << RenderCommand::runFailure
        << "  failed while running: an input it cannot read, an output it cannot write, a full disk\n"
           "  "
        << RenderCommand::usageError
        << "  usage error: an unknown command, option or parameter, a malformed, repeated or\n"
           "     out-of-range value, an output extension it does not write\n";
}

// Output lost to a full disk or a closed pipe must not end in success.
int checkStandardOutput (int exitCode)
{
    errno = 0;
    std::cout.flush();
    const auto flushed = std::fflush (stdout) == 0;
    const auto failed = ! flushed || ! std::cout || std::ferror (stdout) != 0;
    if (! failed)
        return exitCode;

    const auto error = errno != 0 ? errno : EIO;
    std::cerr << "sibilix: error: cannot write to standard output: " << std::strerror (error) << "\n";
    return exitCode == 0 ? RenderCommand::runFailure : exitCode;
}
} // namespace

int main (int argc, char* argv[])
{
    // A file size limit then fails the write, which is reported, instead of killing the tool.
    std::signal (SIGXFSZ, SIG_IGN);

    // Into a file or pipe, standard output is held back until the end, where a failed write is
    // caught with its reason (a flush part-way would lose it).
    static char outputBuffer[1 << 16];
    if (::isatty (STDOUT_FILENO) == 0)
        std::setvbuf (stdout, outputBuffer, _IOFBF, sizeof (outputBuffer));
    std::cerr.tie (nullptr);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto command = args.isEmpty() ? juce::String() : args[0];

    if (command == "--help" || command == "-h" || command == "help")
    {
        printHelp (std::cout);
        return checkStandardOutput (0);
    }

    if (command == "describe" && args.size() == 1)
        return checkStandardOutput (DescribeCommand::run (std::cout));

    if (command == "render")
        return checkStandardOutput (RenderCommand::run (juce::StringArray (args.begin() + 1, args.size() - 1), std::cout, std::cerr));

    if (command.isEmpty())
        printUsage (std::cerr);
    else if (command == "describe")
        std::cerr << "sibilix: error: describe takes no arguments\n";
    else
        std::cerr << "sibilix: error: unknown command \"" << command << "\"; see sibilix --help\n";
    return RenderCommand::usageError;
}
