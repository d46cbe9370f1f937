/*
 * Runs one command against the tag store and returns its exit code, output text and error text in
 * a CliResult, without printing anything itself. runCli parses the arguments, settles usage
 * errors, version and help, then picks a row of the command table and calls its function with a
 * Run. The Run ties together the parsed invocation, the store and the result being filled. Input a
 * command turns down goes through refuse(), which sets a flag that the command turns into its exit
 * code. Store failures arrive as exceptions instead, and runCli turns them into the data failure
 * code.
 */
#include "cli.h"

#include "commandline.h"
#include "jsontext.h"
#include "storeerror.h"
#include "tagstore.h"
#include "utf8.h"
#include "version.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <boost/json.hpp>
#include <iterator>
#include <new>
#include <optional>

namespace {

const char* const kProgram = "quorvel-cli";

// Why an operand is refused. The Chinese texts are the windows' own where a
// window refuses the same thing.
enum class Reason {
    // The position of each reason is its index into kReasonTexts, so a new one needs its text at
    // the same place there. One added after NoBackup must also take NoBackup's place in the
    // static_assert below.
    EmptyTag,
    SpacedTag,
    ExistingTag,
    UnknownTag,
    RepeatedTag,
    NotAFileName,
    NoRecord,
    NoBackup,
};

// Both texts go into each refusal, the Chinese first. The pointers lead to string literals, so
// copies of this struct stay valid.
struct ReasonText {
    const char* chinese;
    const char* english;
};

// In the order of Reason.
constexpr ReasonText kReasonTexts[] = {
    {"请输入标签！", "a tag name cannot be empty"},
    {"标签不能含有空格！", "a tag name cannot hold a space"},
    {"标签已存在！", "the tag already exists"},
    {"标签不存在！", "no such tag"},
    {"已经选择过该标签啦！", "the tag is given twice"},
    {"不是文件名！", "not a file name"},
    {"该文件没有标签记录！", "no tags are recorded for this file"},
    {"没有这个备份！", "no such backup"},
};
// NoBackup is 7, so eight rows are wanted. This checks the count alone: two rows swapped would
// still compile and give the wrong text.
static_assert(std::size(kReasonTexts) == static_cast<std::size_t>(Reason::NoBackup) + 1);

ReasonText reasonText(Reason reason) {
    return kReasonTexts[static_cast<std::size_t>(reason)];
}

// What one command works with, made by runCli for a single call. It keeps references to the
// invocation and the result, so both must outlive it. Command functions get nothing but this
// object and hand back their exit code.
class Run {
public:
    Run(const Invocation& invocation, QString dataPath, CliResult& result)
        : invocation_(invocation), operands_(invocation.operands),
          store_(std::move(dataPath), TagStore::WhenMissing::CreateEmpty), result_(result) {}

    const QStringList& operands() const { return operands_; }
    bool json() const { return invocation_.json; }

    // Collects the line as UTF-8 in the result instead of writing to stdout, so runCli can still
    // drop it if the command fails later.
    void print(const QString& line) { result_.out += (line + QLatin1Char('\n')).toStdString(); }
    void printJson(const boost::json::value& value) { result_.out += serialise(value) + '\n'; }

    // One name per line, or one JSON array.
    void printNames(const QStringList& names) {
        // An empty list is the line [] in JSON and no output at all in plain text, so a reader of
        // the JSON form gets a value in both cases.
        if (json()) {
            boost::json::array array;
            array.reserve(names.size());
            for (const QString& name : names)
                array.emplace_back(name.toStdString());
            printJson(array);
            return;
        }
        // Gathers the lines as UTF-8 first and appends them in one step, with their length given,
        // so the text is not cut at a zero byte.
        QByteArray text;
        for (const QString& name : names)
            text += name.toUtf8() + '\n';
        result_.out.append(text.constData(), text.size());
    }

    // Reports a refused operand; the command then changes nothing.
    void refuse(Reason reason, const QString& name) {
        // All four values go in through one arg() call, so a tag that itself contains %2 is not
        // taken for a place marker.
        const ReasonText text = reasonText(reason);
        refused_ = true;
        result_.err += QStringLiteral("%1: %2 / %3: %4\n")
                           .arg(QLatin1String(kProgram), QString::fromUtf8(text.chinese),
                                QString::fromUtf8(text.english), quotedName(name))
                           .toStdString();
    }
    // Nothing sets this back to false, so one refused operand among many is enough. Commands ask
    // it after they have reported everything they can.
    bool refused() const { return refused_; }

    // The store of every command: a change of a missing file starts from the
    // empty database, written as the windows would have created it.
    TagStore& store() { return store_; }

    // Reports every refused tag; the command then changes nothing.
    void refuse(const TagRefusals& refusals) {
        // An empty list leaves refused() as it was. That is why commands pass the store's answer
        // straight in here and ask refused() afterwards.
        for (const TagRefusal& refusal : refusals)
            refuse(reasonOf(refusal.reason), refusal.tag);
    }

    // Translates the store's reasons into this file's own, which also cover file names, records
    // and backups.
    static Reason reasonOf(TagRefusal::Reason reason) {
        switch (reason) {
        case TagRefusal::Reason::Empty:
            return Reason::EmptyTag;
        case TagRefusal::Reason::Unknown:
            return Reason::UnknownTag;
        case TagRefusal::Reason::Repeated:
            return Reason::RepeatedTag;
        }
        // Reached for a value outside the cases above. A reason added to the store's list needs
        // its own case, or it would be reported as an unknown tag.
        return Reason::UnknownTag;
    }

    // A FILE operand with '/' as its separator (on Windows both count).
    static QString slashed(const QString& operand) {
        QString path = operand;
#ifdef Q_OS_WIN
        // Done on Windows alone: elsewhere a backslash is an ordinary character that a file name
        // may contain.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
        return path;
    }

    // A FILE operand may carry a folder part, as a shell gives a path: the
    // database knows files by their bare names.
    std::optional<QString> fileName(const QString& operand) {
        // Takes the last part of the path: "a/b/" loses its end slash, the last slash is then at
        // 1, and the name is "b". For a bare "b" lastIndexOf gives -1, so mid(0) keeps it whole.
        // "/" ends up empty and is refused.
        QString path = slashed(operand);
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // "." and ".." are ways to point at a folder, not names under which the database could
        // hold an entry.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            // Reports the operand as it was typed, since the name cut from it may be empty.
            refuse(Reason::NotAFileName, operand);
            return std::nullopt;
        }
        return name;
    }

    // Goes on after a bad operand, so one run reports them all. The list is then shorter than the
    // operands, and callers must check refused() before they use it.
    QStringList fileNames(const QStringList& operandList) {
        QStringList names;
        names.reserve(operandList.size());
        for (const QString& operand : operandList)
            if (const auto name = fileName(operand))
                names.append(*name);
        return names;
    }

    bool paths() const {
        return invocation_.paths;
    }
    bool any() const {
        return invocation_.any;
    }
    const QStringList& excluded() const {
        return invocation_.excluded;
    }

    // Records where the FILE operands were seen: the folder of a path, or the
    // working folder for a bare name of an entry there. A record that cannot
    // be kept is a warning: the change of tags is made.
    void recordPlacesOf(const QStringList& operandList) {
        // Groups the names so that the store is called once for each folder: a/x, b/y and a/z make
        // two calls, one with x and z, one with y. The separate list keeps the folders in the
        // order first seen, which a QHash does not.
        QHash<QString, QStringList> namesByFolder;
        QStringList folders;
        for (const QString& operand : operandList) {
            const QString path = slashed(operand);
            const QFileInfo entry(path);
            // A bare name with no entry in the working folder says nothing about where the file
            // is, so it is passed over. isSymLink() is asked too because exists() follows a link
            // and is false for one whose target is gone.
            if (!path.contains(QLatin1Char('/')) && !entry.exists() && !entry.isSymLink())
                continue;
            // The callers have already put these operands through fileName and stopped on a
            // refusal, so this does not add a new one after the tags are saved.
            const auto name = fileName(operand);
            if (!name)
                continue;
            const QString folder = QFileInfo(path).absolutePath();
            // Must be asked before the next use of operator[], which creates the entry; afterwards
            // each folder would look known and none would be listed.
            if (!namesByFolder.contains(folder))
                folders << folder;
            namesByFolder[folder] << *name;
        }
        for (const QString& folder : folders)
            try {
                // The try is inside the loop, so a folder that fails does not keep the others from
                // being recorded.
                store_.recordPlaces(namesByFolder.value(folder), folder);
            } catch (const StoreError& error) {
                // Written to the error text without refuse(), so the flag stays clear and the
                // command still ends with Done.
                result_.err += QStringLiteral("%1: 警告：无法记录文件所在的文件夹，标签已经保存：%2\n"
                                              "%1: warning: the tags were saved, but the folder "
                                              "where the files are could not be recorded: %3\n")
                                   .arg(QLatin1String(kProgram), error.message(),
                                        QDir::toNativeSeparators(folder))
                                   .toStdString();
            }
    }

private:
    // A reference, as is operands_ below, which points into the same invocation. runCli must not
    // change the invocation while a command runs.
    const Invocation& invocation_;
    const QStringList& operands_;
    TagStore store_;
    CliResult& result_;
    bool refused_ = false;
};

int listTags(Run& run) {
    run.printNames(run.store().tags());
    return Done;
}

int listFiles(Run& run) {
    run.printNames(run.store().recordedFiles().texts());
    return Done;
}

// Keeps two cases apart: a file without a record is refused, while a record with an empty tag list
// would print no names and end with Done.
int showFile(Run& run) {
    const auto name = run.fileName(run.operands().first());
    if (!name)
        return Refused;
    const auto tags = run.store().tagsOfFile(*name);
    if (!tags) {
        run.refuse(Reason::NoRecord, *name);
        return Refused;
    }
    run.printNames(*tags);
    return Done;
}

int findFiles(Run& run) {
    // Wanted and excluded tags are judged together, so a misspelt tag after --not is refused too
    // instead of quietly excluding nothing.
    run.refuse(run.store().undefinedTags(run.operands() + run.excluded()));
    if (run.refused())
        return Refused;
    // The search window's own search.
    const QStringList found =
        run.store().findFiles({run.operands(), run.excluded(), run.any()});
    // With --paths the names found are exchanged for the paths the store knows for them; the
    // search itself is the same.
    run.printNames(run.paths() ? run.store().knownPaths(found) : found);
    return Done;
}

// The folders where each NAME was seen and still is, newest first.
int whereFiles(Run& run) {
    // Returning on a refusal keeps this list complete, so folders.at(i) below belongs to
    // names.at(i).
    const QStringList names = run.fileNames(run.operands());
    if (run.refused())
        return Refused;
    const QList<QStringList> folders = run.store().knownFolders(names);
    boost::json::object found;
    QStringList lines;
    for (int i = 0; i < names.size(); ++i) {
        boost::json::array shown;
        for (const QString& folder : folders.at(i)) {
            shown.emplace_back(QDir::toNativeSeparators(folder).toStdString());
            // The name is put before the folder, with a tab between, when several were asked for.
            // With one name the line is the bare folder, ready for use in a script.
            lines << (names.size() > 1 ? names.at(i) + QLatin1Char('\t') : QString()) +
                         QDir::toNativeSeparators(folder);
        }
        // Set even when no folder was found, so JSON shows the name with an empty array where the
        // plain output has no line. a/x and b/x are both x and share one key.
        found[names.at(i).toStdString()] = std::move(shown);
    }
    if (run.json())
        run.printJson(found);
    else
        run.printNames(lines);
    return Done;
}

int addTagsCommand(Run& run) {
    const QStringList& names = run.operands();
    // One result for each operand, in the same order; the loop pairs them by index to name the
    // refused tag.
    const std::vector<AddTagResult> results = run.store().addTags(names);
    for (int i = 0; i < names.size(); ++i) {
        switch (results[static_cast<std::size_t>(i)]) {
        case AddTagResult::Added:
            break;
        case AddTagResult::Exists:
            run.refuse(Reason::ExistingTag, names[i]);
            break;
        case AddTagResult::HasSpace:
            run.refuse(Reason::SpacedTag, names[i]);
            break;
        case AddTagResult::Empty:
            run.refuse(Reason::EmptyTag, names[i]);
            break;
        }
    }
    return run.refused() ? Refused : Done;
}

int deleteTags(Run& run) {
    // The store judges and deletes in this one call, and the refusals it returns decide the exit
    // code.
    run.refuse(run.store().deleteTags(run.operands()));
    return run.refused() ? Refused : Done;
}

int renameTagCommand(Run& run) {
    const QString from = run.operands().at(0);
    const QString to = run.operands().at(1);
    switch (run.store().renameTag(from, to)) {
    // Merging into an existing tag and renaming a tag to itself both count as success, and neither
    // prints anything.
    case RenameTagResult::Renamed:
    case RenameTagResult::Merged:
    case RenameTagResult::Unchanged:
        return Done;
    case RenameTagResult::Unknown:
        // Unknown concerns the old name. If that was empty, the message says so instead of
        // claiming that a tag without a name does not exist.
        run.refuse(from.isEmpty() ? Reason::EmptyTag : Reason::UnknownTag, from);
        break;
    case RenameTagResult::Empty:
        // From here on the new name is at fault, so that is the one quoted.
        run.refuse(Reason::EmptyTag, to);
        break;
    case RenameTagResult::HasSpace:
        run.refuse(Reason::SpacedTag, to);
        break;
    }
    return Refused;
}

int setTags(Run& run) {
    const auto name = run.fileName(run.operands().first());
    if (!name)
        return Refused;
    // The table asks for one operand at least, so "set FILE" alone arrives here with an empty tag
    // list.
    run.refuse(run.store().setFileTags(*name, run.operands().mid(1)));
    if (run.refused())
        return Refused;
    // Comes after the tags are stored, because a failure here is just a warning. It needs the
    // operand as typed: the bare name has lost its folder.
    run.recordPlacesOf({run.operands().first()});
    return Done;
}

// The change is a template argument so that tag and untag each yield a plain function that fits
// the table's int (*)(Run&).
template <TagChange change> int changeFiles(Run& run) {
    const QString tag = run.operands().first();
    const QStringList files = run.fileNames(run.operands().mid(1));
    if (run.refused()) {
        // Nothing changes; the tag is judged all the same.
        run.refuse(run.store().undefinedTags({tag}));
        return Refused;
    }
    // Reached when every file name was accepted. The store gets the whole list in one call, so the
    // files are not changed one by one from here.
    run.refuse(run.store().tagFiles(change, tag, files));
    if (run.refused())
        return Refused;
    run.recordPlacesOf(run.operands().mid(1));
    return Done;
}

int sync(Run& run) {
    // The folder window's save, the same code.
    run.store().updateDerivedLists();
    return Done;
}

int listBackups(Run& run) {
    const std::vector<BackupEntry> backups = run.store().backups();
    if (run.json()) {
        boost::json::array list;
        for (const BackupEntry& backup : backups)
            list.push_back({{"name", backup.name.toStdString()},
                            {"time", backup.time.toStdString()},
                            {"size", backup.size},
                            {"tags", backup.tags},
                            {"files", backup.files}});
        run.printJson(list);
        return Done;
    }
    // A negative count is shown as "?" in the plain listing; the JSON above passes the number on
    // unchanged.
    const auto count = [](int n) { return n < 0 ? QStringLiteral("?") : QString::number(n); };
    for (const BackupEntry& backup : backups)
        run.print(QStringLiteral("%1\t%2\t%3 字节 / bytes\t%4 个标签 / tags\t%5 个文件 / files")
                      .arg(backup.name, backup.time)
                      .arg(backup.size)
                      .arg(count(backup.tags), count(backup.files)));
    return Done;
}

int restore(Run& run) {
    // value(0) gives an empty string when no backup was named, where first() would need an
    // operand. The store then picks the backup and returns its name for the message below.
    const QString name = run.operands().value(0);
    QString restored;
    try {
        restored = run.store().restoreBackup(name);
    } catch (const StoreError& error) {
        // A backup named that is not there is the user's mistake, not the file's.
        if (error.kind() != StoreError::Kind::NotFound || name.isEmpty())
            throw;
        // A mistyped name ends with Refused. Every other store failure is rethrown above and
        // becomes a data failure in runCli.
        run.refuse(Reason::NoBackup, name);
        return Refused;
    }
    run.print(QStringLiteral("已恢复备份 %1。 / restored the backup %1").arg(restored));
    return Done;
}

int check(Run& run) {
    const std::vector<DataProblem> problems = run.store().problems();
    if (run.json()) {
        boost::json::array list;
        for (const DataProblem& problem : problems)
            list.push_back({{"code", problem.code.toStdString()},
                            {"where", problem.where.toStdString()},
                            {"chinese", problem.chinese.toStdString()},
                            {"english", problem.english.toStdString()}});
        run.printJson(list);
    } else if (problems.empty()) {
        // Reached without --json alone; with it, a file without problems gives an empty array
        // instead of this sentence.
        run.print(QStringLiteral("没有发现问题。 / no problems found: %1")
                      .arg(QDir::toNativeSeparators(run.store().dataPath())));
    } else {
        for (const DataProblem& problem : problems)
            run.print(
                QStringLiteral("%1: %2 / %3")
                    .arg(problem.where.isEmpty() ? QStringLiteral("data.json") : problem.where,
                         problem.chinese, problem.english));
    }
    // Problems found end with Refused, so a script can test the exit code without reading the
    // output.
    return problems.empty() ? Done : Refused;
}

// One row of the command table. runCli checks the operand count against the two limits before
// calling run, so command functions may use first() or at(1) without checking.
struct Command {
    const char* name;
    const char* synopsis;
    int minOperands;
    int maxOperands; // -1: no limit
    int (*run)(Run&);
};

// The order here is the order in the help. The name is also what the user types and part of the
// help text's resource path. find allows 0 operands, so a search with nothing but --not tags is
// accepted.
const Command kCommands[] = {
    {"tags", "tags", 0, 0, listTags},
    {"add-tag", "add-tag NAME...", 1, -1, addTagsCommand},
    {"delete-tag", "delete-tag NAME...", 1, -1, deleteTags},
    {"rename-tag", "rename-tag OLD NEW", 2, 2, renameTagCommand},
    {"set", "set FILE [TAG...]", 1, -1, setTags},
    {"tag", "tag TAG FILE...", 2, -1, changeFiles<TagChange::Add>},
    {"untag", "untag TAG FILE...", 2, -1, changeFiles<TagChange::Remove>},
    {"show", "show FILE", 1, 1, showFile},
    {"files", "files", 0, 0, listFiles},
    {"find", "find [--paths] [--any] TAG... [--not TAG]...", 0, -1, findFiles},
    {"where", "where NAME...", 1, -1, whereFiles},
    {"sync", "sync", 0, 0, sync},
    {"backups", "backups", 0, 0, listBackups},
    {"restore", "restore [NAME]", 0, 1, restore},
    {"check", "check", 0, 0, check},
};

// Returns the address of the table's own row, so two lookups of one name give equal pointers;
// runCli relies on that to recognise find. Null means there is no such command.
const Command* findCommand(const QString& name) {
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

QString programHelp() {
    QString text =
        QStringLiteral("用法 / usage: quorvel-cli [--data PATH] [--json] COMMAND [ARG...]\n"
                       "\n"
                       "在命令行中读写 Quorvel 的标签数据 data.json，规则与窗口相同。\n"
                       "Reads and changes Quorvel's tag data, data.json, by the windows' rules.\n"
                       "\n"
                       "命令 / commands:\n");
    for (const Command& command : kCommands)
        text += QStringLiteral("  %1\n").arg(QLatin1String(command.synopsis));
    text += QStringLiteral(
        "\n"
        "选项 / options:\n"
        "  --data PATH  使用 PATH，而不是程序旁的 data.json\n"
        "               use PATH instead of data.json beside the program\n"
        "  --json       以一行 JSON 输出结果 / print results as one line of JSON\n"
        "  -h, --help   显示帮助；COMMAND --help 显示命令的帮助\n"
        "               show this help; COMMAND --help shows a command's help\n"
        "  --version    显示版本 / show the version\n"
        "  --           之后的参数都不是选项 / no option follows\n"
        "\n"
        "FILE 可以带文件夹路径，只用其中的文件名。\n"
        "A FILE may be given as a path: only its name is used, as in the windows.\n"
        "Names are printed one per line; use --json when a name may hold a line break.\n"
        "\n"
        "退出码 / exit codes:\n"
        "  0  完成 / done\n"
        "  1  输入被拒绝，原因见标准错误 / refused input, reason on stderr\n"
        "  2  用法错误 / usage error\n"
        "  3  data.json 无法读取、不是 JSON 或无法写入，或者内存不足；文件保持不变。\n"
        "     只有一种情况例外：修改已经写入，但无法确认已写入磁盘，标准错误会说明\n"
        "     data.json unreadable, not JSON, or not writable, or out of memory; it is\n"
        "     left as it was, but for one case that stderr tells: the change is in\n"
        "     place, yet could not be confirmed on the disk\n");
    return text;
}

// Each command's help is a text of its own (help/<command>.txt, Chinese
// first, then English), built into the program.
QString commandHelp(const Command& command) {
    // The name comes from the table and not from the user's text, so the path can only be that of
    // a listed command.
    QFile help(QStringLiteral(":/help/%1.txt").arg(QLatin1String(command.name)));
    help.open(QIODevice::ReadOnly);
    return QStringLiteral("用法 / usage: quorvel-cli [--data PATH] [--json] %1\n\n%2")
        .arg(QLatin1String(command.synopsis), QString::fromUtf8(help.readAll()));
}

CliResult usageError(const QString& chinese, const QString& english) {
    CliResult result;
    result.exitCode = Usage;
    result.err = QStringLiteral("%1: %2 / %3\n"
                                "用 quorvel-cli --help 查看用法 / see quorvel-cli --help\n")
                     .arg(QLatin1String(kProgram), chinese, english)
                     .toStdString();
    return result;
}

// What each kind of failure means, in English, for the command line's second
// line when the store gives no English of its own; in the order of the kinds.
constexpr const char* kStoreFailuresInEnglish[] = {
    "the file does not exist",                                           // Missing
    "the file cannot be read",                                           // Unreadable
    "the file is not UTF-8 text",                                        // BadEncoding
    "the file is not valid JSON",                                        // Malformed
    "the data does not have the expected shape (see quorvel-cli check)", // BadShape
    "the data does not have the expected shape (see quorvel-cli check)", // NotFound
    "the file cannot be written; it was left as it was",                 // WriteFailed
    "another program is using the data file; nothing was written",       // Busy
    "the file is too large to handle",                                   // TooLarge
    "the file is nested too deeply to handle",                           // TooDeep
    // UnwritableNumber
    "a number in the file cannot be written back as it stands; nothing was written",
    "the change is in place, but the folder could not be flushed to the disk: it may not "
    "survive a power cut", // NotDurable
    "the file is a symbolic link that leads nowhere; it is not replaced", // BrokenLink
    "the file has changed since; nothing was written",                    // ChangedSince
};
// Checks the number of lines, not their order: a kind inserted in the middle needs its line at the
// same place, or later kinds get the wrong text.
static_assert(std::size(kStoreFailuresInEnglish) ==
                  static_cast<std::size_t>(StoreError::Kind::ChangedSince) + 1,
              "one English line for each kind of store failure");

// The store's own English wins because it can be more exact than the general line for the kind,
// which is the fallback.
QString storeFailureInEnglish(const StoreError& error) {
    if (!error.english().isEmpty())
        return error.english();
    return QString::fromLatin1(kStoreFailuresInEnglish[static_cast<std::size_t>(error.kind())]);
}

} // namespace

// The order of the checks decides which message wins. The store is not created until the usage
// checks have passed, so help, the version and usage errors do not depend on the data file.
CliResult runCli(const QStringList& arguments, const QString& defaultDataPath) {
    Invocation invocation;
    try {
        invocation = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        return usageError(error.chinese, error.english);
    }
    // Rewrites "help set" as "set --help". A bare "help" leaves the command null, which selects
    // the program's help below.
    if (invocation.command == QLatin1String("help") && !invocation.help) {
        invocation.help = true;
        invocation.command = invocation.operands.value(0);
        invocation.operands.clear();
    }

    CliResult result;
    const Command* command = nullptr;
    // Null means that no command was given. An unknown one is refused here, before version and
    // help, so "nosuch --help" is a usage error and not a help page.
    if (!invocation.command.isNull()) {
        command = findCommand(invocation.command);
        if (!command)
            return usageError(
                QStringLiteral("未知的命令 %1").arg(quotedName(invocation.command)),
                QStringLiteral("unknown command %1").arg(quotedName(invocation.command)));
    }
    if (invocation.version && !invocation.help) {
        result.out = QStringLiteral("%1 %2\n")
                         .arg(QLatin1String(kProgram), QLatin1String(QUORVEL_VERSION))
                         .toStdString();
        return result;
    }
    // Comes before the operand count is checked, so "rename-tag --help" works without its two
    // names.
    if (invocation.help) {
        result.out = (command ? commandHelp(*command) : programHelp()).toStdString();
        return result;
    }
    if (!command) {
        result = usageError(QStringLiteral("缺少命令"), QStringLiteral("no command given"));
        // The whole help goes to the error text, with the message after it, so that the reason is
        // the last thing on the screen.
        result.err = programHelp().toStdString() + '\n' + result.err;
        return result;
    }
    if ((invocation.any || !invocation.excluded.isEmpty()) &&
        command != findCommand(QStringLiteral("find")))
        return usageError(QStringLiteral("--any 和 --not 只用于 find"),
                          QStringLiteral("--any and --not are for find only"));
    const int count = invocation.operands.size();
    // rename-tag with one name fails as 1 < 2, and restore with two as 2 > 1. A maximum of -1
    // skips the second test, so tag takes any number of files from one up.
    if (count < command->minOperands || (command->maxOperands >= 0 && count > command->maxOperands))
        return usageError(
            QStringLiteral("参数个数不对，应为：%1").arg(QLatin1String(command->synopsis)),
            QStringLiteral("wrong number of arguments; usage: %1")
                .arg(QLatin1String(command->synopsis)));

    const QString dataPath = invocation.dataPath.isEmpty() ? defaultDataPath : invocation.dataPath;
    Run run(invocation, dataPath, result);
    try {
        // The command fills result through run; the exit code is set when it returns. If it
        // throws, the handlers drop the output so that half a list is not taken for a whole one,
        // but append to the error text, which keeps refusals already reported.
        result.exitCode = command->run(run);
    } catch (const std::bad_alloc&) {
        // What the command held is given back by now, so a message still fits;
        // the temporary file of an unfinished write is gone with it.
        result.out.clear();
        result.exitCode = DataFailure;
        result.err += QStringLiteral("%1: 内存不足，命令没有完成；数据文件保持原样。\n"
                                     "%1: out of memory; the command did not finish and the file "
                                     "was left as it was: %2\n")
                          .arg(QLatin1String(kProgram), QDir::toNativeSeparators(dataPath))
                          .toStdString();
    } catch (const StoreError& error) {
        // Nothing was written unless the error says the change is in place:
        // every command writes last, in one piece.
        result.out.clear();
        result.exitCode = DataFailure;
        // Two lines, the store's message and then the English one with the path; %1 stands in
        // both, and arg() fills each place it occurs.
        result.err += QStringLiteral("%1: %2\n%1: %3: %4\n")
                          .arg(QLatin1String(kProgram), error.message(),
                               storeFailureInEnglish(error), QDir::toNativeSeparators(dataPath))
                          .toStdString();
    }
    return result;
}
