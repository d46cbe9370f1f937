// Times what a user waits for, on generated databases, and prints a table of
// medians with peak resident memory. Each scenario runs in a process of its
// own, so that its peak memory is its own.
//
//   quorvel_bench                 all scenarios, 1,000 / 10,000 / 100,000 files
//   quorvel_bench --runs N        repetitions per scenario (default 9)
//   quorvel_bench --million       also every action at 1,000,000 files (minutes)
//   quorvel_bench --changes [--rounds N]
//                                 only the changes, at 100,000 and 1,000,000 files,
//                                 against the floor of each round (minutes)
//   quorvel_bench --databases DIR take the databases from DIR (files-tags.json,
//                                 made by make_db.py) instead of generating them:
//                                 where python3 cannot be started, as under Wine
//   quorvel_bench --paired FILE   only quorvel-cli against Python on FILE

#include "add_window.h"
#include "apppaths.h"
#include "arrivingfiles.h"
#include "atomicwrite.h"
#include "canonicaltext.h"
#include "commonhelper.h"
#include "datafilelock.h"
#include "dbaccess.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "entrychange.h"
#include "interaction.h"
#include "jsondata.h"
#include "jsontext.h"
#include "keptdatabase.h"
#include "memberreader.h"
#include "folderlisting.h"
#include "operations.h"
#include "peakmemory.h"
#include "places.h"
#include "search_window.h"
#include "select_window.h"
#include "startupcheck.h"
#include "storelimits.h"
#include "tagstore.h"
#include "wholetext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#ifdef QUORVEL_BENCH_SIMDJSON
#include <simdjson.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

int runs = 9;
QString pregenerated;   // --databases
double firstRunMs = -1; // the first, cold run of the last measurement

// The folder the folder chooser answers with, and the text a text box
// answers with.
QString chosenFolder;
QString typedText;

// A box that blocked would stop the clock: every box is answered at once and
// reported on standard error.
class SilentInteraction final : public Interaction {
public:
    void notice(QWidget*, const QString& text) override {
        std::fprintf(stderr, "notice: %s\n", qPrintable(text));
    }
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    int choose(QWidget*, const QString&, const QString&, const QStringList&) override { return 0; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return chosenFolder; }
    int choosePath(QWidget*, const QString&, const QString&, const QStringList&) override {
        return 0;
    }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&,
                                   std::function<QString(const QString&)>) override {
        return typedText;
    }
    bool startDetached(const QString&, const QStringList&, QString*, const QString&) override {
        return true;
    }
    bool showItem(const QString&) override { return true; }
    bool openFile(const QString&, QString*) override { return true; }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Runs `prepare` (untimed) and `timed` `runs` times; returns the median in ms
// and keeps the first run's time, which pays for cold memory and caches.
// The longest the GUI thread went without handling its events while an
// action ran: a heartbeat every 2 ms, whose ticks come only when the thread
// turns to its events (a wait shown with the windows usable, a window
// painted); from the action's start to its first tick, between ticks, and
// from the last to its end. Of a window's action, the median of the runs;
// -1 for the others.
double blockedMs = -1;

class Heartbeat {
public:
    Heartbeat() {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(2);
        QObject::connect(&beat_, &QTimer::timeout, [this] { tick(); });
    }
    void begin() {
        clock_.start();
        last_ = 0;
        worst_ = 0;
        beat_.start();
    }
    double end() {
        tick();
        beat_.stop();
        return worst_ / 1e6;
    }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        worst_ = std::max(worst_, now - last_);
        last_ = now;
    }
    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

double measure(const std::function<void()>& timed, const std::function<void()>& prepare = {}) {
    std::vector<double> times;
    std::vector<double> blocked;
    Heartbeat heart;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        heart.begin();
        timed();
        blocked.push_back(heart.end());
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    firstRunMs = times.front();
    blockedMs = median(blocked);
    return median(times);
}

bool makeDatabase(const QString& path, int files, int tags) {
    if (!pregenerated.isEmpty())
        return QFile::copy(QStringLiteral("%1/%2-%3.json").arg(pregenerated).arg(files).arg(tags),
                           path);
    return QProcess::execute(QStringLiteral("python3"),
                             {QStringLiteral(MAKE_DB_SCRIPT), QString::number(files),
                              QString::number(tags), path}) == 0;
}

// Writes back what the set-up wrote or removed and lets the disk come to rest:
// where blocks freed are discarded at the journal's commit, the removal of a
// large file costs the next commit, the measured action's, tens of
// milliseconds or more.
void settleDisk() {
#ifdef Q_OS_UNIX
    ::sync();
#endif
    QThread::msleep(200);
}

// --- scenarios, each run in a child process: prints "<ms> <first ms> <peak MB>" ---
// Their set-up reads only what it needs, so that the peak is the action's.

// The first `count` names of `file`, read by a process of its own: a read
// of the names sees the whole file in place, which is not the action's
// memory.
QStringList taggedFileNames(int count) {
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--tagged-names"), appPaths().json_path, QString::number(count)});
    reader.waitForFinished(-1);
    QStringList found;
    for (const QByteArray& name : reader.readAllStandardOutput().split('\0'))
        if (!name.isEmpty())
            found.append(QString::fromUtf8(name));
    return found;
}

int taggedNamesMain(const QStringList& args) {
    const Database database = readMembers(args.value(0), {"file"});
    const std::size_t count = std::size_t(args.value(1).toInt());
    std::size_t written = 0;
    for (const auto& entry : database.at("file").get_object()) {
        if (written++ == count)
            break;
        std::fwrite(entry.key().data(), 1, entry.key().size(), stdout);
        std::fputc('\0', stdout);
    }
    return 0;
}

// A file already in `file`: re-tagging a known file is what most changes are.
QString taggedFileName() {
    return taggedFileNames(1).value(0);
}

QStringList definedTags() {
    return tagNames(readMembers(appPaths().json_path, {"mark_all"}));
}

// What passes between two actions of a user: the disk comes to rest, what
// the program notices meanwhile (data.json changed by another program) is
// delivered, and what it does in the background is done.
void userPause() {
    settleDisk();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    if (KeptDatabase* const kept = KeptDatabase::of(appPaths().json_path))
        kept->awaitLoad();
    TagStore::ofProgram().awaitHistory();
}

// One change of a file's tags as the editor and quorvel-cli make it: under
// the lock, read, set, with what it adds to file_all and mark, write.
double storeCycle() {
    int n = 0;
    const QString name = taggedFileName();
    return measure([&] {
        changeFileEntries(
            appPaths().json_path, {name},
            [&](Database& db) {
                setFileTags(db, name, {QStringLiteral("tag%1").arg(++n % 7)});
                return true;
            },
            false, DerivedLists::Extended);
    });
}

// The floor of a change: read the file, validate and parse it with the fastest
// reader at hand, and write the same bytes through the same durable replace.
double floorCycle() {
#ifdef QUORVEL_BENCH_SIMDJSON
    const QString path = appPaths().json_path;
    const std::string nativePath = QFile::encodeName(path).toStdString();
    simdjson::dom::parser parser;
    return measure([&] {
        simdjson::padded_string text;
        if (simdjson::padded_string::load(nativePath).get(text) ||
            parser.parse(text).error() != simdjson::SUCCESS)
            std::fprintf(stderr, "simdjson could not read %s\n", nativePath.c_str());
        if (replaceFileContents(path, text.data(), text.size()))
            std::fprintf(stderr, "the floor's write failed\n");
    });
#else
    return -1;
#endif
}

// The floor with nothing but the file's bytes: read them, and write the same
// through the same durable replace (a temporary file, flushed, renamed).
double plainFloorCycle() {
    const QString path = appPaths().json_path;
    return measure([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "the plain floor cannot read %s\n", qPrintable(path));
        const QByteArray text = file.readAll();
        file.close();
        if (replaceFileContents(path, text.constData(), std::size_t(text.size())))
            std::fprintf(stderr, "the plain floor's write failed\n");
    });
}

double pythonCycle() {
    const QByteArray out = [] {
        QProcess python;
        python.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             // The same change as the store's cycle, as durably: the lock,
             // the file's first name given one tag (and, as the store does,
             // entered in file_all and that tag's list of mark), a temporary
             // file flushed, renamed, its folder flushed.
             QStringLiteral("import json,os,sys,time,fcntl\n"
                            "p=sys.argv[1]; runs=int(sys.argv[2]); times=[]\n"
                            "folder=os.path.dirname(os.path.abspath(p))\n"
                            "for i in range(runs):\n"
                            "  t=time.perf_counter()\n"
                            "  with open(p+'.lock','a') as lock:\n"
                            "    fcntl.flock(lock, fcntl.LOCK_EX)\n"
                            "    with open(p,encoding='utf-8') as f: d=json.load(f)\n"
                            "    name=next(iter(d['file'])); tag='tag%d' % (i % 7)\n"
                            "    d['file'][name]=[tag]\n"
                            "    if name not in d['file_all']: d['file_all'].append(name)\n"
                            "    if tag in d['mark'] and name not in d['mark'][tag]: "
                            "d['mark'][tag].append(name)\n"
                            "    s=json.dumps(d)\n"
                            "    tmp=p+'.py-tmp'\n"
                            "    with open(tmp,'w',encoding='utf-8') as f:\n"
                            "      f.write(s); f.flush(); os.fsync(f.fileno())\n"
                            "    os.replace(tmp,p)\n"
                            "    dfd=os.open(folder,os.O_RDONLY); os.fsync(dfd); os.close(dfd)\n"
                            "  times.append((time.perf_counter()-t)*1000)\n"
                            "print(times[0]); times.sort(); print(times[len(times)//2])\n"),
             appPaths().json_path, QString::number(runs)});
        if (!python.waitForStarted()) // no python3 here: the row reads n/a
            return QByteArray();
        python.waitForFinished(-1);
        return python.readAllStandardOutput();
    }();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    if (lines.size() != 2)
        return -1;
    firstRunMs = lines[0].toDouble();
    return lines[1].toDouble();
}

// A person's input, delivered as events: a click on a button, a click or a
// double-click at the middle of a cell, scrolled into sight first.
void clickButton(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

QPoint cellInSight(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    QCoreApplication::processEvents();
    return view->visualRect(index).center();
}

void clickCellAt(QAbstractItemView* view, const QPoint& at) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

void doubleClickCellAt(QAbstractItemView* view, const QPoint& at) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// What a user waits for: the window shown, exposed and painted.
void showAndPaint(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "a window was not exposed\n");
    window.repaint();
}

// From the chosen folder to the painted table.
double folderListing(const QString& folder) {
    edit_window window;
    showAndPaint(window);
    // Each listing starts from a window at rest: the places the one before
    // records on its own thread are on the disk first.
    chosenFolder = folder;
    return measure(
        [&] {
            window.get_path();
            window.tableWidget->viewport()->repaint();
        },
        [&] { window.waitForRecording(); });
}

double folderWindowOpening() {
    return measure([] {
        edit_window window;
        showAndPaint(window);
    });
}

// Another program's change, made in a process of its own: a new file with
// `tags` that neither file_all nor mark knows, written and on the disk.
void tagElsewhere(const QString& name, const QStringList& tags) {
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--tag-elsewhere"), appPaths().json_path, name} + tags);
    other.waitForFinished(-1);
}

int recordPlacesMain(const QStringList& args) {
    const QString data = args.value(0);
    const QString folder = args.value(1);
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) {
                                   return name.startsWith(QLatin1String("new_"));
                               }),
                names.end());
    QFile::remove(placesPathFor(data));
    recordPlaces(data, names.mid(0, args.value(2).toInt()), folder);
    return 0;
}

int tagElsewhereMain(const QStringList& args) {
    const QString data = args.value(0);
    const QString name = args.value(1);
    const QStringList tags = args.mid(2);
    changeFileEntries(data, {name}, [&](Database& db) {
        setFileTags(db, name, tags);
        return true;
    });
    return 0;
}

// The folder window's save, which brings file_all and mark up to date: before
// each, as after a user's tagging elsewhere (another program, an older
// version), a new file has tags that neither knows.
double folderSave() {
    edit_window window;
    const QStringList tags = definedTags().mid(0, 2);
    int n = 0;
    window.show();
    return measure([&] { clickButton(window.pushButton_3); },
                   [&] {
                       tagElsewhere(QStringLiteral("saved_%1.jpg").arg(++n), tags);
                       userPause();
                   });
}

// The part of a folder listing that records where its tagged entries are,
// alone: the first time writes places.json, later ones find nothing new.
double recordingPlaces(const QString& folder) {
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    const FolderSplit split = splitFolderFromFile(appPaths().json_path, NameList::of(entries));
    QFile::remove(placesPathFor(appPaths().json_path));
    // As the folder window hands them over: the listed names as they are.
    return measure(
        [&] { recordPlacesUtf8(appPaths().json_path, split.views(split.tagged), folder); });
}

// A hover over a file name in the search window, once the window has looked
// up where the names were seen: what the GUI thread does for a tooltip.
double searchToolTip(const QString& folder) {
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    const FolderSplit split = splitFolderFromFile(appPaths().json_path, NameList::of(entries));
    recordPlacesUtf8(appPaths().json_path, split.views(split.tagged), folder);
    search_window window;
    showAndPaint(window);
    // Row 1 is a name that the folder holds (makeEntries).
    QWidget* viewport = window.listWidget->viewport();
    const QPoint at = window.listWidget->visualItemRect(window.listWidget->item(1)).center();
    const auto hover = [&] {
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
    };
    QElapsedTimer waited;
    waited.start();
    do {
        QThread::msleep(10);
        QCoreApplication::processEvents();
        hover();
    } while (!QToolTip::text().contains(QDir::toNativeSeparators(folder)) &&
             waited.elapsed() < 120000);
    if (!QToolTip::text().contains(QDir::toNativeSeparators(folder)))
        std::fprintf(stderr, "the search window did not look up where the names are\n");
    return measure(hover);
}

double searchThreeTags() {
    search_window window;
    window.search_by_markname();
    // Three tags that many files carry: the first tags of the first files.
    // (The database read for them is gone before the clock runs.)
    const QStringList tags = definedTags();
    window.listWidget_2->addItems({tags.value(0), tags.value(1), tags.value(2)});
    return measure([&] { window.start_search(); });
}

// A click on a tag in the search window's tag mode, to the window painted.
double searchTagClick() {
    search_window window;
    showAndPaint(window);
    clickButton(window.pushButton_2);
    const QPoint at = cellInSight(window.listWidget, window.listWidget->model()->index(0, 0));
    return measure(
        [&] {
            clickCellAt(window.listWidget, at);
            window.repaint();
        },
        [&] { clickButton(window.pushButton_4); });
}

double searchOpening() {
    return measure([] {
        search_window window;
        showAndPaint(window);
    });
}

double tagWindowOpening() {
    return measure([] {
        add_window window;
        showAndPaint(window);
    });
}

// From the folder window's button to the editor shown and painted, with a
// tagged entry highlighted as a click leaves it.
double editorOpening() {
    edit_window folderWindow;
    folderWindow.tableWidget->setRowCount(1);
    folderWindow.tableWidget->setItem(0, 0, new QTableWidgetItem(taggedFileName()));
    folderWindow.tableWidget->setCurrentCell(0, 0);
    folderWindow.show();
    return measure([&] {
        clickButton(folderWindow.pushButton_2);
        if (folderWindow.form)
            showAndPaint(*folderWindow.form);
    });
}

// Typing into a filter box, key by key, each key timed to the list painted
// again; the slowest key of a run counts, and the median of the runs.
double typingIntoFilter(QWidget& window, QAbstractItemView* list, const QString& typed) {
    showAndPaint(window);
    QLineEdit* filter = nullptr;
    for (QLineEdit* box : window.findChildren<QLineEdit*>())
        if (box->objectName().endsWith(QLatin1String("Filter")))
            filter = box;
    if (!filter) {
        std::fprintf(stderr, "no filter box\n");
        return -1;
    }
    std::vector<double> slowest;
    for (int i = 0; i < runs; ++i) {
        filter->clear();
        list->viewport()->repaint();
        double worst = 0;
        for (const QChar key : typed) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClicks(filter, QString(key));
            list->viewport()->repaint();
            worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        }
        slowest.push_back(worst);
    }
    firstRunMs = slowest.front();
    return median(slowest);
}

double filteringNames() {
    search_window window;
    return typingIntoFilter(window, window.listWidget, QStringLiteral("img_12"));
}

double filteringTags() {
    add_window window;
    return typingIntoFilter(window, window.tableWidget, QStringLiteral("tag12"));
}

double filteringEditorTags() {
    edit_file_window window;
    window.setFiles({{taggedFileName(), QStringLiteral("/nowhere")}});
    return typingIntoFilter(window, window.tableWidget, QStringLiteral("tag12"));
}

// Every entry of `folder` handed over at once, as a start with that many
// paths hands them, to the editor shown and painted.
double manyPathsArriving(const QString& folder) {
    QStringList paths;
    const QDir entries(folder);
    for (const QString& name : entries.entryList(QDir::Files))
        paths << entries.filePath(name);
    ArrivingFiles arrivals(nullptr);
    arrivals.start();
    return measure(
        [&] {
            arrivals.arrive(paths);
            if (!arrivals.editors().isEmpty())
                showAndPaint(*arrivals.editors().back());
        },
        [&] {
            // Each run opens an editor of its own, not the one gathering.
            for (edit_file_window* editor : arrivals.editors())
                editor->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
}

double editorDoubleClick() {
    edit_file_window window;
    window.label->setText(taggedFileName());
    window.show_chosen();
    showAndPaint(window);
    int row = 0;
    QPoint at;
    return measure(
        [&] {
            doubleClickCellAt(window.tableWidget, at);
            window.repaint();
        },
        [&] {
            userPause();
            at = cellInSight(window.tableWidget, window.tableWidget->model()->index(row++, 0));
        });
}

// quorvel-cli as a user runs it: one process that tags 10,000 files, half of
// them tagged already and half new, from a fresh copy of the database each time.
double cliTagTenThousand() {
    const QString tag = definedTags().value(1);
    QStringList arguments{QStringLiteral("--data"), appPaths().json_path, QStringLiteral("tag"),
                          tag};
    arguments += taggedFileNames(5000);
    for (int i = 0; i < 5000; ++i)
        arguments.append(QStringLiteral("new_%1.jpg").arg(i));
    QFile original(appPaths().json_path);
    original.open(QIODevice::ReadOnly);
    const QByteArray pristine = original.readAll();
    original.close();
    return measure(
        [&] {
            QProcess cli;
            cli.start(QStringLiteral(QUORVEL_CLI), arguments);
            if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
                std::fprintf(stderr, "quorvel-cli failed: %s\n",
                             cli.readAllStandardError().constData());
        },
        [&] { JsonData::write_data(pristine.toStdString()); });
}

// Start-up with the database as it is (`fresh`: none yet, so it is created).
// As the program starts: the main window painted, while data.json is
// checked off its thread; the time is to the paint, and the check's end is
// waited for before the next run.
double startToMainWindow(bool fresh) {
    std::unique_ptr<select_window> window;
    bool checked = true;
    const auto settle = [&] {
        while (!checked)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.reset();
    };
    const double ms = measure(
        [&] {
            window = std::make_unique<select_window>();
            checked = false;
            checkDataFileInTheBackground(window.get(), [&](std::optional<int>) { checked = true; });
            showAndPaint(*window);
        },
        [&] {
            settle();
            if (fresh)
                QFile::remove(appPaths().json_path);
        });
    settle();
    return ms;
}

// `quorvel-cli set` on one file, as a whole process.
// The tag window's three changes, each on a tag of its own: a new one added,
// a tag that files carry deleted or renamed, then the list shown again.
double tagWindowChange(const QString& change) {
    add_window window;
    showAndPaint(window);
    const QStringList tags = definedTags();
    int n = 0;
    return measure(
        [&] {
            if (change == QLatin1String("add")) {
                clickButton(window.pushButton);
            } else if (change == QLatin1String("delete")) {
                clickButton(window.pushButton_2);
            } else {
                // Through the tag's context menu, whose choice is not timed.
                window.rename_mark();
            }
            window.tableWidget->viewport()->repaint();
        },
        [&] {
            ++n;
            window.lineEdit->setText(QStringLiteral("added_%1").arg(n));
            window.label_5->setText(tags.value(n));
            // "删除" acts on the highlighted tag.
            const QList<QTableWidgetItem*> found =
                window.tableWidget->findItems(tags.value(n), Qt::MatchExactly);
            window.tableWidget->setCurrentItem(found.value(0));
            typedText = QStringLiteral("renamed_%1").arg(n);
            userPause();
        });
}

// A whole quorvel-cli process; `arguments` gives the command of each run.
double cliCommand(const std::function<QStringList(int)>& arguments,
                  const QString& program = QStringLiteral(QUORVEL_CLI)) {
    int n = 0;
    QStringList command;
    return measure(
        [&] {
            QProcess cli;
            cli.start(program, command);
            if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
                std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                             cli.readAllStandardError().constData());
        },
        [&] {
            command = arguments(++n);
            if (program == QLatin1String(QUORVEL_CLI))
                command = QStringList{QStringLiteral("--data"), appPaths().json_path} + command;
            settleDisk();
        });
}

// The command line's floor: a process started the same way that reads,
// parses with simdjson and writes the file back durably.
double cliFloor() {
#ifdef QUORVEL_CLI_FLOOR
    return cliCommand([](int) { return QStringList{appPaths().json_path}; },
                      QStringLiteral(QUORVEL_CLI_FLOOR));
#else
    return -1;
#endif
}

// `quorvel-cli sync` as after a user's tagging: before each, a new file has
// tags that neither file_all nor mark knows, written and on the disk.
double cliSync() {
    const QStringList tags = definedTags().mid(0, 2);
    int n = 0;
    return cliCommand([&](int) {
        const QString name = QStringLiteral("synced_%1.jpg").arg(++n);
        changeFileEntries(appPaths().json_path, {name}, [&](Database& db) {
            setFileTags(db, name, tags);
            return true;
        });
        return QStringList{QStringLiteral("sync")};
    });
}

// Where a change's time goes, part by part. A quorvel-cli process that reads
// nothing: its start and end.
double cliStart() {
    return measure([] {
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI), {QStringLiteral("--version")});
        if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
            std::fprintf(stderr, "quorvel-cli --version failed\n");
    });
}

// The lock every change holds, taken and let go.
double lockAlone() {
    return measure([] { const DataFileLock lock(appPaths().json_path); });
}

// The file seen whole and its written form checked and laid out, as every
// change made in the text begins.
double scanAlone() {
    return measure([] {
        const WholeText whole(appPaths().json_path);
        if (!scanCanonical(whole.text(), "file", kDeepestScanned, "mark"))
            std::fprintf(stderr, "data.json is not in the written form\n");
    });
}

double cliSet() {
    const QStringList arguments =
        QStringList{QStringLiteral("set"), taggedFileName()} + definedTags().mid(0, 2);
    return cliCommand([&](int) { return arguments; });
}

// The resident size of a window at rest after its first action and after its
// tenth: memory an action takes must go back when it ends. Printed in the
// place of the times.
double idleAfterActions(const QString& folder, const QString& window) {
    std::function<void()> action;
    std::unique_ptr<QWidget> held;
    if (window == QLatin1String("folder")) {
        auto* listing = new edit_window;
        held.reset(listing);
        chosenFolder = folder;
        action = [listing] {
            listing->get_path();
            listing->waitForRecording();
        };
    } else if (window == QLatin1String("search")) {
        // Each opening looks up every place recorded, off its thread, for
        // its tooltips: up to 500,000 names of `folder` seen there first,
        // recorded by a process of its own, whose memory is not this one's.
        QProcess recorder;
        recorder.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--record-places"), appPaths().json_path, folder,
                        QStringLiteral("500000")});
        recorder.waitForFinished(-1);
        action = [] {
            auto window = std::make_unique<search_window>();
            showAndPaint(*window);
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        };
    } else {
        auto* editor = new edit_file_window;
        held.reset(editor);
        editor->label->setText(taggedFileName());
        editor->show_chosen();
        action = [editor, row = 0]() mutable {
            editor->tab1_double_clicked(editor->tableWidget->model()->index(row++, 0));
        };
    }
    const auto atRest = [] {
        QCoreApplication::processEvents();
        return currentMegabytesOfThisProcess();
    };
    action();
    const double afterFirst = atRest();
    for (int i = 1; i < 10; ++i)
        action();
    firstRunMs = atRest(); // after the tenth
    return afterFirst;
}

int runScenario(const QString& name, const QString& folder, const QString& extra) {
    static SilentInteraction silent;
    setInteraction(&silent);
    setAppPaths(AppPaths::forFolder(folder));
    const std::map<QString, std::function<double()>> scenarios = {
        {"store", storeCycle},
        {"python", pythonCycle},
        {"floor", floorCycle},
        {"floor-plain", plainFloorCycle},
        {"search-tag-click", searchTagClick},
        {"folder", [&] { return folderListing(extra); }},
        {"places", [&] { return recordingPlaces(extra); }},
        {"search", searchThreeTags},
        {"search-tooltip", [&] { return searchToolTip(extra); }},
        {"search-open", searchOpening},
        {"tags-open", tagWindowOpening},
        {"editor-open", editorOpening},
        {"editor-click", editorDoubleClick},
        {"arrivals", [&] { return manyPathsArriving(extra); }},
        {"filter-names", filteringNames},
        {"filter-tags", filteringTags},
        {"editor-filter", filteringEditorTags},
        {"cli-tag", cliTagTenThousand},
        {"cli-set", cliSet},
        {"tags-add", [] { return tagWindowChange(QStringLiteral("add")); }},
        {"tags-delete", [] { return tagWindowChange(QStringLiteral("delete")); }},
        {"tags-rename", [] { return tagWindowChange(QStringLiteral("rename")); }},
        {"cli-add-tag",
         [] {
             return cliCommand([](int n) {
                 return QStringList{"add-tag", QStringLiteral("added_%1").arg(n)};
             });
         }},
        {"cli-delete-tag",
         [] {
             const QStringList tags = definedTags();
             return cliCommand([tags](int n) { return QStringList{"delete-tag", tags.value(n)}; });
         }},
        {"cli-rename-tag",
         [] {
             const QStringList tags = definedTags();
             return cliCommand([tags](int n) {
                 return QStringList{"rename-tag", tags.value(n),
                                    QStringLiteral("renamed_%1").arg(n)};
             });
         }},
        {"cli-sync", cliSync},
        {"cli-floor", cliFloor},
        {"cli-start", cliStart},
        {"lock", lockAlone},
        {"scan", scanAlone},
        {"start", [] { return startToMainWindow(true); }},
        {"start-full", [] { return startToMainWindow(false); }},
        {"folder-open", folderWindowOpening},
        {"folder-save", folderSave},
        {"idle-folder", [&] { return idleAfterActions(extra, QStringLiteral("folder")); }},
        {"idle-editor", [&] { return idleAfterActions(extra, QStringLiteral("editor")); }},
        {"idle-search", [&] { return idleAfterActions(extra, QStringLiteral("search")); }},
    };
    const auto scenario = scenarios.find(name);
    if (scenario == scenarios.end())
        return 2;
    // The windows' scenarios run as in the program, whose store keeps what it
    // can between calls from its start on.
    bool windows = false;
    for (const char* kind : {"tags-", "editor-", "folder-", "search", "idle-", "filter-"})
        windows = windows || name.startsWith(QLatin1String(kind));
    if (windows) {
        TagStore::ofProgram().keepBetweenCalls();
        // As the program paints them: with its style sheet.
        try {
            qApp->setStyleSheet(CommonHelper::readQss(QStringLiteral(QUORVEL_SHEET)));
        } catch (const StyleSheetError&) {
            std::fprintf(stderr, "the style sheet %s cannot be read\n", QUORVEL_SHEET);
        }
    }
    const double ms = scenario->second();
    if (!windows)
        blockedMs = -1;
    const double peak = name == QLatin1String("python") || name.startsWith(QLatin1String("cli-"))
                            ? peakMegabytesOfChildren()
                            : peakMegabytesOfThisProcess();
    std::printf("%.2f %.2f %.1f %.2f\n", ms, firstRunMs, peak, blockedMs);
    return 0;
}

// --- the driver ----------------------------------------------------------------

struct Figure {
    double ms = -1;
    double firstMs = -1;
    double peakMb = -1;
    double blockedMs = -1; // see blockedMs: the windows' actions only
};

Figure inChild(const QString& scenario, const QString& folder, const QString& extra = {},
               int runsOfIt = runs) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--scenario"), scenario, folder, extra, QStringLiteral("--runs"),
                 QString::number(runsOfIt)});
    child.waitForFinished(-1);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 4)
        return {};
    return {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
}

QString cell(double value, int precision = 1) {
    return value < 0 ? QStringLiteral("n/a") : QString::number(value, 'f', precision);
}

// The largest peak of our own scenarios at each size, for the ratio to the
// file's size.
std::map<QString, double> largestPeakMb;

// One row of the table: what, files, median, first, peak, goal.
constexpr const char* kRowFormat = "| %-53s | %7s | %9s | %8s | %7s | %-25s |\n";

void row(const QString& what, const QString& size, const Figure& figure, const QString& goal,
         bool ours = true) {
    if (ours)
        largestPeakMb[size] = std::max(largestPeakMb[size], figure.peakMb);
    std::printf(kRowFormat, qPrintable(what), qPrintable(size), qPrintable(cell(figure.ms)),
                qPrintable(cell(figure.firstMs)), qPrintable(cell(figure.peakMb, 0)),
                qPrintable(goal));
    if (figure.blockedMs >= 0)
        std::printf(kRowFormat, "  the GUI thread's longest stretch without its events",
                    qPrintable(size), qPrintable(cell(figure.blockedMs)), "", "", "< 50 ms");
    std::fflush(stdout);
}

void ratioRow(const char* what, const QString& size, double numerator, double denominator,
              const char* goal) {
    const QString ratio = numerator > 0 && denominator > 0
                              ? QString::number(numerator / denominator, 'f', 3)
                              : QStringLiteral("n/a");
    std::printf(kRowFormat, what, qPrintable(size), qPrintable(ratio), "", "", goal);
    std::fflush(stdout);
}

double timedProcess(const QString& program, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// `quorvel-cli set` against the same load-change-dump-write in the system's
// Python, each timed as a whole process, in pairs (A B A B ...) on fresh copies
// of the same file, so that drift of the machine's speed hits both alike. The
// two must leave the same bytes.
void cliAgainstPython(const QString& data, const QString& folder) {
    const QString python = QStringLiteral("/usr/bin/python3");
    const QByteArray pristine = contentsOf(data);
    QString name;
    QStringList tags;
    {
        // Not held while the processes start: forking a larger parent takes
        // longer, for both alike.
        const Database db = JsonData::read_file(data);
        name = dbaccess::toQString(dbaccess::map(db, "file").begin()->key());
        tags = tagNames(db).mid(0, 2);
    }
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/data.json");
    // The copy, and the removal of the one before, are on the disk before
    // the clock runs: that is the set-up's work, which the next durable write
    // (ours) would otherwise wait for and Python's, which does not flush,
    // would not.
    const auto fresh = [&] {
        QFile::remove(copy);
        QFile file(copy);
        file.open(QIODevice::WriteOnly);
        file.write(pristine);
        file.close();
        settleDisk();
    };
    // The same change as quorvel-cli's, as durably: under the lock, the
    // file's tags set and the file entered in file_all and in its tags'
    // lists of mark, a temporary file flushed, renamed, its folder flushed.
    const QString script = QStringLiteral(
        "import json,os,sys,fcntl\n"
        "p,name,tags=sys.argv[1],sys.argv[2],sys.argv[3:]\n"
        "folder=os.path.dirname(os.path.abspath(p))\n"
        "with open(p+'.lock','a') as lock:\n"
        "  fcntl.flock(lock, fcntl.LOCK_EX)\n"
        "  with open(p,encoding='utf-8') as f: d=json.load(f)\n"
        "  d['file'][name]=tags\n"
        "  if name not in d['file_all']: d['file_all'].append(name)\n"
        "  for t in tags:\n"
        "    if t in d['mark'] and name not in d['mark'][t]: d['mark'][t].append(name)\n"
        "  s=json.dumps(d)\n"
        "  tmp=p+'.py-tmp'\n"
        "  with open(tmp,'w',encoding='utf-8') as f:\n"
        "    f.write(s); f.flush(); os.fsync(f.fileno())\n"
        "  os.replace(tmp,p)\n"
        "  dfd=os.open(folder,os.O_RDONLY); os.fsync(dfd); os.close(dfd)\n");
    std::vector<double> ours, theirs;
    bool identical = true;
    const bool havePython = QFileInfo::exists(python);
    for (int pair = 0; pair < std::max(7, runs); ++pair) {
        fresh();
        ours.push_back(timedProcess(
            QStringLiteral(QUORVEL_CLI),
            QStringList{QStringLiteral("--data"), copy, QStringLiteral("set"), name} + tags));
        const QByteArray ourBytes = contentsOf(copy);
        if (!havePython)
            continue;
        fresh();
        theirs.push_back(
            timedProcess(python, QStringList{QStringLiteral("-c"), script, copy, name} + tags));
        identical = identical && contentsOf(copy) == ourBytes;
    }
    const QString size = QStringLiteral("100000");
    row(QStringLiteral("quorvel-cli set (whole process, paired)"), size,
        {median(ours), ours.front(), -1}, QStringLiteral("<= 1/10 Python"));
    if (!havePython)
        return;
    row(QStringLiteral("  /usr/bin/python3 set (whole process, paired)"), size,
        {median(theirs), theirs.front(), -1}, QString());
    ratioRow(identical ? "  ratio of the medians (same bytes)" : "  ratio (BYTES DIFFER)", size,
             median(ours), median(theirs), "<= 0.100");
}

// What the program holds before any action: its main window shown over an
// empty database, libraries and fonts mapped in. Measured once.
double programAtRestMb(const QTemporaryDir& work) {
    static double atRest = -1;
    if (atRest < 0) {
        const QString empty = work.filePath(QStringLiteral("empty"));
        QDir().mkpath(empty);
        atRest = inChild(QStringLiteral("start"), empty).peakMb;
    }
    return atRest;
}

// The largest peak at `size` against the file's size, as it is and less the
// program at rest, which does not grow with the file. The goal is set at a
// million files: below that the program at rest outweighs the file.
void peakRows(const QString& size, double fileMb, double atRestMb) {
    std::printf(kRowFormat, "data.json size, MB; largest peak above, MB", qPrintable(size),
                qPrintable(cell(fileMb)), "", qPrintable(cell(largestPeakMb[size], 0)), "");
    ratioRow("  largest peak / file size", size, largestPeakMb[size], fileMb,
             size == QLatin1String("1000000") ? "<= 3" : "");
    std::printf(kRowFormat, "  program at rest (main window, empty database), MB", qPrintable(size),
                "", "", qPrintable(cell(atRestMb, 0)), "");
    ratioRow("  (largest peak - program at rest) / file size", size, largestPeakMb[size] - atRestMb,
             fileMb, "");
}

void tableHeader(const char* goal) {
    std::printf(kRowFormat, "what", "files", "median ms", "first ms", "peak MB", goal);
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(55, '-').constData(),
                QByteArray(9, '-').constData(), QByteArray(11, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(9, '-').constData(),
                QByteArray(27, '-').constData());
}

// A folder of `files` empty entries: half of them tagged names from the
// database at `data`, half new ones.
void makeEntries(const QString& entries, const QString& data, int files) {
    QDir().mkpath(entries);
    const QStringList tagged = recordedFileNames(JsonData::read_file(data));
    for (int i = 0; i < files; ++i)
        QFile(i % 2 ? entries + QLatin1Char('/') + tagged.at(i)
                    : entries + QStringLiteral("/new_%1.jpg").arg(i))
            .open(QIODevice::WriteOnly);
}

// What a user does with a window or the command line, timed at 100,000 files
// and, with --million, again at 1,000,000.
struct Action {
    const char* scenario;
    const char* what;
    const char* goal;
    bool change = false; // writes data.json: at most 1.5 times the floor of its run

    // The command line is a process of its own, so its goal is set against a
    // process floor (--changes); beside the floor here it is shown alone.
    bool commandLine() const { return QByteArray(scenario).startsWith("cli-"); }
    const char* floorGoal() const { return commandLine() ? "goal: --changes" : "<= 1.5"; }
};
const Action kActions[] = {
    {"start-full", "start to main window shown, with this database", "< 300 ms"},
    {"folder-open", "folder window: opening", "< 300 ms"},
    {"search-open", "search window: opening, every name", "< 400 ms"},
    {"search", "search window: tag search, three tags", "< 100 ms"},
    {"search-tag-click", "search window: a click on a tag in tag mode", "< 100 ms"},
    {"tags-open", "tag window: opening, 1,000 tags", "< 300 ms"},
    {"editor-open", "file tag editor: opening, 1,000 tags", "< 150 ms"},
    {"filter-names", "search window: filter names, slowest key of 6", "< 50 ms"},
    {"filter-tags", "tag window: filter 1,000 tags, slowest key of 5", "< 50 ms"},
    {"editor-filter", "file tag editor: filter 1,000 tags, slowest key of 5", "< 50 ms"},
    {"editor-click", "file tag editor: one double-click that writes", "< 150 ms", true},
    {"folder-save", "folder window: save", "", true},
    {"cli-set", "quorvel-cli set, one file (whole process)", "", true},
    {"tags-add", "tag window: add a tag", "", true},
    {"tags-delete", "tag window: delete a tag that files carry", "", true},
    {"tags-rename", "tag window: rename a tag that files carry", "", true},
    {"cli-add-tag", "quorvel-cli add-tag (whole process)", "", true},
    {"cli-delete-tag", "quorvel-cli delete-tag (whole process)", "", true},
    {"cli-rename-tag", "quorvel-cli rename-tag (whole process)", "", true},
    {"cli-sync", "quorvel-cli sync, a new file to add (whole process)", "", true},
    {"cli-tag", "quorvel-cli: tag 10,000 files at once (whole process)", "", true},
};

// A copy of the database as generated, beside the folders of the run.
QString pristineCopyOf(const QTemporaryDir& work, const QString& data, int files) {
    const QString copy = work.filePath(QStringLiteral("pristine%1.json").arg(files));
    QFile::remove(copy);
    QFile::copy(data, copy);
    return copy;
}

// Puts `pristine` back in the place of `data`, on the disk before anything is
// timed.
void restoreFrom(const QString& pristine, const QString& data) {
    QFile::remove(data);
    QFile::copy(pristine, data);
    settleDisk();
}

constexpr int kGrowthRounds = 3;

// Each window action at 1,000,000 files against the same action on an empty
// database, timed in the same run: a look within 100 ms of it, a change
// within the durable-write floor plus 100 ms, and neither holding the GUI
// thread for more than 50 ms.
void againstAnEmptyDatabase(const QTemporaryDir& work, const QString& folder,
                            const QString& pristine, double plainFloorMs) {
    const QString empty = work.filePath(QStringLiteral("db0"));
    QDir().mkpath(empty);
    const QString emptyData = empty + QStringLiteral("/data.json");
    const QString emptyText = work.filePath(QStringLiteral("pristine0.json"));
    JsonData::write_file(emptyText, kEmptyDatabaseText);
    // The machine's speed drifts over the minutes a run takes: each change is
    // set against the plain floor timed right before it, not the one of the
    // run's start, which the heading still shows.
    std::printf("\nAt 1,000,000 files against an empty database, each in the same run; blocked = "
                "the GUI thread's longest\nstretch without its events. Goals: a look within "
                "100 ms of the empty database's, a change within\nthe plain floor timed right "
                "before it plus 100 ms (at the start of this size: %.1f ms),\nand blocked below "
                "50 ms.\n\n",
                plainFloorMs);
    const char* format = "| %-52s | %-9s | %-9s | %-11s | %-9s | %-4s |\n";
    std::printf(format, "action", "1,000,000", "empty", "goal (ms)", "blocked", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(54, '-').constData(),
                QByteArray(11, '-').constData(), QByteArray(11, '-').constData(),
                QByteArray(13, '-').constData(), QByteArray(11, '-').constData(),
                QByteArray(6, '-').constData());
    for (const Action& action : kActions) {
        if (action.commandLine())
            continue; // the command line has its own floor (--changes)
        restoreFrom(pristine, folder + QStringLiteral("/data.json"));
        const double floorMs =
            action.change ? inChild(QStringLiteral("floor-plain"), folder).ms : plainFloorMs;
        restoreFrom(pristine, folder + QStringLiteral("/data.json"));
        const Figure large = inChild(QLatin1String(action.scenario), folder);
        restoreFrom(emptyText, emptyData);
        const Figure none = inChild(QLatin1String(action.scenario), empty);
        const double goal = action.change ? floorMs + 100 : none.ms + 100;
        const bool met = large.ms >= 0 && large.ms <= goal && large.blockedMs < 50;
        std::printf(format, action.what, qPrintable(cell(large.ms)), qPrintable(cell(none.ms)),
                    qPrintable(QStringLiteral("<= %1").arg(goal, 0, 'f', 1)),
                    qPrintable(cell(large.blockedMs)), met ? "yes" : "no");
        std::fflush(stdout);
    }
}

// Every action again at 1,000,000 files, with its growth from 100,000: ten
// times the files may take at most as many times longer as the file grew.
bool atAMillion(const QTemporaryDir& work, std::map<std::string, Figure>& at100k) {
    const int files = 1000000;
    const QString size = QString::number(files);
    const QString folder = work.filePath(QStringLiteral("db%1").arg(files));
    QDir().mkpath(folder);
    const QString data = folder + QStringLiteral("/data.json");
    if (!makeDatabase(data, files, 1000)) {
        std::printf("cannot generate the database of 1,000,000 files\n");
        return false;
    }
    const QString entries = work.filePath(QStringLiteral("folder%1").arg(files));
    makeEntries(entries, data, files);
    const QString pristine = pristineCopyOf(work, data, files);
    std::printf("\nAt 1,000,000 files: %d rounds of %d runs, each between rounds at 100,000;\n"
                "median = the median of the rounds' medians; growth = that at 1,000,000 / that "
                "at 100,000;\nrounds = the lowest and highest growth of one round against the "
                "rounds at 100,000 beside it.\n\n",
                kGrowthRounds, runs);
    tableHeader("goal at 1,000,000");
    // Growth is taken against the same action at 100,000 files timed again
    // just before and just after, not minutes earlier: the machine's speed
    // drifts, and the two medians should see the same machine.
    const QString folder100k = work.filePath(QStringLiteral("db100000"));
    const QString entries100k = work.filePath(QStringLiteral("folder"));
    // Each starts from the database as generated: an action that wrote before
    // (a tag given, a file saved) would find nothing to do the second time.
    const QString pristine100k = work.filePath(QStringLiteral("pristine100000.json"));
    const auto fromPristine = [&](const char* scenario, const QString& in, const QString& from,
                                  const QString& extra) {
        restoreFrom(from, in + QStringLiteral("/data.json"));
        return inChild(QLatin1String(scenario), in, extra);
    };
    // Three rounds at 1,000,000, each between rounds at 100,000, and the
    // median round of each size: a slow moment of the disk then spoils one
    // round, not the ratio. Each round's own growth (against the rounds at
    // 100,000 beside it) is kept too, to show how far they spread.
    std::map<std::string, std::pair<double, double>> roundGrowths; // lowest, highest
    const auto growing = [&](const char* scenario, const QString& extra, const QString& extra100k) {
        const auto small = [&] {
            return fromPristine(scenario, folder100k, pristine100k, extra100k);
        };
        const auto large = [&] { return fromPristine(scenario, folder, pristine, extra); };
        std::vector<double> smallMs{small().ms};
        std::vector<double> largeMs;
        Figure figure;
        for (int round = 0; round < kGrowthRounds; ++round) {
            const Figure measured = large();
            if (round == 0)
                figure = measured; // its first, cold run is the one shown
            figure.peakMb = std::max(figure.peakMb, measured.peakMb);
            largeMs.push_back(measured.ms);
            smallMs.push_back(small().ms);
        }
        at100k[scenario].ms = median(smallMs);
        figure.ms = median(largeMs);
        std::vector<double> growths;
        for (std::size_t round = 0; round < largeMs.size(); ++round)
            growths.push_back(largeMs[round] / ((smallMs[round] + smallMs[round + 1]) / 2));
        roundGrowths[scenario] = {*std::min_element(growths.begin(), growths.end()),
                                  *std::max_element(growths.begin(), growths.end())};
        return figure;
    };
    // How far the rounds of a growth row spread.
    const auto roundsOf = [&](const char* scenario) {
        const std::pair<double, double> spread = roundGrowths[scenario];
        return QStringLiteral("rounds %1-%2")
            .arg(spread.first, 0, 'f', 1)
            .arg(spread.second, 0, 'f', 1)
            .toUtf8();
    };
    // Linear: the time grows no more than the file does. The generated names
    // are longer at a million files, so the file grows a little more than
    // ten times.
    const double fileGrowth = QFileInfo(data).size() / at100k["file size"].ms;
    const auto growthGoal = [&](const char* scenario) {
        return QStringLiteral("<=%1; ").arg(fileGrowth, 0, 'f', 2).toUtf8() + roundsOf(scenario);
    };
    const auto both = [&](const char* scenario, const char* what, const QString& extra,
                          const QString& extra100k) {
        const Figure figure = growing(scenario, extra, extra100k);
        row(QLatin1String(what), size, figure, QStringLiteral("< 1500 ms"));
        ratioRow("  growth from 100,000", size, figure.ms, at100k[scenario].ms,
                 growthGoal(scenario).constData());
        return figure;
    };
    const Figure store = growing("store", QString(), QString());
    row(QStringLiteral("change cycle (lock, read, set tags, serialise, write)"), size, store,
        QStringLiteral("< 1500 ms"));
    const Figure floor = growing("floor", QString(), QString());
    row(QStringLiteral("  floor: read, simdjson parse, same durable write"), size, floor, QString(),
        false);
    ratioRow("  cycle / floor", size, store.ms, floor.ms, "<= 1.5");
    const Figure plainFloor = growing("floor-plain", QString(), QString());
    row(QStringLiteral("  plain floor: read, same durable write, no parse"), size, plainFloor,
        QString(), false);
    ratioRow("  cycle / plain floor", size, store.ms, plainFloor.ms, "");
    // How this machine's disk and memory grow alone: the floor is all reading
    // and writing, and an action that writes the file cannot grow less.
    ratioRow("  cycle's growth from 100,000", size, store.ms, at100k["store"].ms,
             growthGoal("store").constData());
    ratioRow("  floor's growth from 100,000", size, floor.ms, at100k["floor"].ms,
             roundsOf("floor").constData());
    ratioRow("  data.json's growth from 100,000", size, QFileInfo(data).size(),
             at100k["file size"].ms, "(the file)");
    both("folder", "folder window: list 1,000,000 entries", entries, entries100k);
    const double floorGrowth = floor.ms / at100k["floor"].ms;
    for (const Action& action : kActions) {
        const Figure figure = both(action.scenario, action.what, QString(), QString());
        if (!action.change)
            continue;
        ratioRow("  against the floor above", size, figure.ms, floor.ms, action.floorGoal());
        ratioRow("  its growth against the floor's", size, figure.ms / at100k[action.scenario].ms,
                 floorGrowth, "<= 1.1");
    }
    againstAnEmptyDatabase(work, folder, pristine, plainFloor.ms);
    // Ten openings of the search window, each looking up where 500,000
    // recorded names are, leave the program no larger than the first.
    restoreFrom(pristine, data);
    const Figure idle = inChild(QStringLiteral("idle-search"), folder, entries);
    largestPeakMb[size] = std::max(largestPeakMb[size], idle.peakMb);
    std::printf(kRowFormat, "search window at rest, MB after 1 / 10 openings",
                qPrintable(size), qPrintable(cell(idle.ms)), qPrintable(cell(idle.firstMs)),
                qPrintable(cell(idle.peakMb, 0)), "500k places; <= 1.05x 1st");
    ratioRow("  ratio after 10 / after 1", size, idle.firstMs, idle.ms, "<= 1.05");
    peakRows(size, QFileInfo(data).size() / (1024.0 * 1024.0), programAtRestMb(work));
    return true;
}

// A virtual machine may hand the memory it frees back to its host, which
// then gives it out again page by page: a write that needs 140 MB of new
// file pages after a pause waits for that, while one of 14 MB finds pages
// at hand. The rows at a million files that write the file then vary far
// more than the others, and the reader of the table should know.
void noteMemoryGivenBack() {
#ifdef Q_OS_UNIX
    QFile order(QStringLiteral("/sys/module/page_reporting/parameters/page_reporting_order"));
    if (!QFileInfo::exists(QStringLiteral("/sys/bus/virtio/drivers/virtio_balloon")) ||
        !order.open(QIODevice::ReadOnly))
        return;
    const double blockMb =
        std::ldexp(sysconf(_SC_PAGESIZE), order.readAll().trimmed().toInt()) / (1024.0 * 1024.0);
    std::printf("This machine gives the memory it frees back to its host (virtio balloon, free "
                "blocks of %g MB):\na write that needs much new memory after a pause may wait "
                "on the host.\n",
                blockMb);
#endif
}

// The changes alone, at 100,000 and 1,000,000 files, each against the floor
// of its own round, and its growth against the floor's growth. Every round
// runs each scenario in a fresh process on the database as generated, at
// both sizes in turn, so that a slow moment of the machine spoils one round
// of all alike; the median is that of the rounds' medians, and the rounds'
// lowest and highest show the noise. Then the parts a change is made of.
int changesOnly(int rounds) {
    QTemporaryDir work;
    const int sizes[] = {100000, 1000000};
    // Fewer runs of a change at a million files, which takes seconds.
    const int runsAt[] = {runs, std::min(runs, 3)};
    QString folders[2], pristines[2];
    for (int k = 0; k < 2; ++k) {
        folders[k] = work.filePath(QStringLiteral("db%1").arg(sizes[k]));
        QDir().mkpath(folders[k]);
        if (!makeDatabase(folders[k] + QStringLiteral("/data.json"), sizes[k], 1000)) {
            std::printf("cannot generate the database (python3 and make_db.py are needed)\n");
            return 1;
        }
        pristines[k] = pristineCopyOf(work, folders[k] + QStringLiteral("/data.json"), sizes[k]);
    }
    struct Scenario {
        const char* name;
        const char* what;
        bool change;
        bool process = false; // a command line's: against the process floor
    };
    // The floors first: a change in the program against the first, a
    // command-line process against the second, started the same way.
    const Scenario scenarios[] = {
        {"floor", "floor: read, simdjson parse, same durable write", false},
        {"cli-floor", "process floor: the same, a process started so", false, true},
        {"tags-add", "tag window: add a tag", true},
        {"tags-delete", "tag window: delete a tag that files carry", true},
        {"tags-rename", "tag window: rename a tag that files carry", true},
        {"cli-add-tag", "quorvel-cli add-tag", true, true},
        {"cli-delete-tag", "quorvel-cli delete-tag", true, true},
        {"cli-rename-tag", "quorvel-cli rename-tag", true, true},
        {"cli-sync", "quorvel-cli sync, a new file to add", true, true},
        {"cli-set", "quorvel-cli set, one file", true, true},
        {"folder-save", "folder window: save", true},
        {"editor-click", "file tag editor: a double-click that writes", true},
        {"cli-start", "  part: quorvel-cli starting and ending alone", false},
        {"lock", "  part: the lock taken and let go", false},
        {"scan", "  part: data.json seen and its form checked", false},
    };
    constexpr int kScenarios = sizeof(scenarios) / sizeof(scenarios[0]);
    // [scenario][size] -> each round's median
    std::vector<double> medians[kScenarios][2];
    std::printf("%d rounds; each round's median of %d runs at 100,000 files and %d at "
                "1,000,000,\neach scenario in a fresh process on the database as generated.\n\n",
                rounds, runsAt[0], runsAt[1]);
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < kScenarios; ++i) {
                restoreFrom(pristines[k], folders[k] + QStringLiteral("/data.json"));
                medians[i][k].push_back(
                    inChild(QLatin1String(scenarios[i].name), folders[k], QString(), runsAt[k]).ms);
            }

    const auto spread = [](const std::vector<double>& values) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        return QStringLiteral("%1 (%2-%3)")
            .arg(median(values), 0, 'f', 1)
            .arg(*low, 0, 'f', 1)
            .arg(*high, 0, 'f', 1);
    };
    // The ratio of each round to its floor in the same round.
    const auto floorOf = [&](int i) { return scenarios[i].process ? 1 : 0; };
    const auto ratios = [&](int i, int k) {
        std::vector<double> each;
        for (int round = 0; round < rounds; ++round)
            each.push_back(medians[i][k][round] / medians[floorOf(i)][k][round]);
        return each;
    };
    const char* format = "| %-46s | %-22s | %-17s | %-22s | %-17s | %-6s | %-7s |\n";
    std::printf(format, "what (median ms, rounds' lowest-highest)", "100,000 files", "/ floor",
                "1,000,000 files", "/ floor", "growth", "/ floor's");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(48, '-').constData(),
                QByteArray(24, '-').constData(), QByteArray(19, '-').constData(),
                QByteArray(24, '-').constData(), QByteArray(19, '-').constData(),
                QByteArray(8, '-').constData(), QByteArray(9, '-').constData());
    const auto growthOf = [&](int i) { return median(medians[i][1]) / median(medians[i][0]); };
    for (int i = 0; i < kScenarios; ++i) {
        const double growth = growthOf(i);
        const bool bare = !scenarios[i].change; // a floor, or a part
        std::printf(format, scenarios[i].what, qPrintable(spread(medians[i][0])),
                    bare ? "" : qPrintable(spread(ratios(i, 0))),
                    qPrintable(spread(medians[i][1])),
                    bare ? "" : qPrintable(spread(ratios(i, 1))),
                    qPrintable(QString::number(growth, 'f', 2)),
                    bare ? "" : qPrintable(QString::number(growth / growthOf(floorOf(i)), 'f', 2)));
        std::fflush(stdout);
    }
    std::printf("\nThe command line's changes are against the process floor, the program's "
                "against the other.\nGoals: every change <= 1.5 times the floor of its round "
                "at both sizes; a window's change\ngrows from 100,000 to 1,000,000 files <= 1.1 "
                "times the floor's growth. The command line's growth\nis shown alone: its "
                "process floor at 100,000 files is mostly a process's start, and swings.\n");
    noteMemoryGivenBack();
    return 0;
}

int drive(bool million) {
    QTemporaryDir work;
    std::map<std::string, Figure> at100k;
    std::printf("Medians of %d runs, each scenario in a fresh process; first = its first, cold "
                "run;\npeak = peak resident memory of the scenario's process.\n\n",
                runs);
    tableHeader("goal at 100,000 files");

    for (int files : {1000, 10000, 100000}) {
        const QString folder = work.filePath(QStringLiteral("db%1").arg(files));
        QDir().mkpath(folder);
        const QString data = folder + QStringLiteral("/data.json");
        if (!makeDatabase(data, files, 1000)) {
            std::printf("cannot generate the database (python3 and make_db.py are needed)\n");
            return 1;
        }
        const QString size = QString::number(files);
        const bool full = files == 100000;
        if (full)
            pristineCopyOf(work, data, files);
        const Figure ours = inChild(QStringLiteral("store"), folder);
        const Figure python = inChild(QStringLiteral("python"), folder);
        row(QStringLiteral("change cycle (lock, read, set tags, serialise, write)"), size, ours,
            full ? QStringLiteral("< 80 ms, <= 1/6 Python") : QString());
        row(QStringLiteral("  the same cycle in Python's json module"), size, python, QString(),
            false);
        ratioRow("  ratio of the medians", size, ours.ms, python.ms, "<= 0.167");
        const Figure floor = inChild(QStringLiteral("floor"), folder);
        row(QStringLiteral("  floor: read, simdjson parse, same durable write"), size, floor,
            QString(), false);
        ratioRow("  cycle / floor", size, ours.ms, floor.ms, "<= 1.5");
        const Figure plainFloor = inChild(QStringLiteral("floor-plain"), folder);
        row(QStringLiteral("  plain floor: read, same durable write, no parse"), size, plainFloor,
            QString(), false);
        ratioRow("  cycle / plain floor", size, ours.ms, plainFloor.ms, "");
        if (!full)
            continue;
        at100k["store"] = ours;
        at100k["floor"] = floor;
        at100k["file size"].ms = QFileInfo(data).size();
        cliAgainstPython(data, work.filePath(QStringLiteral("paired")));

        const QString entries = work.filePath(QStringLiteral("folder"));
        makeEntries(entries, data, files);
        const Figure listing = inChild(QStringLiteral("folder"), folder, entries);
        at100k["folder"] = listing;
        row(QStringLiteral("folder window: list 100,000 entries"), size, listing,
            QStringLiteral("< 700 ms"));
        // Recording runs on its own thread once the table is shown: the user
        // does not wait for it. Its scenario reads the whole database to set
        // up, which no action does, so its peak is left out of the largest.
        const Figure recording = inChild(QStringLiteral("places"), folder, entries);
        row(QStringLiteral("  then, off its thread: record where tagged ones are"), size, recording,
            QStringLiteral("not waited for"), false);
        if (listing.ms > 0 && recording.ms > 0)
            std::printf(
                kRowFormat, "  its time against the listing's (median; first run)",
                qPrintable(size), qPrintable(QString::number(recording.ms / listing.ms, 'f', 3)),
                qPrintable(QString::number(recording.firstMs / listing.firstMs, 'f', 3)), "", "");
        const Figure toolTip = inChild(QStringLiteral("search-tooltip"), folder, entries);
        row(QStringLiteral("search window: a tooltip, where names are seen kept"), size, toolTip,
            QStringLiteral("< 1 ms"));
        // Each action starts from the database as generated: one that wrote
        // before (tags added empty every list of mark) would change what the
        // next has to do.
        const QString pristine = work.filePath(QStringLiteral("pristine100000.json"));
        for (const Action& action : kActions) {
            restoreFrom(pristine, data);
            const Figure figure = inChild(QLatin1String(action.scenario), folder);
            at100k[action.scenario] = figure;
            row(QLatin1String(action.what), size, figure, QLatin1String(action.goal));
            if (action.change)
                ratioRow("  against the floor above", size, figure.ms, floor.ms,
                         action.floorGoal());
        }

        const double fileMb = QFileInfo(data).size() / (1024.0 * 1024.0);
        for (const char* window : {"folder", "editor"}) {
            const Figure idle = inChild(QStringLiteral("idle-%1").arg(window), folder, entries);
            std::printf(
                kRowFormat,
                qPrintable(
                    QStringLiteral("%1 window at rest, MB after 1 / 10 actions").arg(window)),
                qPrintable(size), qPrintable(cell(idle.ms)), qPrintable(cell(idle.firstMs)), "",
                "10th <= 1.5x 1st");
            ratioRow("  ratio after 10 / after 1", size, idle.firstMs, idle.ms, "<= 1.5");
        }
        peakRows(size, fileMb, programAtRestMb(work));
    }
    if (million && !atAMillion(work, at100k))
        return 1;

    const QString manyTags = work.filePath(QStringLiteral("tags"));
    QDir().mkpath(manyTags);
    makeDatabase(manyTags + QStringLiteral("/data.json"), 10000, 10000);
    row(QStringLiteral("tag definitions window: opening, 10,000 tags"), QStringLiteral("10000"),
        inChild(QStringLiteral("tags-open"), manyTags), QStringLiteral("< 300 ms"));

    // Opening the editor for many paths grows with their number, no faster.
    const QString small = work.filePath(QStringLiteral("paths"));
    QDir().mkpath(small);
    makeDatabase(small + QStringLiteral("/data.json"), 1000, 100);
    std::map<int, Figure> arriving;
    for (const int count : {500, 50000}) {
        const QString entries = work.filePath(QStringLiteral("paths%1").arg(count));
        QDir().mkpath(entries);
        for (int i = 0; i < count; ++i)
            QFile(entries + QStringLiteral("/file_%1.txt").arg(i)).open(QIODevice::WriteOnly);
        arriving[count] = inChild(QStringLiteral("arrivals"), small, entries);
        row(QStringLiteral("file tag editor: opening for %1 paths at once").arg(count),
            QStringLiteral("1000"), arriving[count], QString());
    }
    ratioRow("  50,000 paths against 500", QStringLiteral("1000"), arriving[50000].ms,
             arriving[500].ms, "<= 8");

    const QString empty = work.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    row(QStringLiteral("start to main window shown, empty database"), QStringLiteral("0"),
        inChild(QStringLiteral("start"), empty), QStringLiteral("< 300 ms"));
    std::printf("\nAll goals also ask for peak memory < 300 MB.\n");
    noteMemoryGivenBack();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Offscreen unless a display is asked for (scripts/bench.sh --xvfb);
    // the scenarios' processes take the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt > 0 && runsAt + 1 < args.size())
        runs = std::max(1, args[runsAt + 1].toInt());
    const int databasesAt = args.indexOf(QStringLiteral("--databases"));
    if (databasesAt > 0 && databasesAt + 1 < args.size())
        pregenerated = args[databasesAt + 1];
    const int namesAt = args.indexOf(QStringLiteral("--tagged-names"));
    if (namesAt > 0)
        return taggedNamesMain(args.mid(namesAt + 1));
    const int recordAt = args.indexOf(QStringLiteral("--record-places"));
    if (recordAt > 0)
        return recordPlacesMain(args.mid(recordAt + 1));
    const int elsewhereAt = args.indexOf(QStringLiteral("--tag-elsewhere"));
    if (elsewhereAt > 0)
        return tagElsewhereMain(args.mid(elsewhereAt + 1));
    const int scenarioAt = args.indexOf(QStringLiteral("--scenario"));
    if (scenarioAt > 0 && scenarioAt + 3 < args.size())
        return runScenario(args[scenarioAt + 1], args[scenarioAt + 2], args[scenarioAt + 3]);
    const int pairedAt = args.indexOf(QStringLiteral("--paired"));
    if (pairedAt > 0 && pairedAt + 1 < args.size()) {
        QTemporaryDir work;
        tableHeader("goal");
        cliAgainstPython(args[pairedAt + 1], work.filePath(QStringLiteral("paired")));
        return 0;
    }
    if (args.contains(QStringLiteral("--changes"))) {
        const int roundsAt = args.indexOf(QStringLiteral("--rounds"));
        return changesOnly(roundsAt > 0 && roundsAt + 1 < args.size()
                               ? std::max(1, args[roundsAt + 1].toInt())
                               : 3);
    }
    return drive(args.contains(QStringLiteral("--million")));
}
