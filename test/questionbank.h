#pragma once

#include "question.h"

#include <array>

namespace phystest {

using QuestionBank = std::array<Question, 10>;

// The ten questions in test order, constant for the program's life.
const QuestionBank &questionBank();

// The question of that number; a number outside 1..10 throws std::out_of_range.
const Question &questionAt(int number);

} // namespace phystest
