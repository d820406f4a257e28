// The library's own set of the t-design tables, built when the library loads and destroyed
// when it unloads.
#include "ambisonics/SphericalTDesigns.h"
