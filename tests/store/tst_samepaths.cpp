// The store's fast paths and its full path give the same: random databases
// with hostile names, and random sequences of quorvel-cli commands run on two
// copies, one with the fast paths on and one with them off
// (QUORVEL_FAST_PATHS=off). After every command the exit codes, the output
// and the bytes of data.json must agree. The seeds are fixed, so a failure
// repeats; its message says the seed and the step.

#include "jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <boost/json.hpp>

namespace {

const QString kCli = QStringLiteral(QUORVEL_CLI);

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray data;
    bool operator==(const Outcome& other) const {
        return exitCode == other.exitCode && out == other.out && err == other.err &&
               data == other.data;
    }
};

// A copy of data.json and the command line on it, in one mode.
class Copy {
public:
    explicit Copy(bool fast) : fast_(fast) {}

    QString dataPath() const { return folder_.filePath(QStringLiteral("data.json")); }

    void write(const QByteArray& bytes) const {
        QFile file(dataPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    Outcome run(const QStringList& arguments) const {
        QProcess process;
        process.setWorkingDirectory(folder_.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_FAST_PATHS"),
                           fast_ ? QStringLiteral("on") : QStringLiteral("off"));
        process.setProcessEnvironment(environment);
        process.start(kCli, QStringList{QStringLiteral("--data"), dataPath()} + arguments);
        Outcome outcome;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return outcome;
        outcome.exitCode = process.exitCode();
        outcome.out = process.readAllStandardOutput();
        // The two copies live in different folders.
        outcome.err = process.readAllStandardError()
                          .replace(QDir::toNativeSeparators(folder_.path()).toUtf8(), "FOLDER")
                          .replace(folder_.path().toUtf8(), "FOLDER");
        QFile file(dataPath());
        if (file.open(QIODevice::ReadOnly))
            outcome.data = file.readAll();
        return outcome;
    }

private:
    bool fast_;
    QTemporaryDir folder_;
};

// Names that have broken text handling before: escapes, control characters,
// characters outside the BMP, line separators, look-alikes and repeats.
class Names {
public:
    explicit Names(quint32 seed) : random_(seed) {}

    QString any() {
        static const QStringList pieces{
            QStringLiteral("a"),          QStringLiteral("work"),   QStringLiteral("旅行"),
            QStringLiteral("\""),         QStringLiteral("\\"),     QStringLiteral("\\u0041"),
            QStringLiteral("\x01"),       QStringLiteral("\t"),     QStringLiteral("\u2028"),
            QStringLiteral("\U0001F600"), QStringLiteral("é"),      QStringLiteral("e\u0301"),
            QStringLiteral("/"),          QStringLiteral(","),      QStringLiteral("."),
            QStringLiteral("x.jpg"),      QStringLiteral("\u00a0"), QStringLiteral("报告 1")};
        QString name;
        const int length = 1 + int(random_.bounded(3));
        for (int i = 0; i < length; ++i)
            name += pieces.at(int(random_.bounded(pieces.size())));
        return name;
    }
    // Mostly one of `known`, so that commands meet what the data holds.
    QString from(const QStringList& known) {
        if (known.isEmpty() || random_.bounded(4) == 0)
            return any();
        return known.at(int(random_.bounded(known.size())));
    }
    QStringList someOf(const QStringList& known, int most) {
        QStringList some;
        const int count = int(random_.bounded(most + 1));
        for (int i = 0; i < count; ++i)
            some << from(known);
        return some;
    }
    quint32 bounded(quint32 limit) { return random_.bounded(limit); }

private:
    QRandomGenerator random_;
};

boost::json::array textArray(const QStringList& texts) {
    boost::json::array array;
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        array.emplace_back(boost::json::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    return array;
}

// A database as the program writes it, but with what hands and old versions
// leave: tags a file carries twice or that are not defined, recorded names
// that are no file, files not yet recorded, files without tags, a tag twice
// in mark_all, lists of mark missing or for names that are no tag, values
// in file_all and mark that are no names, a list of mark that is no list;
// now and then not in the written form at all, which the next change writes
// so. Every change of files' tags adds to file_all and mark what the files
// hold and they lack, which the two modes must do alike.
QByteArray randomDatabase(Names& names, QStringList& tags, QStringList& files) {
    tags.clear();
    files.clear();
    for (int i = 0, count = 1 + int(names.bounded(6)); i < count; ++i)
        tags << names.any();
    tags.removeDuplicates();
    for (int i = 0, count = int(names.bounded(12)); i < count; ++i)
        files << names.any();
    files.removeDuplicates();

    boost::json::object file;
    for (const QString& name : files) {
        const QByteArray key = name.toUtf8();
        file[boost::json::string_view(key.constData(), std::size_t(key.size()))] =
            textArray(names.someOf(tags, 3));
    }
    QStringList listed = tags;
    if (names.bounded(4) == 0)
        listed.removeAt(int(names.bounded(listed.size())));
    if (names.bounded(4) == 0)
        listed.insert(int(names.bounded(listed.size() + 1)), names.any());
    // Now and then a value that is no name, among the names of a list.
    const auto withOthers = [&](boost::json::array list) {
        if (names.bounded(6) == 0)
            list.insert(list.begin() + names.bounded(std::uint32_t(list.size() + 1)),
                        names.bounded(2) ? boost::json::value(7)
                                         : boost::json::value(boost::json::array{"x"}));
        return list;
    };
    boost::json::object mark;
    for (const QString& tag : listed) {
        const QByteArray key = tag.toUtf8();
        auto& list = mark[boost::json::string_view(key.constData(), std::size_t(key.size()))];
        if (names.bounded(40) == 0)
            list = 5;
        else
            list = withOthers(textArray(names.someOf(files, 2)));
    }
    QStringList defined = tags;
    if (names.bounded(5) == 0)
        defined << defined.at(int(names.bounded(defined.size())));
    boost::json::object root;
    root["mark_all"] = textArray(defined);
    root["file_all"] = withOthers(textArray(names.someOf(files, 4)));
    root["mark"] = std::move(mark);
    root["file"] = std::move(file);
    const QByteArray text = QByteArray::fromStdString(serialise(root));
    return names.bounded(6) == 0 ? "{ " + text.mid(1) : text;
}

// One command with arguments drawn from what the data holds.
QStringList randomCommand(Names& names, const QStringList& tags, const QStringList& files) {
    switch (names.bounded(15)) {
    case 0:
        return QStringList{QStringLiteral("add-tag")} + names.someOf({}, 2) << names.any();
    case 1:
        return {QStringLiteral("delete-tag"), names.from(tags)};
    case 2:
        return {QStringLiteral("rename-tag"), names.from(tags), names.from(tags)};
    case 3:
        return QStringList{QStringLiteral("set"), names.from(files)} + names.someOf(tags, 3);
    case 4:
        return QStringList{QStringLiteral("tag"), names.from(tags)} + names.someOf(files, 3)
               << names.any();
    case 5:
        return QStringList{QStringLiteral("untag"), names.from(tags)} + names.someOf(files, 3)
               << names.from(files);
    case 6:
        return {QStringLiteral("sync")};
    case 7:
        return QStringList{QStringLiteral("--json"), QStringLiteral("find")} +
               names.someOf(tags, 2);
    case 8:
        return QStringList{QStringLiteral("find")} + names.someOf(tags, 3);
    case 9:
        return {QStringLiteral("--json"), QStringLiteral("show"), names.from(files)};
    case 10:
        return {QStringLiteral("--json"), QStringLiteral("files")};
    case 11:
        // Several, some of them tags already or given twice.
        return QStringList{QStringLiteral("add-tag"), names.any()} + names.someOf(tags, 2);
    case 12:
        // Several, one perhaps twice or no tag.
        return QStringList{QStringLiteral("delete-tag"), names.from(tags)} + names.someOf(tags, 2);
    case 13:
        // To a new name, or onto a tag: a merge.
        return {QStringLiteral("rename-tag"), names.from(tags),
                names.bounded(2) ? names.any() : names.from(tags)};
    default:
        return {QStringLiteral("--json"), QStringLiteral("tags")};
    }
}

// The command as one line of JSON: every character of it visible.
QString shown(const QStringList& arguments) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
}

} // namespace

class TestSamePaths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Arguments reach the child as UTF-8, whatever the test machine's locale.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    }

    void fastAndFullAgree_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    void fastAndFullAgree() {
        QFETCH(quint32, seed);
#ifdef Q_OS_WIN
        const int steps = 12; // a process costs far more under Wine
#else
        const int steps = 40;
#endif
        Names names(seed);
        QStringList tags, files;
        const QByteArray start = randomDatabase(names, tags, files);
        const Copy fast(true), full(false);
        fast.write(start);
        full.write(start);
        for (int step = 0; step < steps; ++step) {
            const QStringList command = randomCommand(names, tags, files);
            const Outcome a = fast.run(command);
            const Outcome b = full.run(command);
            const QString where = QStringLiteral("seed %1, step %2: %3\n  start: %4")
                                      .arg(seed)
                                      .arg(step)
                                      .arg(shown(command), QString::fromUtf8(start));
            QVERIFY2(a.exitCode >= 0, qPrintable(where));
            QVERIFY2(a.exitCode == b.exitCode,
                     qPrintable(
                         where +
                         QStringLiteral("\n  exit %1 against %2").arg(a.exitCode).arg(b.exitCode)));
            QVERIFY2(a.out == b.out,
                     qPrintable(where + "\n  fast: " + a.out + "\n  full: " + b.out));
            QVERIFY2(a.err == b.err,
                     qPrintable(where + "\n  fast: " + a.err + "\n  full: " + b.err));
            QVERIFY2(a.data == b.data,
                     qPrintable(where + "\n  fast: " + a.data + "\n  full: " + b.data));
            // New names enter the pools, so later commands meet them.
            if (command.first() == QLatin1String("add-tag") && a.exitCode == 0)
                tags << command.mid(1);
            if (command.first() == QLatin1String("rename-tag") && a.exitCode == 0)
                tags << command.at(2);
            if (command.first() == QLatin1String("set") && a.exitCode == 0)
                files << command.at(1);
        }
    }
};

QTEST_GUILESS_MAIN(TestSamePaths)
#include "tst_samepaths.moc"
