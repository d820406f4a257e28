#include "engine/StateSanitiser.h"

#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>

// The one number parse of saved states and of the tool's options, read under a comma-decimal
// number locale such as a host on a German desktop runs with.
TEST (StateSanitiser, ReadsDecimalNumbersWithAPointWhateverTheNumberLocale)
{
    const CommaDecimalLocale comma;
    ASSERT_TRUE (comma.isSet()) << comma.problem();

    struct Case
    {
        const char* text;
        bool finite;
        double value;
    };
    const Case cases[] = {
        { "5000.0", true, 5000.0 },
        { "-40.29999923706055", true, -40.29999923706055 },
        { " 12.5 ", true, 12.5 },
        { "+2.5", true, 2.5 },
        { ".5", true, 0.5 },
        { "1e3", true, 1000.0 },
        { "-2.5E-1", true, -0.25 },
        { "1e-400", true, 0.0 }, // too small for a double: zero, as the framework reads it
        { "7", true, 7.0 },
        { "1,5", false, 0.0 },  // the locale's own decimal comma is no number in a state
        { "0x10", false, 0.0 }, // decimal only
        { "0x1p4", false, 0.0 },
        { "1e999", false, 0.0 },
        { "-1e999", false, 0.0 },
        { "nan", false, 0.0 },
        { "inf", false, 0.0 },
        { "+-5", false, 0.0 },
        { "++5", false, 0.0 },
        { "+", false, 0.0 },
        { "", false, 0.0 },
        { "5 6", false, 0.0 },
        { "12-3", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        double number = -1.0;
        EXPECT_EQ (StateSanitiser::parseFiniteNumber (c.text, number), c.finite) << '"' << c.text << '"';
        if (c.finite)
        {
            EXPECT_DOUBLE_EQ (number, c.value) << '"' << c.text << '"';
        }
    }
}
