#include "failurenotice.h"

#include "failure.h"
#include "interaction.h"

void noticeFailure(QWidget* parent, const QString& whatFailed, const std::exception& error) {
    // Our own failures carry a message in Chinese that names the file and the
    // reason; anything else says what it can.
    const auto* failure = dynamic_cast<const Failure*>(&error);
    const QString reason = failure ? failure->message() : QString::fromUtf8(error.what());
    interaction().notice(parent, whatFailed + QLatin1Char('\n') + reason);
}
