#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, before any command runs.
struct Invocation {
    QString command;      // null when none was given
    QStringList operands; // the command's arguments, options taken out
    QString dataPath;     // --data; empty for data.json beside the program
    bool json = false;    // --json
    bool paths = false;   // --paths (find: full paths that exist now)
    bool any = false;     // --any (find: files with one of the tags)
    QStringList excluded; // --not TAG, each time given (find: files without it)
    bool help = false;    // -h, --help
    bool version = false; // --version
};

// A command line that cannot be understood. Both texts say why.
struct UsageError {
    QString chinese;
    QString english;
};

// Options may stand before or after the command; "--" ends them, so that a
// name beginning with "-" can be given after it. A lone "-" is an operand.
// Throws UsageError.
Invocation parseCommandLine(const QStringList& arguments);
