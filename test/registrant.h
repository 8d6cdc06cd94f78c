#pragma once

#include <string>

namespace phystest {

// The three names as typed, kept byte for byte.
struct Registrant
{
    std::string surname;
    std::string firstName;
    std::string patronymic;
};

} // namespace phystest
