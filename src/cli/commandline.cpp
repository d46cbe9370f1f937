/*
 * Sorts the arguments in one pass, left to right, into a command, its operands and the option
 * settings. The first argument that does not fit throws, so the caller gets a complete Invocation
 * or none. Whether the command exists or suits its options is not checked here.
 */
#include "commandline.h"

Invocation parseCommandLine(const QStringList& arguments) {
    Invocation invocation;
    bool dataGiven = false;
    bool optionsEnded = false;
    const auto takeOperand = [&](const QString& argument) {
        // Null, not empty, means no command yet: an empty but non-null argument still takes that
        // place.
        if (invocation.command.isNull())
            invocation.command = argument;
        else
            invocation.operands.append(argument);
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Tested first, so that after "--" even "--json" or a second "--" is an operand.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            takeOperand(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--json")) {
            invocation.json = true;
        } else if (argument == QLatin1String("--paths")) {
            invocation.paths = true;
        } else if (argument == QLatin1String("--any")) {
            invocation.any = true;
        } else if (argument == QLatin1String("--not")) {
            if (i + 1 == arguments.size())
                throw UsageError{QStringLiteral("--not 后面缺少标签"),
                                 QStringLiteral("--not needs a tag")};
            // Taken as it stands: "--not --json" excludes the tag "--json" and leaves json false.
            invocation.excluded.append(arguments[++i]);
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            // Parsing goes on, so a bad option after --help still throws.
            invocation.help = true;
        } else if (argument == QLatin1String("--version")) {
            invocation.version = true;
        } else if (argument == QLatin1String("--data") ||
                   argument.startsWith(QLatin1String("--data="))) {
            QString path;
            if (argument == QLatin1String("--data")) {
                if (i + 1 == arguments.size())
                    throw UsageError{QStringLiteral("--data 后面缺少文件路径"),
                                     QStringLiteral("--data needs a file path")};
                path = arguments[++i];
            } else {
                // Cuts only the prefix: "--data=a=b.json" gives "a=b.json".
                path = argument.mid(int(qstrlen("--data=")));
            }
            // Catches "--data=" too; an empty dataPath would otherwise select the default file.
            if (path.isEmpty())
                throw UsageError{QStringLiteral("--data 的文件路径为空"),
                                 QStringLiteral("the file path of --data is empty")};
            if (dataGiven)
                throw UsageError{QStringLiteral("--data 只能给一次"),
                                 QStringLiteral("--data may be given only once")};
            dataGiven = true;
            invocation.dataPath = path;
        } else {
            throw UsageError{QStringLiteral("未知的选项“%1”").arg(argument),
                             QStringLiteral("unknown option \"%1\"").arg(argument)};
        }
    }
    return invocation;
}
