#pragma once

#include "registrant.h"

#include <optional>
#include <string>

namespace phystest {

// The school grade "2".."5" for 0..10 right answers; none for any other count.
std::optional<std::string> gradeFor(int count);

// "Результат тестирования - " followed by the three names, each after one blank.
std::string resultHeading(const Registrant &registrant);

} // namespace phystest
