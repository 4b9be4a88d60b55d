/*
 * Runs on the worker thread from serve: each send numbers its command and replaces any order still
 * waiting, and serve analyses the sentence's sound only when the sentence changed, then compares
 * the attempt and passes the report to the callback.
 */
#include "maker/speechdesk.h"

#include <utility>

namespace makemodule {

SpeechDesk::SpeechDesk(Report report)
    : m_report(std::move(report)), m_worker({[this](Order& o) { serve(o); }, nullptr, nullptr}) {}

unsigned long SpeechDesk::send(SpeechCommand command) {
    // Pre-incrementing the atomic makes the first ticket 1 and keeps tickets distinct even across
    // threads.
    const unsigned long ticket = ++m_lastTicket;
    m_worker.replace(Order{ticket, std::move(command)});
    return ticket;
}

void SpeechDesk::serve(Order& order) {
    SpeechCommand& command = order.command;
    // The same sentence (its text unchanged) keeps its analysis.
    if (command.sentenceId != m_referenceId || command.sentence != m_referenceText || !m_reference.ok) {
        m_reference = prepareReference(command.reference.data(), command.reference.size(), command.referenceRate,
                                       command.sentence);
        m_referenceId = command.sentenceId;
        m_referenceText = command.sentence;
    }
    SpeechReport report;
    report.ticket = order.ticket;
    report.sentenceId = command.sentenceId;
    report.comparison =
        compareSpeech(m_reference, command.attempt.data(), command.attempt.size(), command.attemptRate);
    m_report(std::move(report));
}

}  // namespace makemodule
