#pragma once

#include <exception>

// A user's cancel: stops the operation silently. The top-level handler never shows it.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "SilentAbort"; }
};
