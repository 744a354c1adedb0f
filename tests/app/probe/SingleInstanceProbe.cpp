// One start of the program as far as the single-instance guard goes, so that
// a test can make two real processes start at the same moment, again and
// again. The argument is the guard's name. Each line on standard input is
// one round: "<deadline> <message>", the deadline in nanoseconds of the
// monotonic clock, which all processes share. The probe waits for the
// deadline, starts a guard with the message and answers one line once the
// guard is gone again: "handed" when it handed the message over, else
// "primary" followed by what another start handed to it (nothing when none
// came within a generous wait).

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include <time.h>

namespace {

// How long the program of the round waits for the other start's message.
// It comes at once on an idle machine; a busy one may keep the other start
// from running for a long while, so this only ends a round that went wrong
// (both starts running), never one that was merely slow.
constexpr int kWaitForMessageMs = 20000;

void sleepUntil(long long deadlineNs)
{
    timespec until{};
    until.tv_sec = time_t(deadlineNs / 1000000000);
    until.tv_nsec = long(deadlineNs % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

std::string playRound(const QString& name, const QString& message)
{
    SingleInstance instance(name);
    std::optional<QString> received;
    instance.setMessageHandler([&](const QString& text) { received = text; });
    if (!instance.startOrHandOver(message))
        return "handed";
    QElapsedTimer waited;
    waited.start();
    while (!received && waited.elapsed() < kWaitForMessageMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return received ? "primary " + received->toStdString() : "primary";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: single_instance_probe <name>\n";
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        long long deadlineNs = 0;
        std::string message;
        words >> deadlineNs;
        std::getline(words >> std::ws, message);
        sleepUntil(deadlineNs);
        std::cout << playRound(name, QString::fromStdString(message)) << std::endl;
    }
    return 0;
}
