#include "failurenotice.h"

#include "failure.h"
#include "interaction.h"
#include "storecall.h"
#include "storeerror.h"

void noticeFailure(QWidget* parent, const QString& whatFailed, const std::exception& error) {
    // The user stopped the wait: nothing to tell.
    if (dynamic_cast<const ChangeCancelled*>(&error))
        return;
    // A change that is in place, only not confirmed on the disk, did not
    // fail: the message alone says what happened.
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (storeError && storeError->kind() == StoreError::Kind::NotDurable) {
        interaction().notice(parent, storeError->message());
        return;
    }
    // Our own failures carry a message in Chinese that names the file and the
    // reason; anything else says what it can.
    const auto* failure = dynamic_cast<const Failure*>(&error);
    const QString reason = failure ? failure->message() : QString::fromUtf8(error.what());
    interaction().notice(parent, whatFailed + QLatin1Char('\n') + reason);
}
