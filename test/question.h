#pragma once

#include <array>
#include <string>
#include <vector>

namespace phystest {

// One question of the test; every text is UTF-8, exactly as shown to the person.
struct Question
{
    int number;                         // 1..10, the place in the bank
    std::vector<std::string> stemLines; // one line of the question text box each
    std::array<std::string, 5> options; // option k at index k - 1
    int correctOption;                  // optionIndex 1..5
    std::string wrongAnswerMessage;     // a text of its own, never built from an option
};

} // namespace phystest
