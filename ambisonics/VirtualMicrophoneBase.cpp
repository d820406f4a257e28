#include "ambisonics/VirtualMicrophoneBase.h"

#include <algorithm>

// A negative order would size the work vectors from a negative count.
VirtualMicrophoneBase::VirtualMicrophoneBase (int maximumOrder) : maxOrder (std::max (maximumOrder, 0))
{
}
