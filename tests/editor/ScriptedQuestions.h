#pragma once
// Questions for tests without widgets: answers from a queue, records what was asked, told and shown
// as an error.

#include "data/Error.h"
#include "data/Questions.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

namespace kestrel::test {

class ScriptedQuestions : public Questions
{
public:
    // Answers for the next questions, in order. A question with no answer queued fails the test.
    void answer(Answer a) { m_answers.push_back(a); }
    int pendingAnswers() const { return int(m_answers.size()); }

    QStringList asked;           // texts of questions, in order
    QList<Answers> offered;      // the answers each question offered
    QList<Answer> preferredOnes; // the answer Enter gives, of each question
    QStringList informed;        // texts of messages
    QStringList errors;          // messages of the failures shown

    Answer ask(const QString& text, Answers answers, Answer preferred) override
    {
        asked << text;
        offered << answers;
        preferredOnes << preferred;
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Cancel;
        }
        const Answer a = m_answers.front();
        m_answers.pop_front();
        EXPECT_TRUE(answers.testFlag(a)) << "the answer is not offered: " << text.toStdString();
        return a;
    }
    void inform(const QString& text) override { informed << text; }
    void showError(const std::exception& e) override
    {
        const auto* own = dynamic_cast<const Error*>(&e);
        errors << (own ? own->message() : QString::fromUtf8(e.what()));
    }

private:
    std::deque<Answer> m_answers;
};

} // namespace kestrel::test
