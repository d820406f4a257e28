#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while a scope is open. The counting
// operator new lives in AllocationCounter.cpp and is linked into every test program that
// uses this class.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
