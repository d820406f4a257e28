#pragma once

#include <array>

// The plug-in's ten parameters, declared once: the processor builds its layout from this
// table and everything else (editor, tools, tests) names a parameter through these
// constants, so that a misspelt id fails to compile.
namespace ParameterIds
{
inline constexpr const char* virtualMicAzimuth = "virtualMicAzimuth";
inline constexpr const char* virtualMicElevation = "virtualMicElevation";
inline constexpr const char* virtualMicFocus = "virtualMicFocus";
inline constexpr const char* bandCentre = "bandCentre";
inline constexpr const char* bandWidth = "bandWidth";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* ratio = "ratio";
inline constexpr const char* attackTime = "attackTime";
inline constexpr const char* releaseTime = "releaseTime";
inline constexpr const char* monitorBand = "monitorBand";
} // namespace ParameterIds

// One row of the table. Values are in the label's units; a switch is off at 0 and on at 1
// and ignores the range and step.
struct ParameterInfo
{
    const char* id;
    const char* name;
    float start, end, step, defaultValue;
    const char* label;
    bool isSwitch;
};

// In the order the host and the editor index them.
inline constexpr std::array<ParameterInfo, 10> parameterTable { {
    { ParameterIds::virtualMicAzimuth, "Virtual Mic Azimuth", -180.0f, 180.0f, 0.1f, 0.0f, "deg", false },
    { ParameterIds::virtualMicElevation, "Virtual Mic Elevation", -90.0f, 90.0f, 0.1f, 0.0f, "deg", false },
    { ParameterIds::virtualMicFocus, "Virtual Mic Focus", 0.0f, 100.0f, 1.0f, 0.0f, "%", false },
    { ParameterIds::bandCentre, "Band Centre Frequency", 1000.0f, 14000.0f, 1.0f, 5000.0f, "Hz", false },
    { ParameterIds::bandWidth, "Band Width", 0.1f, 3.0f, 0.1f, 1.0f, "Octaves", false },
    { ParameterIds::threshold, "Threshold", -90.0f, 0.0f, 0.1f, -25.0f, "dB", false },
    { ParameterIds::ratio, "Ratio", 1.0f, 20.0f, 0.1f, 4.0f, " : 1", false },
    { ParameterIds::attackTime, "Attack Time", 5.0f, 250.0f, 0.1f, 40.0f, "ms", false },
    { ParameterIds::releaseTime, "Release Time", 5.0f, 250.0f, 0.1f, 40.0f, "ms", false },
    { ParameterIds::monitorBand, "Monitor", 0.0f, 1.0f, 1.0f, 0.0f, "", true },
} };
