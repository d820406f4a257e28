#pragma once

#include <string>

// Sets LC_NUMERIC of the whole test process to a comma-decimal locale (German, built into the
// build tree by localedef, found through LOCPATH) for as long as the object lives, as a host
// does that calls setlocale (LC_ALL, "") on a German desktop. isSet() tells whether it took.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();

    bool isSet() const noexcept { return set; }
    // What went wrong when isSet() is false, so that the failure says how to mend it.
    const std::string& problem() const noexcept { return why; }

private:
    std::string previous, previousPath, why;
    bool hadPath = false, set = false;

    CommaDecimalLocale (const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator= (const CommaDecimalLocale&) = delete;
};
