#include "testrun.h"

#include "questionbank.h"

#include <stdexcept>
#include <utility>

namespace phystest {

std::optional<std::string> TestRun::registerNames(std::string surname, std::string firstName,
                                                  std::string patronymic)
{
    // Stored before the check, so a rejected call still replaces what an earlier one left.
    m_registrant = {std::move(surname), std::move(firstName), std::move(patronymic)};
    // Only the length counts: a name of blanks is filled.
    if (m_registrant.surname.empty() || m_registrant.firstName.empty() ||
        m_registrant.patronymic.empty())
        return missingNamesMessage;
    return std::nullopt;
}

std::optional<std::string> TestRun::scoreAnswer(std::optional<int> selectedOption)
{
    if (m_phase == RunPhase::Finished)
        throw std::logic_error("the test is over; no answer can be scored");

    const Question &question = questionAt(m_currentQuestion);
    std::optional<std::string> message;
    if (selectedOption == question.correctOption)
        ++m_correctCount;
    else
        message = question.wrongAnswerMessage;

    // The last question stays current, so the run never points past the bank.
    if (m_currentQuestion < static_cast<int>(questionBank().size()))
        ++m_currentQuestion;
    else
        m_phase = RunPhase::Finished;
    return message;
}

} // namespace phystest
