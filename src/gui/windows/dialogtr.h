#pragma once

#include <QCoreApplication>

// Translation call of the dialog forms: every dialog's texts share the context "Dialog".
inline QString dialogTr(const char* sourceText, const char* disambiguation) {
    return QCoreApplication::translate("Dialog", sourceText, disambiguation);
}
