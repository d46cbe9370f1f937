#pragma once

#include <QString>
#include <exception>

class QWidget;

// How the windows tell the user that something failed: the notice box, with
// what failed on the first line and the reason after it.
void noticeFailure(QWidget* parent, const QString& whatFailed, const std::exception& error);

// The catch policy of slots: no exception leaves a slot, since Qt's event loop
// cannot carry one. Runs `action`; when it throws, shows what failed and why
// and returns false.
template <class Action>
bool reportingFailures(QWidget* parent, const QString& whatFailed, Action&& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        noticeFailure(parent, whatFailed, error);
    }
    return false;
}
