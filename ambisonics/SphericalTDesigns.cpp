// The library's own copy of the t-design tables. Nothing refers to this file, so a program
// that links the static library leaves it out and builds no tables when it loads.
#include "ambisonics/SphericalTDesigns.h"
