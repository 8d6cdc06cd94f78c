#include "grading.h"

namespace phystest {

std::optional<std::string> gradeFor(int count)
{
    if (count >= 0 && count < 7)
        return "2";
    if (count >= 7 && count <= 8)
        return "3";
    if (count == 9)
        return "4";
    if (count == 10)
        return "5";
    return std::nullopt;
}

std::string resultHeading(const Registrant &registrant)
{
    // Each name follows one blank even when empty, so the heading's shape never depends on them.
    return "Результат тестирования - " + registrant.surname + " " + registrant.firstName + " " +
           registrant.patronymic;
}

} // namespace phystest
