#pragma once

#include <QString>
#include <QStringList>
#include <string>

// The exit codes of quorvel-cli.
enum ExitCode {
    Done = 0,
    Refused = 1,     // an input refused as the windows refuse it; check: problems found
    Usage = 2,       // the command line cannot be understood
    DataFailure = 3, // data.json cannot be read, used or written; it is left as it was
};

// What a run prints, as UTF-8 bytes, and how it ends.
struct CliResult {
    int exitCode = Done;
    std::string out;
    std::string err;
};

// Runs one command line (the arguments after the program name). Every change
// reads data.json, changes the database and writes it once, in one piece.
CliResult runCli(const QStringList& arguments, const QString& defaultDataPath);
