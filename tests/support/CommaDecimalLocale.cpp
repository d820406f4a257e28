/*
 * Switches the process to a comma-decimal number locale on construction and puts the earlier
 * locale and LOCPATH back on destruction. Both are process-wide, so objects must not overlap out
 * of order.
 */
#include "support/CommaDecimalLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

CommaDecimalLocale::CommaDecimalLocale()
{
    // A null name only queries. The text is copied because a later setlocale call may overwrite
    // it.
    if (const auto* current = std::setlocale (LC_NUMERIC, nullptr))
        previous = current;
    if (const auto* path = std::getenv ("LOCPATH"))
        previousPath = path, hadPath = true;

    // glibc reads LOCPATH at every setlocale call.
    ::setenv ("LOCPATH", SIBILIX_TEST_LOCALE_DIR, 1);

    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        why = "setlocale (LC_NUMERIC, \"de_DE.UTF-8\") failed with LOCPATH=" SIBILIX_TEST_LOCALE_DIR
              " (is the locales package installed, so that the build's localedef step could make it?)";
    else if (std::strcmp (std::localeconv()->decimal_point, ",") != 0)
        why = std::string ("de_DE.UTF-8 was set but its decimal point is \"") + std::localeconv()->decimal_point + "\"";
    else
        set = true;
}

CommaDecimalLocale::~CommaDecimalLocale()
{
    std::setlocale (LC_NUMERIC, previous.empty() ? "C" : previous.c_str());
    // Tells a LOCPATH that was unset from one that was set but empty.
    if (hadPath)
        ::setenv ("LOCPATH", previousPath.c_str(), 1);
    else
        ::unsetenv ("LOCPATH");
}
