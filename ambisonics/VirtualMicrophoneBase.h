#pragma once

// What every virtual microphone shares: the ambisonic order it is sized for.
class VirtualMicrophoneBase
{
public:
    explicit VirtualMicrophoneBase (int maximumOrder);

    // Set once by the constructor; every work vector is sized from it.
    const int maxOrder;
};
