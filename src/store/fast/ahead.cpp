#include "ahead.h"

#include "canonicaltext.h"
#include "derivedlists.h"
#include "storelimits.h"
#include "wholetext.h"

#include <QFileInfo>

void prepareChangesAhead(const QString& path) {
    // Beside a change of a file this large, a second copy would double the
    // memory; and there the scan is a small part of the change.
    constexpr qint64 kLargestPreparedAhead = qint64(32) << 20;
    if (QFileInfo(path).size() > kLargestPreparedAhead)
        return;
    const WholeText whole(path);
    if (whole.text().empty())
        return;
    if (const std::optional<CanonicalLayout> layout =
            scanCanonical(whole.text(), "file", kDeepestScanned, "mark"))
        workOutSaveAhead(whole.text(), *layout);
}
