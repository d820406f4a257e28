#include "tools/cli/AudioFiles.h"
#include "tools/cli/DescribeCommand.h"
#include "tools/cli/RenderCommand.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
           "describe  prints the plug-in's registration and parameters as JSON\n";
    const auto render = RenderCommand::help();
    for (int i = 0; i < render.size(); ++i)
        out << (i == 0 ? "render    " : "          ") << render[i] << "\n";
    out << "\n"
           "exit codes:\n"
           "  0  done\n"
           "  "
        << RenderCommand::runFailure
        << "  failed while running: an input it cannot read, an output it cannot write, a full disk,\n"
           "     out of memory\n"
           "  "
        << RenderCommand::usageError
        << "  usage error: an unknown command, option or parameter, a malformed, repeated or\n"
           "     out-of-range value, an empty IN or OUT, an output extension it does not write\n";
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

// A closed standard stream would be taken by the next descriptor opened (the framework's own
// sockets among them), and the tool's messages would go there. Each one closed is given
// /dev/null, in order, so that each takes its own number.
void openClosedStandardStreams()
{
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        if (::fcntl (stream, F_GETFD) == -1 && errno == EBADF
            && ::open ("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0)
            ::_exit (RenderCommand::runFailure);
}

int run (int argc, char* argv[])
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

    // Arguments stay the bytes given: a file name need not be UTF-8.
    const std::vector<std::string> args (argv + 1, argv + argc);
    const auto command = args.empty() ? std::string() : args[0];

    if (command == "--help" || command == "-h" || command == "help")
    {
        printHelp (std::cout);
        return checkStandardOutput (0);
    }

    if (command == "describe" && args.size() == 1)
        return checkStandardOutput (DescribeCommand::run (std::cout));

    if (command == "render")
        return checkStandardOutput (RenderCommand::run ({ args.begin() + 1, args.end() }, std::cout, std::cerr));

    if (command.empty())
        printUsage (std::cerr);
    else if (command == "describe")
        std::cerr << "sibilix: error: describe takes no arguments\n";
    else
        std::cerr << "sibilix: error: unknown command \"" << juce::String::fromUTF8 (command.data(), (int) command.size()) << "\"; see sibilix --help\n";
    return RenderCommand::usageError;
}
} // namespace

int main (int argc, char* argv[])
{
    openClosedStandardStreams();

    // Out of memory anywhere ends the run with its reason, written without allocating; the
    // unwinding removes a render's temporary file.
    try
    {
        return run (argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        static const char message[] = "sibilix: error: out of memory\n";
        juce::ignoreUnused (::write (STDERR_FILENO, message, sizeof (message) - 1));
        return RenderCommand::runFailure;
    }
}
