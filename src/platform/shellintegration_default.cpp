#include "shellintegration.h"

// No Explorer here: the Linux file managers are served by
// scripts/install-desktop.sh, outside the program.

namespace {

ShellFailure notAvailable() {
    ShellFailure failure;
    failure.step = ShellFailure::Step::NotAvailable;
    return failure;
}

} // namespace

bool shellIntegrationAvailable() {
    return false;
}

ShellFailure userShellPlaces(ShellPlaces*) {
    return notAvailable();
}

ShellFailure registerShellIntegration(const QString&, const ShellPlaces&) {
    return notAvailable();
}

ShellFailure unregisterShellIntegration(const ShellPlaces&) {
    return notAvailable();
}

bool isShellIntegrationRegistered(const QString&, const ShellPlaces&) {
    return false;
}
