// quorvel-cli: the tag database from the command line, with the windows' rules.

#include "apppaths.h"
#include "cli.h"
#include "console.h"
#include "utf8.h"

#include <QCoreApplication>
#include <cstdio>
#include <new>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // data.json beside this program, as the windows program finds it.
    const QString dataPath = AppPaths::forFolder(QCoreApplication::applicationDirPath()).json_path;

    QStringList arguments;
#ifdef Q_OS_WIN
    // Windows hands the command line over in UTF-16.
    arguments = QCoreApplication::arguments().mid(1);
#else
    // Names are UTF-8, whatever the locale says; bytes that are not are refused
    // rather than stored as something else.
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (firstInvalidUtf8(bytes) >= 0) {
            std::fprintf(stderr,
                         "quorvel-cli: 第 %d 个参数不是有效的 UTF-8 文本！ / argument %d is not "
                         "valid UTF-8\n",
                         i, i);
            return Refused;
        }
        arguments.append(textOfUtf8(bytes));
    }
#endif

    CliResult result;
    try {
        result = runCli(arguments, dataPath);
    } catch (const std::bad_alloc&) {
        // Out of memory outside a command; nothing is made to say so.
        std::fputs("quorvel-cli: 内存不足！ / out of memory; data.json was left as it was\n",
                   stderr);
        return DataFailure;
    }
    const bool delivered = writeUtf8(stdout, result.out);
    writeUtf8(stderr, result.err);
    if (!delivered) {
        // A result that did not reach its reader is not a success.
        writeUtf8(stderr, "quorvel-cli: 无法输出结果！ / cannot write the output\n");
        return result.exitCode == Done ? Refused : result.exitCode;
    }
    return result.exitCode;
}
