#pragma once

#include "registrant.h"

#include <cstdint>
#include <optional>
#include <string>

namespace phystest {

// What registerNames returns when a name is missing.
inline constexpr char missingNamesMessage[] = "Вы не заполняли все поля";

enum class RunPhase
{
    Questioning,
    Finished
};

// The one pass through the test. Its state changes only through the two operations,
// so the count can never exceed the answers scored.
class TestRun
{
public:
    // Stores all three names whether or not they pass; the message when any is empty.
    std::optional<std::string> registerNames(std::string surname, std::string firstName,
                                             std::string patronymic);

    // Scores the current question and moves on; its wrong-answer message unless
    // selectedOption is its right option. Throws std::logic_error once Finished.
    std::optional<std::string> scoreAnswer(std::optional<int> selectedOption);

    const Registrant &registrant() const { return m_registrant; }
    std::int32_t correctCount() const { return m_correctCount; }
    int currentQuestion() const { return m_currentQuestion; }
    RunPhase phase() const { return m_phase; }

private:
    Registrant m_registrant;
    std::int32_t m_correctCount = 0;
    int m_currentQuestion = 1;
    RunPhase m_phase = RunPhase::Questioning;
};

} // namespace phystest
