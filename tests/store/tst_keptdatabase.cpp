// The database the program keeps in memory answers and writes as data.json
// read afresh does: random databases with hostile names, and random
// sequences of the windows' changes made on two copies, one kept in memory
// (as the program keeps it) and one read from the file at every call. After
// every change the answers, the looks and the bytes of data.json must agree.
// The seeds are fixed, so a failure repeats; its message says the seed and
// the step. A file of another shape than the program writes is not kept, and
// is answered as read.

#include "compactdatabase.h"
#include "compactops.h"
#include "fastpaths.h"
#include "jsontext.h"
#include "keptdatabase.h"
#include "storeerror.h"
#include "tagstore.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <boost/json.hpp>

namespace {

// Names that test the writer and the lookups: prefixes of each other,
// escapes, characters beyond ASCII and beyond U+FFFF, a space.
const QStringList kNames = {QStringLiteral("a"),      QStringLiteral("ab"),
                            QStringLiteral("b"),      QStringLiteral("标"),
                            QStringLiteral("标签"),   QStringLiteral("q\"\\"),
                            QStringLiteral("t\tn\n"), QStringLiteral("😀"),
                            QStringLiteral("a/b"),    QStringLiteral("x y"),
                            QStringLiteral("\u007f"), QStringLiteral("Ab")};

class Random {
public:
    explicit Random(quint32 seed) : generator_(seed) {}
    int below(int n) { return int(generator_.bounded(quint32(n))); }
    bool chance(int percent) { return below(100) < percent; }
    QString name() { return kNames[below(kNames.size())]; }
    QStringList names(int most) {
        QStringList out;
        for (int n = below(most + 1); n > 0; --n)
            out << name();
        return out;
    }

private:
    QRandomGenerator generator_;
};

boost::json::array arrayOf(const QStringList& names) {
    boost::json::array array;
    for (const QString& name : names)
        array.emplace_back(name.toStdString());
    return array;
}

// A database of the shape the program writes, not always consistent: files
// in `mark` that are not in `file_all`, tags in files that are not defined,
// repeated elements, empty lists.
QByteArray randomDatabase(Random& random) {
    QStringList tags = random.names(6);
    boost::json::object mark;
    for (const QString& tag : tags)
        mark[tag.toStdString()] = arrayOf(random.names(3));
    boost::json::object file;
    for (int i = random.below(8); i > 0; --i)
        file[random.name().toStdString()] = arrayOf(random.names(4));
    boost::json::object root;
    root["mark_all"] = arrayOf(tags);
    root["file_all"] = arrayOf(random.names(4));
    root["mark"] = std::move(mark);
    root["file"] = std::move(file);
    if (random.chance(30)) {
        // The members in another order, written another way.
        boost::json::object other;
        for (const char* key : {"file", "mark_all", "mark", "file_all"})
            other[key] = root[key];
        return QByteArray::fromStdString(boost::json::serialize(other));
    }
    return QByteArray::fromStdString(serialise(root));
}

QString textOf(const QStringList& list) {
    return '[' + list.join('|') + ']';
}
QString textOf(const std::optional<QStringList>& list) {
    return list ? textOf(*list) : QStringLiteral("none");
}
QString textOf(const TagRefusals& refusals) {
    QStringList out;
    for (const TagRefusal& refusal : refusals)
        out << QStringLiteral("%1:%2").arg(int(refusal.reason)).arg(refusal.tag);
    return textOf(out);
}
QString textOf(const FilesTagEdit& edit) {
    QStringList stored;
    for (const QStringList& list : edit.stored)
        stored << textOf(list);
    return textOf(edit.refused) + textOf(edit.tags) + textOf(stored);
}

// One copy of data.json and its store, kept in memory or not.
class Copy {
public:
    explicit Copy(bool kept) : store_(path()) {
        if (kept)
            store_.keepBetweenCalls();
    }
    QString path() const { return folder_.filePath(QStringLiteral("data.json")); }
    QString entries() const { return folder_.filePath(QStringLiteral("entries")); }
    TagStore& store() { return store_; }

    void write(const QByteArray& bytes) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // A folder whose entries are some of the names.
        QDir(entries()).removeRecursively();
        QDir().mkpath(entries());
        for (const QString& name : kNames)
            if (!name.contains('/') && !name.contains('\t') && !name.contains('\n') &&
                !name.contains('"') && !name.contains('\\') && !name.contains(QChar(0x7f))) {
                QFile entry(QDir(entries()).filePath(name));
                QVERIFY(entry.open(QIODevice::WriteOnly));
            }
    }
    QByteArray bytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    // Every look a window makes, as one text.
    QString looks() {
        QString out;
        const auto tryLook = [&](const auto& look) {
            try {
                out += look() + '\n';
            } catch (const StoreError& error) {
                out += "failed " + shown(error) + '\n';
            }
        };
        tryLook([&] { return textOf(store_.tags()); });
        tryLook([&] { return textOf(store_.recordedFiles().texts()); });
        for (const QString& name : kNames)
            tryLook([&] { return textOf(store_.tagsOfFile(name)); });
        tryLook([&] {
            const TagsWithFiles found = store_.tagsWithFiles(kNames.mid(0, 4));
            QString text = textOf(found.tags);
            for (const auto& tags : found.fileTags)
                text += textOf(tags);
            return text;
        });
        for (const QStringList& chosen :
             {QStringList{}, QStringList{"a"}, QStringList{"a", "标"}, QStringList{"nothing"}})
            tryLook([&] { return textOf(store_.filesWithAllTags(chosen)); });
        tryLook([&] { return textOf(store_.findFiles({{"a", "😀"}, {"b"}, true})); });
        tryLook([&] { return textOf(store_.findFiles({{}, {"ab"}, false})); });
        tryLook([&] {
            const QHash<QString, int> counts = store_.filesPerTag();
            QStringList texts;
            for (auto it = counts.begin(); it != counts.end(); ++it)
                texts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
            texts.sort();
            return textOf(texts);
        });
        tryLook([&] {
            const FolderSplit split = store_.listFolder(entries(), [](int) {});
            QStringList tagged = split.names(split.tagged);
            QStringList untagged = split.names(split.untagged);
            untagged.sort();
            return textOf(tagged) + textOf(untagged);
        });
        tryLook([&] { return textOf(store_.undefinedTags(kNames)); });
        return out;
    }

    // One of the windows' changes, its answer as a text.
    QString change(int kind, Random& random) {
        TagStore& store = store_;
        const QString name = random.name();
        const QString other = random.name();
        const QStringList names = random.names(3);
        try {
            switch (kind) {
            case 0: {
                QString out;
                for (const AddTagResult result : store.addTags(names))
                    out += QString::number(int(result));
                return out;
            }
            case 1:
                return textOf(store.deleteTags(names.mid(0, 2)));
            case 2:
                return QString::number(int(store.renameTag(name, other)));
            case 3:
                return textOf(store.setFileTags(name, names));
            case 4:
                return textOf(store.tagFiles(TagChange::Add, name, names));
            case 5:
                return textOf(store.editTagOfFiles(TagChange::Remove, name, names));
            case 6: {
                const DefinedTagEdit defined = store.defineTagForFiles(name, names);
                return QString::number(int(defined.definition)) + textOf(defined.edit);
            }
            default:
                store.updateDerivedLists();
                return QStringLiteral("saved");
            }
        } catch (const StoreError& error) {
            return "failed " + shown(error);
        }
    }

private:
    // The message, the same for either copy.
    QString shown(const StoreError& error) const {
        return QString(error.message()).replace(QDir::toNativeSeparators(folder_.path()), "<copy>");
    }

    QTemporaryDir folder_;
    TagStore store_;
};

} // namespace

class TestKeptDatabase : public QObject {
    Q_OBJECT

private slots:
    void keptAnswersAndWritesAsRead();
    void otherShapesAreReadAsBefore_data();
    void otherShapesAreReadAsBefore();
    void derivedListsSharedOutComeOutAsByOne();
    void lookingUpAfterEveryListReadsTheSame();
};

void TestKeptDatabase::keptAnswersAndWritesAsRead() {
    if (!fastPathsOn())
        QSKIP("with the fast paths off nothing is kept");
    for (quint32 seed = 1; seed <= 40; ++seed) {
        Random random(seed);
        Copy kept(true);
        Copy read(false);
        const QByteArray start = randomDatabase(random);
        kept.write(start);
        read.write(start);
        QVERIFY(KeptDatabase::of(kept.path()));
        for (int step = 0; step < 25; ++step) {
            const QString where = QStringLiteral("seed %1, step %2").arg(seed).arg(step);
            QCOMPARE(kept.looks(), read.looks());
            QVERIFY2(KeptDatabase::of(kept.path())->holdsTheFile(), qPrintable(where));
            const int kind = random.below(8);
            const quint32 changeSeed = quint32(random.below(1 << 30));
            Random forKept(changeSeed);
            Random forRead(changeSeed);
            const QString keptAnswer = kept.change(kind, forKept);
            const QString readAnswer = read.change(kind, forRead);
            QVERIFY2(keptAnswer == readAnswer,
                     qPrintable(where + ": " + keptAnswer + " / " + readAnswer));
            QVERIFY2(kept.bytes() == read.bytes(),
                     qPrintable(where + " (change " + QString::number(kind) + "):\n" +
                                kept.bytes() + "\n" + read.bytes()));
        }
    }
}

void TestKeptDatabase::otherShapesAreReadAsBefore_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("another member") << QByteArray(
        R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {}, "extra": 1})");
    QTest::newRow("a number among the tags") << QByteArray(
        R"({"mark_all": ["a", 2], "file_all": [], "mark": {"a": []}, "file": {}})");
    QTest::newRow("a key twice") << QByteArray(
        R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {"x": ["a"], "x": []}})");
    QTest::newRow("a file's tags that are no list") << QByteArray(
        R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}, "file": {"x": "a"}})");
    QTest::newRow("a list in a list") << QByteArray(
        R"({"mark_all": [["a"]], "file_all": [], "mark": {"a": []}, "file": {}})");
    QTest::newRow("a member missing")
        << QByteArray(R"({"mark_all": ["a"], "file_all": [], "mark": {"a": []}})");
    QTest::newRow("no JSON") << QByteArray(R"({"mark_all": ["a")");
}

// Such a file is answered, and changed, as the file read afresh is: with
// the same answers and the same failures.
void TestKeptDatabase::otherShapesAreReadAsBefore() {
    QFETCH(QByteArray, text);
    Copy kept(true);
    Copy read(false);
    kept.write(text);
    read.write(text);
    QCOMPARE(kept.looks(), read.looks());
    if (fastPathsOn())
        QVERIFY(!KeptDatabase::of(kept.path())->holdsTheFile());
    for (int kind = 0; kind < 8; ++kind) {
        Random forKept{quint32(kind)};
        Random forRead{quint32(kind)};
        QCOMPARE(kept.change(kind, forKept), read.change(kind, forRead));
        QCOMPARE(kept.bytes(), read.bytes());
    }
}

// The names of the lists are looked up a few megabytes at a time, while the
// text is read on: looked up after every list instead, with a look under way
// whenever a new name comes, the same database comes out, and the same
// files are refused.
// The derived lists of every file, brought up to date by several threads
// each with a few files and a few tags, come out as by one thread.
void TestKeptDatabase::derivedListsSharedOutComeOutAsByOne() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const auto written = [](const CompactDatabase& database) {
        const WrittenTextLayout text(database, 1);
        QByteArray bytes(int(text.size()), '\0');
        text.writeInto(bytes.data());
        return bytes;
    };
    int gained = 0;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        Random random(seed);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(randomDatabase(random));
        file.close();
        const std::unique_ptr<CompactDatabase> byOne = readCompact(path);
        const std::unique_ptr<CompactDatabase> sharedOut = readCompact(path);
        if (!byOne)
            continue;
        const bool added = updateDerivedLists(*byOne);
        QCOMPARE(updateDerivedLists(*sharedOut, 2), added);
        QCOMPARE(written(*sharedOut), written(*byOne));
        gained += added;
    }
    QVERIFY(gained > 0);
}

void TestKeptDatabase::lookingUpAfterEveryListReadsTheSame() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.json"));
    const auto written = [](const std::unique_ptr<CompactDatabase>& database) {
        if (!database)
            return QByteArray("none");
        const WrittenTextLayout text(*database, 1);
        QByteArray bytes(int(text.size()), '\0');
        text.writeInto(bytes.data());
        return bytes;
    };
    const auto check = [&](const QByteArray& text, const QString& what) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QCOMPARE(written(readCompact(path, 1)), written(readCompact(path)));
        QVERIFY2(written(readCompact(path, 1)) != "none" || !what.startsWith("seed"),
                 qPrintable(what));
    };
    for (quint32 seed = 1; seed <= 40; ++seed) {
        Random random(seed);
        check(randomDatabase(random), QStringLiteral("seed %1").arg(seed));
    }
    check(R"({"mark_all": [], "file_all": [], "mark": {"a": ["x"], "b": ["y"], "a": []},
              "file": {}})", QStringLiteral("a key of mark twice"));
    check(R"({"mark_all": [], "file_all": [], "mark": {}, "file": {"x": ["a"], "y": ["b"],
              "x": ["c"]}})", QStringLiteral("a key of file twice"));
    QVERIFY(!readCompact(path, 1));
}

QTEST_GUILESS_MAIN(TestKeptDatabase)
#include "tst_keptdatabase.moc"
