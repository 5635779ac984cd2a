#pragma once

#include <exception>

namespace app
{

// Cancels the current action without any message; the dispatcher drops it.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void silentAbort()
{
    throw SilentAbort();
}

} // namespace app
