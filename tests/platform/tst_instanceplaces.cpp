// Where the running program's lock and channel live on a POSIX system: only
// in a folder of the user's own that no one else may enter, and never as
// something another user planted.

#include "instancechannel.h"
#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or clears an environment variable for as long as it lives.
class Environment {
public:
    Environment(const char* name, const QString& value) : name_(name), old_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~Environment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_ = false;
};

int modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                       : -1;
}

} // namespace

class TestInstancePlaces : public QObject {
    Q_OBJECT

private slots:
    void init() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
    }

    void placeOfTheChannel_data() {
        QTest::addColumn<QString>("runtime");     // how XDG_RUNTIME_DIR stands
        QTest::addColumn<QString>("cache");       // how the cache's folder of ours stands
        QTest::addColumn<QString>("expected");    // the folder used, under the test's home
        QTest::newRow("the runtime folder") << "private" << "" << "runtime";
        QTest::newRow("no runtime folder: the cache") << "unset" << "" << ".cache/quorvel-runtime";
        QTest::newRow("a runtime folder others may enter")
            << "shared" << "" << ".cache/quorvel-runtime";
        QTest::newRow("a runtime folder that is a link")
            << "link" << "" << ".cache/quorvel-runtime";
        QTest::newRow("the cache's folder a link: the home's")
            << "unset" << "link" << ".quorvel-runtime";
        QTest::newRow("the cache's folder another user's: the home's")
            << "unset" << "foreign" << ".quorvel-runtime";
        QTest::newRow("the cache's folder open to others: made private")
            << "unset" << "open" << ".cache/quorvel-runtime";
    }

    // The lock and the socket are in a folder of the user's own, mode 0700,
    // whatever else stands where the program looks: never the working
    // folder, never a folder another user made or may enter.
    void placeOfTheChannel() {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, expected);
        if (cache == "foreign" && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QDir home(home_->path());
        const QString runtimeFolder = home.filePath("runtime");
        const QString elsewhere = home.filePath("elsewhere");
        QVERIFY(home.mkpath("elsewhere"));
        if (runtime == "private" || runtime == "shared") {
            QVERIFY(home.mkpath("runtime"));
            QVERIFY(::chmod(QFile::encodeName(runtimeFolder), runtime == "shared" ? 0777 : 0700) ==
                    0);
        } else if (runtime == "link") {
            QVERIFY(::chmod(QFile::encodeName(elsewhere), 0700) == 0);
            QVERIFY(QFile::link(elsewhere, runtimeFolder));
        }
        const QString ours = home.filePath(".cache/quorvel-runtime");
        QVERIFY(home.mkpath(".cache"));
        if (cache == "link") {
            QVERIFY(QFile::link(elsewhere, ours));
        } else if (cache == "foreign" || cache == "open") {
            QVERIFY(home.mkpath(".cache/quorvel-runtime"));
            QVERIFY(::chmod(QFile::encodeName(ours), 0777) == 0);
            if (cache == "foreign")
                QVERIFY(::chown(QFile::encodeName(ours), 65534, 65534) == 0);
        }
        const Environment runtimeVariable("XDG_RUNTIME_DIR",
                                          runtime == "unset" ? QString() : runtimeFolder);
        const Environment cacheVariable("XDG_CACHE_HOME", QString());
        const Environment homeVariable("HOME", home_->path());

        const InstancePlaces places = instancePlaces(QStringLiteral("k"));

        QCOMPARE(places.problem, QString());
        const QString folder = home.filePath(expected);
        QCOMPARE(places.lockPath, QDir(folder).filePath("quorvel-k.lock"));
        QCOMPARE(places.channel, QDir(folder).filePath("quorvel-k.socket"));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(QFileInfo(folder).isSymLink(), false);
    }

    // A lock or a socket planted as a link makes the start run alone, and
    // says why, naming it; a later start does not hand its paths to it.
    void plantedLinksAreRefused_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("the lock") << "quorvel-%1.lock";
        QTest::newRow("the socket") << "quorvel-%1.socket";
    }

    void plantedLinksAreRefused() {
        QFETCH(QString, planted);
        const QString runtimeFolder = QDir(home_->path()).filePath("runtime");
        QVERIFY(QDir().mkpath(runtimeFolder));
        QVERIFY(::chmod(QFile::encodeName(runtimeFolder), 0700) == 0);
        const Environment runtimeVariable("XDG_RUNTIME_DIR", runtimeFolder);
        const QString data = QDir(home_->path()).filePath("data.json");

        // The key is the program's business: found from the places made.
        {
            const SingleInstance first(data);
            QCOMPARE(first.role(), SingleInstance::Role::First);
        }
        const QStringList made = QDir(runtimeFolder).entryList({"quorvel-*.lock"});
        QCOMPARE(made.size(), 1);
        const QString key = made.first().mid(8).chopped(5);
        const QString path = QDir(runtimeFolder).filePath(planted.arg(key));
        QFile::remove(path);
        QVERIFY(QFile::link(QDir(home_->path()).filePath("elsewhere"), path));

        const SingleInstance start(data);

        QCOMPARE(start.role(), SingleInstance::Role::Alone);
        QVERIFY2(start.problem().contains(path), qPrintable(start.problem()));
        QVERIFY(!start.handOver({"a"}, 200));
        QVERIFY(QFileInfo(path).isSymLink());
    }

private:
    std::unique_ptr<QTemporaryDir> home_;
};

QTEST_GUILESS_MAIN(TestInstancePlaces)
#include "tst_instanceplaces.moc"
