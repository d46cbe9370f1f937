#include "edit_file_window.h"

#include "datawrites.h"
#include "dbaccess.h"
#include "filemanager.h"
#include "jsondata.h"
#include "jsontext.h"
#include "operations.h"
#include "processlimits.h"
#include "recordinginteraction.h"
#include "storeerror.h"
#include "tagstore.h"
#include "testdata.h"
#include "views.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>
#include <boost/json/parse.hpp>
#include <functional>
#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <QDBusConnection>

// The desktop's file manager as the session bus offers it: records what it
// is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Grows with each call, so a size of 1 also shows that the request came once and with a single
    // URI.
    QStringList shown;

public slots:
    // QStringList and QString map to the D-Bus types "as" and "s", which is the signature of
    // ShowItems in the FileManager1 interface. The second argument, the startup id, is not needed
    // here, but leaving it out would change the signature and the call would no longer match.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};
#endif

namespace {

// The file being edited wherever a case names no other. recordedFor always adds this name, so its
// results only fit editors opened on it.
const QString kFile = QStringLiteral("report.docx");
// Handed over as text only. Cases that need a folder on disk make a temporary one instead.
const QString kFolder = QStringLiteral("D:/Docs/Work");

// The order of `tags` and `files` counts, since many cases compare the whole of data.json byte for
// byte. Without `files` no file is tagged yet.
QByteArray dataWith(const QStringList& tags, const QList<QPair<QString, QStringList>>& files = {}) {
    return databaseWith(tags, files);
}

// `data` as the editor's writes for kFile leave it: file_all names the file,
// and so does the list in mark of each tag of `given` that mark has, the tags
// it carried at a write.
QByteArray recordedFor(const QByteArray& data, const QStringList& given) {
    // Changing the parsed tree and serialising it again gives text that can be compared directly
    // with the bytes of data.json.
    boost::json::value root = boost::json::parse(data.toStdString());
    // The name is added once, however many writes are meant: doubleClickRun writes six times and
    // still expects one entry.
    root.at("file_all").as_array().emplace_back(kFile.toStdString());
    // if_contains gives null for a tag that mark lacks, so such a tag is skipped and no list is
    // made for it. That is what the row "tag deleted while open" relies on: C is stored for the
    // file although mark has no C any more.
    for (const QString& tag : given)
        if (auto* list = root.at("mark").as_object().if_contains(tag.toStdString()))
            list->as_array().emplace_back(kFile.toStdString());
    return QByteArray::fromStdString(serialise(root));
}

// Built as the folder window builds it: file name and folder handed over.
std::unique_ptr<edit_file_window> openEditor(const QString& fileName = kFile,
                                             const QString& folder = kFolder) {
    // The constructor already reads data.json here, so the program folder has to be in place. The
    // labels tell the editor which file it edits, and both are set before show_chosen fills the
    // right table for that file.
    auto editor = std::make_unique<edit_file_window>();
    editor->label_4->setText(folder);
    editor->label->setText(fileName);
    editor->show_chosen(); // as the folder window does before showing it
    return editor;
}

// An editor for kFile in `folderPath`, opened on data.json holding `data`, its
// boxes recorded.
struct OpenEditor {
    explicit OpenEditor(const QByteArray& data, const QString& folderPath = kFolder)
        : folder(data), editor(openEditor(kFile, folderPath)) {}
    // Members are built in the order declared here, whatever the initialiser list says: data.json
    // first, then the recorder, then the editor that reads the one and reports to the other.
    // Destruction runs backwards, so the editor goes while both still exist. Moving `editor` up
    // would build it without its data.
    TestProgramFolder folder;
    RecordingInteraction ui;
    std::unique_ptr<edit_file_window> editor;
};

// What `click` starts, with the stand-ins of the file manager and the opener
// first in PATH: the arguments the program got, one per line; none when it
// was not started within 20 s.
QStringList standInArguments(const TestProgramFolder& folder, const std::function<void()>& click) {
    const QString record = folder.filePath(QStringLiteral("arguments.txt"));
    qputenv("QUORVEL_RECORD_ARGUMENTS", record.toLocal8Bit());
    const QByteArray savedPath = qgetenv("PATH");
    if (!QStringLiteral(STAND_IN_FOLDER).isEmpty())
        qputenv("PATH", QByteArray(STAND_IN_FOLDER) + ':' + savedPath);
    click();
    const bool started = QTest::qWaitFor([&] { return QFile::exists(record); }, 20000);
    qputenv("PATH", savedPath);
    if (!started ||
        !QTest::qWaitFor([&] { return !folder.readFile(QStringLiteral("arguments.txt")).isEmpty(); },
                         5000))
        return {};
    return QString::fromUtf8(folder.readFile(QStringLiteral("arguments.txt")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Double-clicks the cell that shows `text`; false when none does.
bool doubleClick(QTableWidget* table, const QString& text) {
    return doubleClickCell(table, cellWithText(table, text));
}

// The tags stored for the file; a marker when it is not a key of `file`.
QStringList storedTags(const TestProgramFolder& folder, const QString& fileName = kFile) {
    // Reads the file anew on each call, so it shows what was written and not what the editor holds
    // in memory. The marker keeps two outcomes apart that would otherwise both look empty: a file
    // that is no key of `file`, and a key whose list has no tags.
    return fileTags(JsonData::read_file(folder.jsonPath()), fileName)
        .value_or(QStringList{QStringLiteral("<not a key of file>")});
}

} // namespace

class TestFileTagEditor : public QObject {
    Q_OBJECT

private slots:
    void form();
    void opensWithAllTagsAndItsOwn_data();
    void opensWithAllTagsAndItsOwn();
    void constructionFailure_data();
    void constructionFailure();

    void doubleClickRun();
    void keyboardMovesWithoutChoosing_data();
    void keyboardMovesWithoutChoosing();
    void doubleClickAfterWheelLandsOnItsRow_data();
    void doubleClickAfterWheelLandsOnItsRow();
    void keyboardFocusKeepsTheScroll();
    void choicesKeepTheStoredList_data();
    void choicesKeepTheStoredList();
    void tagDeletedMeanwhileIsRefused();
    void changeThatAltersNothingWritesNothing();
    void namesKeptWhole_data();
    void namesKeptWhole();
    void failedWriteShowsWhatIsStored_data();
    void failedWriteShowsWhatIsStored();
    void failedChangeIsNotReportedAsSaved();

    void okSignalsBeforeItsNotice();
    void cancelPutsBackEveryFileInOneWrite_data();
    void cancelPutsBackEveryFileInOneWrite();
    void okKeepsTheChanges();
    void cancelAfterAnOutsideChangeKeepsIt();
    void undoAndRedoByKeys();
    void typingNarrowsAndReturnAddsTheTag();
    void openFileOpensTheOneFile();
    void sameNameElsewhereIsTold();
    void openFileStartsTheDesktopsOpener();
    void returnDefinesATagThatIsNotThere_data();
    void returnDefinesATagThatIsNotThere();

    void distinctFilesAndNames();
    void severalFilesStepByStep();
    void severalFilesShowWhoCarriesATag();

    void openFolder_data();
    void openFolder();
    void fileManagerThatCannotStartIsTold();
    void fileManagerStartedForReal_data();
    void fileManagerStartedForReal();
    void fileManagerCommandIsOneArgument_data();
    void fileManagerCommandIsOneArgument();
    void explorerReceivesThePathWhole();
    void severalFoldersOfferAChoice();
    void fileShownSelectedWhenItIsThere_data();
    void fileShownSelectedWhenItIsThere();
    void fileSelectedForReal();
};

void TestFileTagEditor::form() {
    OpenEditor opened(dataWith({}));
    edit_file_window& w = *opened.editor;

    QCOMPARE(w.objectName(), QStringLiteral("Dialog"));
    QCOMPARE(w.windowTitle(), QStringLiteral("编辑文件标签"));
    QCOMPARE(w.size(), QSize(1376, 1066));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.layout(), w.gridLayout_3);

    // Creation order is also the focus order.
    const QList<QWidget*> order{w.groupBox_2,  w.label,       w.line,   w.pushButton,
                                w.groupBox,    w.tableWidget, w.line_2, w.tableWidget_2,
                                w.label_2,     w.label_3,     w.frame,  w.pushButton_2,
                                w.pushButton_3};
    const QList<QWidget*> all = w.findChildren<QWidget*>();
    int last = -1;
    for (QWidget* widget : order) {
        const int at = all.indexOf(widget);
        QVERIFY2(at > last, qPrintable(widget->objectName()));
        last = at;
    }
    const QStringList names{"gridLayout_3", "groupBox_2", "gridLayout_2",     "label",
                            "line",         "pushButton", "groupBox",         "gridLayout",
                            "tableWidget",  "line_2",     "tableWidget_2",    "label_2",
                            "label_3",      "frame",      "horizontalLayout", "pushButton_2",
                            "pushButton_3"};
    for (const QString& name : names)
        QVERIFY2(w.findChild<QObject*>(name), qPrintable(name));

    // Grid positions with spans.
    struct Place {
        QGridLayout* grid;
        QObject* widget;
        int row, col, rowSpan, colSpan;
    };
    const Place places[] = {
        {w.gridLayout_3, w.groupBox_2, 0, 0, 1, 1},  {w.gridLayout_3, w.groupBox, 1, 0, 1, 1},
        {w.gridLayout_3, w.frame, 2, 0, 1, 1},       {w.gridLayout_2, w.label, 0, 0, 1, 3},
        {w.gridLayout_2, w.line, 1, 0, 2, 3},
        {w.gridLayout, w.line_2, 1, 1, 1, 1},
        {w.gridLayout, w.tableWidget, 1, 0, 1, 1},   {w.gridLayout, w.tableWidget_2, 1, 2, 1, 1},
        {w.gridLayout, w.label_3, 0, 2, 1, 1},
    };
    for (const Place& place : places) {
        const int index = place.grid->indexOf(qobject_cast<QWidget*>(place.widget));
        QVERIFY2(index >= 0, qPrintable(place.widget->objectName()));
        int row, col, rowSpan, colSpan;
        place.grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
        QCOMPARE(QList<int>({row, col, rowSpan, colSpan}),
                 QList<int>({place.row, place.col, place.rowSpan, place.colSpan}));
    }
    // "打开文件" stands beside "打开文件位置", where the form puts that.
    QLayout* opening = nullptr;
    for (int i = 0; i < w.gridLayout_2->count(); ++i)
        if (QLayout* inner = w.gridLayout_2->itemAt(i)->layout();
            inner && inner->indexOf(w.pushButton) >= 0) {
            int row, col, rowSpan, colSpan;
            w.gridLayout_2->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
            QCOMPARE(QList<int>({row, col, rowSpan, colSpan}), QList<int>({2, 1, 2, 1}));
            opening = inner;
        }
    QVERIFY(opening);
    QCOMPARE(opening->count(), 2);
    QCOMPARE(opening->itemAt(0)->widget(), w.pushButton);
    QCOMPARE(opening->itemAt(1)->widget(), w.openFileButton);
    QCOMPARE(w.openFileButton->text(), QStringLiteral("打开文件"));
    // The tags' filter stands beside their title, where the form puts that.
    QLayout* heading = w.gridLayout->itemAtPosition(0, 0)->layout();
    QVERIFY(heading);
    QCOMPARE(heading->count(), 2);
    QCOMPARE(heading->itemAt(0)->widget(), w.label_2);
    QCOMPARE(heading->itemAt(1)->widget(), w.findChild<QWidget*>("tagFilter"));
    QCOMPARE(w.gridLayout->itemAtPosition(0, 2)->alignment(), Qt::AlignHCenter);

    // Spacers: size, policies, and where they sit.
    auto checkSpacer = [](QLayoutItem* item, int width) {
        QSpacerItem* spacer = item ? item->spacerItem() : nullptr;
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(width, 20));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    };
    checkSpacer(w.gridLayout_2->itemAtPosition(3, 0), 606);
    checkSpacer(w.gridLayout_2->itemAtPosition(3, 2), 605);
    QCOMPARE(w.horizontalLayout->count(), 4);
    checkSpacer(w.horizontalLayout->itemAt(0), 559);
    QCOMPARE(w.horizontalLayout->itemAt(1)->widget(), w.pushButton_2);
    QCOMPARE(w.horizontalLayout->itemAt(2)->widget(), w.pushButton_3);
    checkSpacer(w.horizontalLayout->itemAt(3), 558);

    // Texts and frames.
    QCOMPARE(w.groupBox_2->title(), QStringLiteral("文件信息"));
    QCOMPARE(w.groupBox->title(), QStringLiteral("标签"));
    w.label->setText(QStringLiteral("已选择的文件")); // openEditor replaced it
    QCOMPARE(w.label->alignment(), Qt::AlignCenter);
    QCOMPARE(w.label->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w.pushButton->text(), QStringLiteral("打开文件位置"));
    QCOMPARE(w.label_2->text(), QStringLiteral("本地标签列表"));
    QCOMPARE(w.label_3->text(), QStringLiteral("已选择的标签"));
    QCOMPARE(w.pushButton_2->text(), QStringLiteral("确定"));
    QCOMPARE(w.pushButton_3->text(), QStringLiteral("取消"));
    QCOMPARE(w.line->frameShape(), QFrame::HLine);
    QCOMPARE(w.line->frameShadow(), QFrame::Sunken);
    QCOMPARE(w.line_2->frameShape(), QFrame::VLine);
    QCOMPARE(w.line_2->frameShadow(), QFrame::Sunken);
    QCOMPARE(w.frame->frameShape(), QFrame::StyledPanel);
    QCOMPARE(w.frame->frameShadow(), QFrame::Raised);

    // The two tables.
    for (QTableWidget* table : {w.tableWidget, w.tableWidget_2}) {
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(table->horizontalHeader()->isHidden());
        QVERIFY(table->horizontalHeader()->stretchLastSection());
    }
    const QHeaderView* h = w.tableWidget->horizontalHeader();
    QVERIFY(!h->cascadingSectionResizes());
    QVERIFY(h->highlightSections());
    QVERIFY(!h->isSortIndicatorShown());
    const QHeaderView* v = w.tableWidget->verticalHeader();
    QVERIFY(v->isHidden());
    QVERIFY(v->isSortIndicatorShown());
    QVERIFY(!v->stretchLastSection());
    QVERIFY(!w.tableWidget_2->verticalHeader()->isHidden());

    // Holder labels: made, empty, never shown, not part of the window.
    for (QLabel* holder : {w.label_4.get(), w.label_5.get()}) {
        QVERIFY(holder);
        QVERIFY(!holder->parent());
        QVERIFY(!holder->isVisible());
    }
    QCOMPARE(w.label_5->text(), QString());
    QVERIFY(opened.ui.notices.isEmpty());
}

void TestFileTagEditor::opensWithAllTagsAndItsOwn_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("no tags") << QStringList();
    // Neither sorted nor free of commas, so sorting the list or splitting it at commas would show:
    // "a,b" would become two rows.
    QTest::newRow("tags in stored order")
        << QStringList{"work", QStringLiteral("工作"), "Alpha", "a,b"};
}

// The left side lists mark_all; the right side starts with the file's stored
// tags, in stored order.
void TestFileTagEditor::opensWithAllTagsAndItsOwn() {
    // One list serves both as the tags on offer and as the file's own tags, so both tables must
    // come out the same.
    QFETCH(QStringList, tags);
    OpenEditor opened(dataWith(tags, {{kFile, tags}}));

    QCOMPARE(texts(opened.editor->tableWidget), tags);
    for (int row = 0; row < tags.size(); ++row)
        QCOMPARE(opened.editor->tableWidget->item(row, 0)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(texts(opened.editor->tableWidget_2), tags);
    QCOMPARE(opened.editor->chosenTags(), tags);
    QVERIFY(opened.ui.notices.isEmpty());
}

void TestFileTagEditor::constructionFailure_data() {
    QTest::addColumn<QByteArray>("data"); // empty: no data.json
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("notices");
    const QStringList noData{QStringLiteral("未查询到数据！请先自定义标签！")};
    QTest::newRow("missing") << QByteArray() << int(StoreError::Kind::Missing) << noData;
    QTest::newRow("malformed") << QByteArray("{\"mark_all\": [") << int(StoreError::Kind::Malformed)
                               << noData;
    // This is valid JSON of the wrong shape. The exception is still expected, but no notice comes
    // with it, unlike in the two rows above.
    QTest::newRow("no mark_all") << QByteArray(R"({"file_all": [], "mark": {}, "file": {}})")
                                 << int(StoreError::Kind::BadShape) << QStringList();
}

void TestFileTagEditor::constructionFailure() {
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QFETCH(QStringList, notices);
    // Starts without a data.json, which is what the "missing" row needs; the other rows write
    // theirs next.
    TestProgramFolder folder;
    if (!data.isEmpty())
        folder.writeData(data);
    RecordingInteraction ui;
    // Widgets without a parent count as top level even when never shown, so a holder label left
    // behind would raise this number. It is taken just before the constructor runs.
    const int topLevels = QApplication::topLevelWidgets().size();

    // Lives outside the try block so that the checks run after unwinding, when whatever the
    // half-built editor owned must be gone. It stays empty if the constructor succeeds, and the
    // first check then fails.
    std::optional<StoreError> thrown;
    try {
        edit_file_window editor;
    } catch (const StoreError& error) {
        thrown = error;
    }
    QVERIFY(thrown);
    QCOMPARE(int(thrown->kind()), kind);
    QCOMPARE(ui.notices, notices);
    // Nothing is left behind: not the window, not its holder labels.
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
    // In the "missing" row both sides are empty: the failed opening must not fill in a data.json
    // either.
    QCOMPARE(folder.readData(), data);
}

// The run of double-clicks on A and B in a fresh editor, step by step.
void TestFileTagEditor::doubleClickRun() {
    // kFile is no key of `file` yet, so the first step also has to create its entry.
    OpenEditor opened(dataWith({"A", "B"}));

    enum Side { Left, Right };
    struct Step {
        Side side;
        const char* tag;
        const char* notice; // nullptr: none
        QStringList rows;   // right table afterwards, which is also what is stored
        const char* text;   // the selection text kept in label_5
    };
    // The text in label_5 depends on the path taken, not just on the tags. Adding appends a comma
    // and the tag, even to an empty text, which gives ",A" and ",A,B". Removing leaves the
    // remaining tags joined without a leading comma, so ",A,B" less A is "B", and adding A again
    // gives "B,A". A tag that is added again goes to the end.
    const Step steps[] = {
        {Left, "A", nullptr, {"A"}, ",A"},
        {Left, "A", "已经选择过该标签啦！", {"A"}, ",A"},
        {Left, "B", nullptr, {"A", "B"}, ",A,B"},
        {Right, "A", nullptr, {"B"}, "B"},
        {Left, "A", nullptr, {"B", "A"}, "B,A"},
        {Right, "B", nullptr, {"A"}, "A"},
        {Right, "A", nullptr, {}, ""},
    };
    int number = 0;
    for (const Step& step : steps) {
        ++number;
        const QString where = QStringLiteral("step %1: %2 on the %3")
                                  .arg(number)
                                  .arg(step.tag)
                                  .arg(step.side == Left ? "left" : "right");
        // Taken before the click, so that a refused choice can be shown to leave every byte as it
        // was. The notices are cleared as well, so each step answers for its own.
        const QByteArray before = opened.folder.readData();
        opened.ui.notices.clear();

        QTableWidget* table =
            step.side == Left ? opened.editor->tableWidget : opened.editor->tableWidget_2;
        QVERIFY2(doubleClick(table, step.tag), qPrintable(where));

        const QStringList notices =
            step.notice ? QStringList{QString::fromUtf8(step.notice)} : QStringList();
        QVERIFY2(opened.ui.notices == notices,
                 qPrintable(where + ": " + opened.ui.notices.join('|')));
        QVERIFY2(
            texts(opened.editor->tableWidget_2) == step.rows,
            qPrintable(where + ": right table " + texts(opened.editor->tableWidget_2).join('|')));
        QVERIFY2(opened.editor->chosenTags() == step.rows, qPrintable(where));
        QVERIFY2(opened.editor->label_5->text() == step.text,
                 qPrintable(where + ": selection text " + opened.editor->label_5->text()));
        // A notice here means that the choice was refused, so nothing may be written. In the other
        // steps the stored list must equal the right table at once, without pressing OK.
        if (step.notice) {
            QVERIFY2(opened.folder.readData() == before,
                     qPrintable(where + ": data.json was written"));
        } else {
            const QStringList stored = storedTags(opened.folder);
            QVERIFY2(stored == step.rows, qPrintable(where + ": stored " + stored.join('|')));
        }
    }
    // The last tag removed: the file stays a key of `file`, with no tags, and
    // stays in the lists of the tags it had.
    QCOMPARE(opened.folder.readData(),
             recordedFor(dataWith({"A", "B"}, {{kFile, {}}}), {"A", "B"}));
    QCOMPARE(texts(opened.editor->tableWidget), QStringList({"A", "B"}));
}

// Three files, two of them tagged: a tag only some carry says how many.
const QList<QPair<QString, QStringList>> kThreeFiles{{"a.txt", {"work"}},
                                                     {"b.txt", {"work", "photo"}}};
// c.txt is missing from kThreeFiles, so it starts as no key of `file` but still counts towards the
// total: work is on 2 of 3 files and photo on 1 of 3.
const QStringList kThreeNames{"a.txt", "b.txt", "c.txt"};

// The way in for several files: setFiles takes names and folders together, in place of the labels
// and the show_chosen call that openEditor uses for one file.
std::unique_ptr<edit_file_window> openEditorFor(const QStringList& names) {
    QList<EditedFile> files;
    for (const QString& name : names)
        files.append({name, kFolder});
    auto editor = std::make_unique<edit_file_window>();
    editor->setFiles(files);
    return editor;
}

// A start's files, each once in the order given, and their names each once:
// a file given twice, and a name in two folders, as a whole folder of them
// arrives.
void TestFileTagEditor::distinctFilesAndNames() {
    QList<EditedFile> given;
    QList<EditedFile> files;
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        given << EditedFile{name, "/a"};
        files << EditedFile{name, "/a"};
        names << name;
        if (i % 3 == 0)
            given << EditedFile{name, "/a"}; // again
        if (i % 5 == 0) {
            given << EditedFile{name, "/b"}; // the same name elsewhere
            files << EditedFile{name, "/b"};
        }
    }
    const EditedFiles distinct = EditedFiles::of(given);
    QCOMPARE(distinct.names, names);
    QCOMPARE(distinct.files.size(), files.size());
    QVERIFY(distinct.files == files);
}

// Each double-click or Return adds a tag to every file that lacks it, or
// removes it from every file that has it, in one write of data.json.
void TestFileTagEditor::severalFilesStepByStep() {
    TestProgramFolder folder(dataWith({"work", "photo", "travel"}, kThreeFiles));
    RecordingInteraction ui;
    const std::unique_ptr<edit_file_window> editor = openEditorFor(kThreeNames);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QCOMPARE(editor->label->text(), QStringLiteral("3 个文件"));
    QCOMPARE(editor->label->toolTip(), QStringLiteral("a.txt\nb.txt\nc.txt"));
    // A count appears only while some of the files lack the tag.
    QCOMPARE(texts(editor->tableWidget_2), QStringList({"work（2/3）", "photo（1/3）"}));

    enum Side { Left, Right };
    enum How { Mouse, Keys };
    struct Step {
        Side side;
        How how;
        const char* cell;
        const char* notice;       // nullptr: none
        QStringList rows;         // the right table afterwards
        QList<QStringList> files; // what each file holds then, "-" when not a key of file
    };
    // Adding work reaches only c.txt, after which all three carry it and its count disappears. A
    // second try is refused, since no file lacks it. Tags on every file stand before those on
    // some, so travel is listed ahead of photo（1/3） although it was added later. Removing photo
    // changes b.txt alone, while removing work changes all three files.
    const Step steps[] = {
        {Left,
         Mouse,
         "work",
         nullptr,
         {"work", "photo（1/3）"},
         {{"work"}, {"work", "photo"}, {"work"}}},
        {Left,
         Mouse,
         "work",
         "已经选择过该标签啦！",
         {"work", "photo（1/3）"},
         {{"work"}, {"work", "photo"}, {"work"}}},
        {Left,
         Keys,
         "travel",
         nullptr,
         {"work", "travel", "photo（1/3）"},
         {{"work", "travel"}, {"work", "photo", "travel"}, {"work", "travel"}}},
        {Right,
         Mouse,
         "photo（1/3）",
         nullptr,
         {"work", "travel"},
         {{"work", "travel"}, {"work", "travel"}, {"work", "travel"}}},
        {Right, Keys, "work", nullptr, {"travel"}, {{"travel"}, {"travel"}, {"travel"}}},
    };
    int number = 0;
    for (const Step& step : steps) {
        const QString where = QStringLiteral("step %1: %2").arg(++number).arg(step.cell);
        ui.notices.clear();
        // Made anew before each action, so its count belongs to this step alone.
        DataWrites writes(folder.path());
        QTableWidget* table = step.side == Left ? editor->tableWidget : editor->tableWidget_2;
        // The cell is found by its full text, count included, because that is what the right table
        // shows for a tag on only some files.
        const QModelIndex cell = cellWithText(table, QString::fromUtf8(step.cell));
        if (step.how == Mouse) {
            QVERIFY2(doubleClickCell(table, cell), qPrintable(where));
        } else {
            QVERIFY2(focusView(table), qPrintable(where));
            // Ctrl+Home starts from the first row wherever the previous step left the current
            // cell. One Down per row follows: travel, third on the left, takes two.
            QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
            while (table->currentIndex().row() < cell.row())
                QTest::keyClick(table, Qt::Key_Down);
            QVERIFY2(table->currentIndex() == cell, qPrintable(where));
            QTest::keyClick(table, Qt::Key_Return);
        }
        const QStringList notices =
            step.notice ? QStringList{QString::fromUtf8(step.notice)} : QStringList();
        QVERIFY2(ui.notices == notices, qPrintable(where + ": " + ui.notices.join('|')));
        QVERIFY2(texts(editor->tableWidget_2) == step.rows,
                 qPrintable(where + ": right table " + texts(editor->tableWidget_2).join('|')));
        // All three files are checked at each step, so a change to a file that should have been
        // left alone is noticed too.
        for (int i = 0; i < kThreeNames.size(); ++i)
            QVERIFY2(storedTags(folder, kThreeNames[i]) == step.files[i],
                     qPrintable(where + ": " + kThreeNames[i] + " holds " +
                                storedTags(folder, kThreeNames[i]).join('|')));
        // Writes are counted only where the watcher is available; elsewhere the step is judged by
        // its results. One write is expected even when three files change, so a loop saving file
        // by file would fail here.
        if (writes.available())
            QVERIFY2(writes.count() == (step.notice ? 0 : 1),
                     qPrintable(where + QStringLiteral(": %1 writes").arg(writes.count())));
    }
}

// The tooltip of a tag that only some files carry names them.
void TestFileTagEditor::severalFilesShowWhoCarriesATag() {
    TestProgramFolder folder(dataWith({"work", "photo"}, kThreeFiles));
    RecordingInteraction ui;
    const std::unique_ptr<edit_file_window> editor = openEditorFor(kThreeNames);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QTableWidget* table = editor->tableWidget_2;
    // Sends the tooltip event straight to the viewport, without moving the mouse or waiting for
    // the hover delay. visualRect is in viewport coordinates, which is what the event's local
    // position needs. sendEvent returns only once the event is handled, so the text can be read
    // right away.
    const auto hover = [&](const QString& text) {
        const QRect cell = table->visualRect(cellWithText(table, text));
        QHelpEvent event(QEvent::ToolTip, cell.center(),
                         table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &event);
        return QToolTip::text();
    };
    QCOMPARE(hover(QStringLiteral("work（2/3）")),
             QStringLiteral("带有此标签的文件：\na.txt\nb.txt"));
    QCOMPARE(hover(QStringLiteral("photo（1/3）")), QStringLiteral("带有此标签的文件：\nb.txt"));
}

void TestFileTagEditor::keyboardMovesWithoutChoosing_data() {
    QTest::addColumn<bool>("onTheRight");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("row"); // where they lead from the first row
    // Four tags in one column: Home and End stay in the row.
    for (const bool right : {false, true}) {
        const char* side = right ? "right" : "left";
        QTest::addRow("%s, Down", side) << right << QKeySequence(Qt::Key_Down) << 1;
        // From row 0 the keys lead to 1, 2 and back to 1.
        QTest::addRow("%s, Down, Down, Up", side)
            << right << QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_Up) << 1;
        QTest::addRow("%s, Ctrl+End", side) << right << QKeySequence(Qt::CTRL | Qt::Key_End) << 3;
        // Four rows are less than a page, so PageDown stops at the last one, row 3, just as
        // Ctrl+End does.
        QTest::addRow("%s, PageDown", side) << right << QKeySequence(Qt::Key_PageDown) << 3;
        QTest::addRow("%s, Down, End, Home", side)
            << right << QKeySequence(Qt::Key_Down, Qt::Key_End, Qt::Key_Home) << 1;
    }
}

// The keys that move in either table change no choice; Return adds or
// removes the tag they led to, as a double-click does, and presses no button.
void TestFileTagEditor::keyboardMovesWithoutChoosing() {
    QFETCH(bool, onTheRight);
    QFETCH(QKeySequence, keys);
    QFETCH(int, row);
    const QStringList abcd{"A", "B", "C", "D"};
    // On the right all four are chosen, or none.
    const QStringList stored = onTheRight ? abcd : QStringList();
    OpenEditor opened(dataWith(abcd, {{kFile, stored}}));
    QTableWidget* table = onTheRight ? opened.editor->tableWidget_2 : opened.editor->tableWidget;
    // Both are noted before any key is sent, so that the moves alone can be shown to change
    // neither the file nor the selection text.
    const QByteArray data = opened.folder.readData();
    const QString selection = opened.editor->label_5->text();
    // The rows in the data table are counted from the first one, so focusing must leave row 0
    // current; the next line makes sure of it.
    QVERIFY(focusView(table));
    QCOMPARE(table->currentIndex().row(), 0);

    QTest::keySequence(table, keys);
    QCOMPARE(table->currentIndex().row(), row);
    QCOMPARE(opened.editor->chosenTags(), stored);
    QCOMPARE(opened.editor->label_5->text(), selection);
    QCOMPARE(opened.ui.everything(), QStringList());
    QCOMPARE(opened.folder.readData(), data);

    QTest::keyClick(table, Qt::Key_Return);
    // An added tag goes to the end and a removal keeps the order of the rest: Return on row 1
    // gives B on the left, and A, C, D on the right.
    QStringList expected = stored;
    if (onTheRight)
        expected.removeOne(abcd[row]);
    else
        expected << abcd[row];
    QCOMPARE(opened.editor->chosenTags(), expected);
    QCOMPARE(storedTags(opened.folder), expected);
    QCOMPARE(opened.ui.everything(), QStringList());
    // In a dialog, Return can press a button, and both OK and cancel hide the window. Still being
    // visible shows that the key stopped at the table.
    QVERIFY(opened.editor->isVisible());
}

void TestFileTagEditor::doubleClickAfterWheelLandsOnItsRow_data() {
    QTest::addColumn<bool>("onTheRight");
    QTest::newRow("left") << false;
    QTest::newRow("right") << true;
}

// Scrolled down by the wheel, a double-click far down the list changes the
// tag under the pointer, and the list stays where it was scrolled to.
void TestFileTagEditor::doubleClickAfterWheelLandsOnItsRow() {
    QFETCH(bool, onTheRight);
    QStringList tags;
    for (int i = 0; i < 80; ++i)
        tags << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
    OpenEditor opened(dataWith(tags, {{kFile, onTheRight ? tags : QStringList()}}));
    QTableWidget* table = onTheRight ? opened.editor->tableWidget_2 : opened.editor->tableWidget;
    opened.editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(opened.editor.get()));
    const QModelIndex t60 = cellWithText(table, "t60");
    QVERIFY(wheelIntoSight(table, t60));
    const int scrolled = table->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    QVERIFY(doubleClickCell(table, t60));

    QStringList expected = onTheRight ? tags : QStringList{"t60"};
    expected.removeOne(onTheRight ? "t60" : "");
    QCOMPARE(storedTags(opened.folder), expected);
    QCOMPARE(opened.ui.everything(), QStringList());
    if (!onTheRight) // the right table is refilled by the change
        QCOMPARE(table->verticalScrollBar()->value(), scrolled);
}

// Tab into a list scrolled by the wheel: the first row in sight becomes
// current, and the list does not jump back to its top.
void TestFileTagEditor::keyboardFocusKeepsTheScroll() {
    QStringList tags;
    for (int i = 0; i < 80; ++i)
        tags << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
    // The file carries them all: the editor fills its right table itself, so
    // a refresh that comes late (the watch of data.json written just before)
    // shows the same rows.
    OpenEditor opened(dataWith(tags, {{kFile, tags}}));
    QTableWidget* table = opened.editor->tableWidget_2;
    QCOMPARE(table->rowCount(), tags.size());
    QVERIFY(!table->currentIndex().isValid());
    opened.editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(opened.editor.get()));
    QVERIFY(wheelIntoSight(table, cellWithText(table, "t60")));
    const int scrolled = table->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    QVERIFY(focusView(table));

    QCOMPARE(table->verticalScrollBar()->value(), scrolled);
    QVERIFY(table->viewport()->rect().contains(table->visualRect(table->currentIndex()).center()));
}

void TestFileTagEditor::choicesKeepTheStoredList_data() {
    QTest::addColumn<QByteArray>("atOpening");
    QTest::addColumn<QByteArray>("beforeClick"); // empty: unchanged since opening
    QTest::addColumn<QStringList>("shownAtOpening");
    QTest::addColumn<bool>("onTheRight");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<QByteArray>("expected");
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("stored list extended in place")
        << dataWith(abc, {{"a.txt", {"A"}}, {kFile, {"A", "B"}}, {"z.txt", {"B"}}}) << QByteArray()
        << QStringList{"A", "B"} << false << "C" << QStringList{"A", "B", "C"}
        << recordedFor(
               dataWith(abc, {{"a.txt", {"A"}}, {kFile, {"A", "B", "C"}}, {"z.txt", {"B"}}}), abc);
    QTest::newRow("new file added last")
        << dataWith(abc, {{"a.txt", {"A"}}}) << QByteArray() << QStringList() << false << "C"
        << QStringList{"C"}
        << recordedFor(dataWith(abc, {{"a.txt", {"A"}}, {kFile, {"C"}}}), {"C"});
    // Another window or program tagged the file meanwhile: that tag stays.
    QTest::newRow("tag added elsewhere while open")
        << dataWith(abc, {{kFile, {"A"}}}) << dataWith(abc, {{kFile, {"A", "B"}}})
        << QStringList{"A"} << false << "C" << QStringList{"A", "B", "C"}
        << recordedFor(dataWith(abc, {{kFile, {"A", "B", "C"}}}), abc);
    QTest::newRow("removal keeps a tag added elsewhere")
        << dataWith(abc, {{kFile, {"A"}}}) << dataWith(abc, {{kFile, {"A", "B"}}})
        << QStringList{"A"} << true << "A" << QStringList{"B"}
        << recordedFor(dataWith(abc, {{kFile, {"B"}}}), {"B"});
    // A stored tag that is no longer defined shows, so that it can be removed.
    QTest::newRow("undefined stored tag removed")
        << dataWith({"A"}, {{kFile, {"gone", "A"}}}) << QByteArray() << QStringList{"gone", "A"}
        << true << "gone" << QStringList{"A"}
        << recordedFor(dataWith({"A"}, {{kFile, {"A"}}}), {"A"});
}

// The editor opens with the file's stored tags chosen, and each double-click
// changes only its own tag in the list as stored at that moment.
void TestFileTagEditor::choicesKeepTheStoredList() {
    QFETCH(QByteArray, atOpening);
    QFETCH(QByteArray, beforeClick);
    QFETCH(QStringList, shownAtOpening);
    QFETCH(bool, onTheRight);
    QFETCH(QString, tag);
    QFETCH(QStringList, shownAfter);
    QFETCH(QByteArray, expected);
    OpenEditor opened(atOpening);
    QCOMPARE(texts(opened.editor->tableWidget_2), shownAtOpening);
    QCOMPARE(opened.editor->chosenTags(), shownAtOpening);
    // Replaces data.json while the editor is open. What the click leaves is this content plus or
    // minus one tag, not the list shown at opening: A shown, A and B stored, C clicked gives A, B,
    // C.
    if (!beforeClick.isEmpty())
        opened.folder.writeData(beforeClick);

    QVERIFY(
        doubleClick(onTheRight ? opened.editor->tableWidget_2 : opened.editor->tableWidget, tag));
    QCOMPARE(opened.ui.notices, QStringList());
    QCOMPARE(texts(opened.editor->tableWidget_2), shownAfter);
    // Comparing the full content also covers the entries of the other files and the tags in
    // mark_all.
    QCOMPARE(opened.folder.readData(), expected);
}

// A tag deleted by another window or program while the editor is open is
// refused, as the command line refuses it: the notice names it, nothing is
// written, and both tables show what is stored now.
void TestFileTagEditor::tagDeletedMeanwhileIsRefused() {
    OpenEditor opened(dataWith({"A", "B", "C"}, {{kFile, {"A"}}}));
    const QByteArray deleted = dataWith({"A", "B"}, {{kFile, {"A", "B"}}});
    opened.folder.writeData(deleted);

    QVERIFY(doubleClick(opened.editor->tableWidget, "C"));

    QCOMPARE(opened.ui.notices.size(), 1);
    QVERIFY2(opened.ui.notices.first().contains(QStringLiteral("“C”")),
             qPrintable(opened.ui.notices.first()));
    QCOMPARE(opened.folder.readData(), deleted);
    QCOMPARE(texts(opened.editor->tableWidget), QStringList({"A", "B"}));
    QCOMPARE(texts(opened.editor->tableWidget_2), QStringList({"A", "B"}));
    QCOMPARE(opened.editor->chosenTags(), QStringList({"A", "B"}));
}

// A double-click that finds the files as asked already (another program
// made the same change) writes nothing.
void TestFileTagEditor::changeThatAltersNothingWritesNothing() {
    OpenEditor opened(dataWith({"A", "B"}));
    const QByteArray tagged = recordedFor(dataWith({"A", "B"}, {{kFile, {"A"}}}), {"A"});
    opened.folder.writeData(tagged);
    DataWrites writes(opened.folder.path());

    QVERIFY(doubleClick(opened.editor->tableWidget, "A"));

    QCOMPARE(opened.ui.notices, QStringList());
    QCOMPARE(writes.count(), 0);
    QCOMPARE(opened.folder.readData(), tagged);
    QCOMPARE(texts(opened.editor->tableWidget_2), QStringList({"A"}));
}

void TestFileTagEditor::namesKeptWhole_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // In each row the second name is what is left of the first after cutting, splitting at commas
    // or trimming. A comparison that did any of these would take the second for already chosen.
    QTest::newRow("prefix") << "ab"
                            << "a";
    QTest::newRow("comma") << "x,y"
                           << "x";
    QTest::newRow("comma at the ends") << ",y,"
                                       << "y";
    QTest::newRow("tabs at the ends") << "\tz\t"
                                      << "z";
    QTest::newRow("ideographic spaces at the ends") << QStringLiteral("\u3000z\u3000") << "z";
}

// A name is chosen, compared, stored and removed whole, whatever it holds.
void TestFileTagEditor::namesKeptWhole() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    OpenEditor opened(dataWith({first, second}));

    QVERIFY(doubleClick(opened.editor->tableWidget, first));
    // Must be accepted although the first name contains it; a search within the joined selection
    // text would find it there and refuse.
    QVERIFY(doubleClick(opened.editor->tableWidget, second));
    QCOMPARE(opened.ui.notices, QStringList());
    QCOMPARE(texts(opened.editor->tableWidget_2), QStringList({first, second}));
    QCOMPARE(storedTags(opened.folder), QStringList({first, second}));

    const QByteArray before = opened.folder.readData();
    QVERIFY(doubleClick(opened.editor->tableWidget, first));
    QCOMPARE(opened.ui.notices, QStringList{QStringLiteral("已经选择过该标签啦！")});
    QCOMPARE(opened.folder.readData(), before);

    // Removing the first name must leave the second untouched. Chosen again, the first goes to the
    // end, so the stored order becomes second, first.
    QVERIFY(doubleClick(opened.editor->tableWidget_2, first));
    QCOMPARE(texts(opened.editor->tableWidget_2), QStringList{second});
    QCOMPARE(storedTags(opened.folder), QStringList({second}));
    QVERIFY(doubleClick(opened.editor->tableWidget, first));
    QCOMPARE(storedTags(opened.folder), QStringList({second, first}));
    QVERIFY(doubleClick(opened.editor->tableWidget_2, second));
    QVERIFY(doubleClick(opened.editor->tableWidget_2, first));
    QCOMPARE(opened.editor->tableWidget_2->rowCount(), 0);
    // An empty list and not the marker from storedTags: with its last tag gone, the file is still
    // a key.
    QCOMPARE(storedTags(opened.folder), QStringList(QStringList()));
    // Still the one notice from the repeated choice; removing and choosing again gave none.
    QCOMPARE(opened.ui.notices.size(), 1);
}

void TestFileTagEditor::failedWriteShowsWhatIsStored_data() {
    QTest::addColumn<QByteArray>("broken"); // empty: data.json removed
    QTest::addColumn<bool>("removing");
    QTest::newRow("missing, adding") << QByteArray() << false;
    QTest::newRow("malformed, adding") << QByteArray("{\"file\": {") << false;
    QTest::newRow("no file map, adding") << QByteArray(R"({"mark_all": ["A"]})") << false;
    QTest::newRow("malformed, removing") << QByteArray("{\"file\": {") << true;
}

// The notice gives the reason, nothing is written, and the view shows what
// was stored: the change is not shown as made.
void TestFileTagEditor::failedWriteShowsWhatIsStored() {
    QFETCH(QByteArray, broken);
    QFETCH(bool, removing);
    OpenEditor opened(dataWith({"A", "B"}));
    if (removing)
        QVERIFY(doubleClick(opened.editor->tableWidget, "A"));
    if (broken.isEmpty())
        opened.folder.removeData();
    else
        opened.folder.writeData(broken);

    if (removing)
        QVERIFY(doubleClick(opened.editor->tableWidget_2, "A"));
    else
        QVERIFY(doubleClick(opened.editor->tableWidget, "A"));

    QCOMPARE(opened.ui.notices.size(), 1);
    const QString error = QStringLiteral("出错啦！\n");
    QVERIFY2(opened.ui.notices.first().startsWith(error), qPrintable(opened.ui.notices.first()));
    QVERIFY2(opened.ui.notices.first().size() > error.size(), "the notice gives no reason");
    const QStringList expected = removing ? QStringList{"A"} : QStringList();
    QCOMPARE(texts(opened.editor->tableWidget_2), expected);
    QCOMPARE(opened.editor->chosenTags(), expected);
    if (broken.isEmpty())
        QVERIFY(!QFile::exists(opened.folder.jsonPath()));
    else
        QCOMPARE(opened.folder.readData(), broken);
}

// A change that could not be written, the disk full: the right table shows the stored lists, a second try is not refused as
// chosen already, and "确定" names what was not stored instead of saying
// all is saved; once the change is made, it says so again.
void TestFileTagEditor::failedChangeIsNotReportedAsSaved() {
    if (!fileSizeLimitUnavailable().isEmpty())
        QSKIP(qPrintable(fileSizeLimitUnavailable()));
    OpenEditor opened(dataWith({"A", "B"}));
    opened.editor->show();
    {
        const FileSizeLimit full;
        QVERIFY(doubleClick(opened.editor->tableWidget, "A"));
    }
    QCOMPARE(opened.ui.notices.size(), 1);
    QCOMPARE(texts(opened.editor->tableWidget_2), QStringList());
    QCOMPARE(opened.folder.readData(), dataWith({"A", "B"}));

    opened.ui.notices.clear();
    QTest::mouseClick(opened.editor->pushButton_2, Qt::LeftButton);
    QCOMPARE(opened.ui.notices, QStringList{QStringLiteral("以下更改未能保存：\n添加标签“A”")});
    QVERIFY(opened.editor->isVisible());

    opened.ui.notices.clear();
    QVERIFY(doubleClick(opened.editor->tableWidget, "A"));
    QCOMPARE(opened.ui.notices, QStringList());
    QCOMPARE(storedTags(opened.folder), QStringList{"A"});
    QTest::mouseClick(opened.editor->pushButton_2, Qt::LeftButton);
    QCOMPARE(opened.ui.notices, QStringList{QStringLiteral("保存完毕！")});
    QVERIFY(!opened.editor->isVisible());
}

void TestFileTagEditor::okSignalsBeforeItsNotice() {
    OpenEditor opened(dataWith({"A"}));
    QSignalSpy spy(opened.editor.get(), &edit_file_window::Signal);
    // Stays -1 if no notice ever comes, so that cannot be mistaken for a notice that came before
    // the signal, which would give 0.
    int signalsAtNotice = -1;
    // Runs at the moment of the notice, so the count read there tells whether the signal was
    // already out. The window that opened the editor can thus react before the user has dismissed
    // the message.
    opened.ui.onNotice = [&](const QString&) { signalsAtNotice = spy.count(); };
    // Without this, the check that the window is hidden would pass even if the button did nothing.
    opened.editor->show();

    QTest::mouseClick(opened.editor->pushButton_2, Qt::LeftButton);

    QCOMPARE(opened.ui.notices, QStringList{QStringLiteral("保存完毕！")});
    QCOMPARE(signalsAtNotice, 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QStringLiteral("1"));
    QVERIFY(!opened.editor->isVisible());
    // OK has nothing left to write, as each choice is stored when it is made. With none made here,
    // data.json keeps its bytes.
    QCOMPARE(opened.folder.readData(), dataWith({"A"}));
}

void TestFileTagEditor::cancelPutsBackEveryFileInOneWrite_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "button";
    QTest::newRow("the title bar's close") << "close";
    QTest::newRow("Escape") << "escape";
}

// "取消" takes back every change the editor made, for all its files, in
// one write, and the folder window is told to list them again.
void TestFileTagEditor::cancelPutsBackEveryFileInOneWrite() {
    QFETCH(QString, how);
    const QByteArray opening = dataWith({"work", "photo", "travel"}, kThreeFiles);
    TestProgramFolder folder(opening);
    RecordingInteraction ui;
    const std::unique_ptr<edit_file_window> editor = openEditorFor(kThreeNames);
    QSignalSpy spy(editor.get(), &edit_file_window::Signal);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QVERIFY(doubleClick(editor->tableWidget, "travel"));
    QVERIFY(doubleClick(editor->tableWidget_2, "photo（1/3）"));
    QVERIFY(doubleClick(editor->tableWidget_2, "work（2/3）"));
    QCOMPARE(storedTags(folder, "c.txt"), QStringList{"travel"});

    DataWrites writes(folder.path());
    if (how == "button")
        QTest::mouseClick(editor->pushButton_3, Qt::LeftButton);
    else if (how == "close")
        editor->close();
    else
        QTest::keyClick(editor->tableWidget, Qt::Key_Escape);

    QVERIFY(!editor->isVisible());
    QCOMPARE(folder.readData(), opening);
    if (writes.available())
        QCOMPARE(writes.count(), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(ui.notices, QStringList());
}

void TestFileTagEditor::okKeepsTheChanges() {
    OpenEditor opened(dataWith({"A", "B"}));
    opened.editor->show();
    QVERIFY(doubleClick(opened.editor->tableWidget, "B"));
    const QByteArray tagged = opened.folder.readData();
    QTest::mouseClick(opened.editor->pushButton_2, Qt::LeftButton);
    QCOMPARE(opened.ui.notices, QStringList{QStringLiteral("保存完毕！")});

    // Shown again and closed: what "确定" kept stays.
    opened.editor->show();
    opened.editor->close();
    QCOMPARE(opened.folder.readData(), tagged);
}

// A change of data.json since the editor's last one, by another program:
// "取消" would lose it, so it says so and writes nothing.
void TestFileTagEditor::cancelAfterAnOutsideChangeKeepsIt() {
    OpenEditor opened(dataWith({"A", "B"}));
    opened.editor->show();
    QVERIFY(doubleClick(opened.editor->tableWidget, "B"));
    const QByteArray outside = dataWith({"A", "B", "C"}, {{kFile, {"B"}}});
    opened.folder.writeData(outside);

    QTest::mouseClick(opened.editor->pushButton_3, Qt::LeftButton);

    QCOMPARE(opened.folder.readData(), outside);
    QCOMPARE(opened.ui.notices.size(), 1);
    QVERIFY2(opened.ui.notices[0].startsWith(QStringLiteral("未能撤销这次编辑的更改，它们仍然保存着。")),
             qPrintable(opened.ui.notices[0]));
    QVERIFY(!opened.editor->isVisible());
}

// Ctrl+Z and Ctrl+Y in the editor, with its tables following; "取消" puts
// back only what is still done.
void TestFileTagEditor::undoAndRedoByKeys() {
    const QByteArray opening = dataWith({"A", "B"}, {{kFile, {"A"}}});
    OpenEditor opened(opening);
    opened.editor->show();
    QVERIFY(activateSettled(opened.editor.get()));
    QVERIFY(doubleClick(opened.editor->tableWidget, "B"));
    const QByteArray tagged = opened.folder.readData();
    QCOMPARE(texts(opened.editor->tableWidget_2), (QStringList{"A", "B"}));

    QVERIFY(pressKey(opened.editor->tableWidget, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(opened.folder.readData(), opening);
    QCOMPARE(texts(opened.editor->tableWidget_2), QStringList{"A"});
    QVERIFY(pressKey(opened.editor->tableWidget, Qt::Key_Y, Qt::ControlModifier));
    QCOMPARE(opened.folder.readData(), tagged);
    QCOMPARE(texts(opened.editor->tableWidget_2), (QStringList{"A", "B"}));

    QVERIFY(pressKey(opened.editor->tableWidget, Qt::Key_Z, Qt::ControlModifier));
    DataWrites writes(opened.folder.path());
    QTest::mouseClick(opened.editor->pushButton_3, Qt::LeftButton);
    QCOMPARE(opened.folder.readData(), opening);
    if (writes.available())
        QCOMPARE(writes.count(), 0);
    QCOMPARE(opened.ui.notices, QStringList());
}

void TestFileTagEditor::openFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("drive path") << kFolder;
    // A path that starts with a dash could be read as an option, and the quotes, & and ; of the
    // next row could be read by a shell. Both must get through as plain text.
    QTest::newRow("leading dash") << "-rf /";
    QTest::newRow("spaces and quotes") << "/tmp/my \"docs\" & 'more'; ls";
    QTest::newRow("empty") << "";
}

// "打开文件位置" starts at most one program, with the folder as one argument.
void TestFileTagEditor::openFolder() {
    QFETCH(QString, path);
    OpenEditor opened(dataWith({"A"}), path);
    // Built by the same function for the desktop the test runs on, so this case checks only that
    // the button passes the command on. What the command holds is checked in
    // fileManagerCommandIsOneArgument.
    const FileManagerCommand expected = fileManagerCommand(path);

    QTest::mouseClick(opened.editor->pushButton, Qt::LeftButton);

    // An empty program name means that there is nothing to start, as with an empty path outside
    // Windows.
    if (expected.program.isEmpty()) {
        QCOMPARE(opened.ui.started.size(), 0);
    } else {
        QCOMPARE(opened.ui.started.size(), 1);
        QCOMPARE(opened.ui.started.first().program, expected.program);
        QCOMPARE(opened.ui.started.first().arguments, expected.arguments);
        // The folder is one argument; explorer.exe gets none for an empty path.
        QCOMPARE(opened.ui.started.first().arguments.size(), path.isEmpty() ? 0 : 1);
    }
    QCOMPARE(opened.ui.notices, QStringList());
    QCOMPARE(opened.folder.readData(), dataWith({"A"}));
}

// When the file manager cannot be started, "打开文件位置" says which folder
// could not be opened, and why, instead of doing nothing.
void TestFileTagEditor::fileManagerThatCannotStartIsTold() {
    // The folder exists but kFile is not in it, so the button opens the folder instead of
    // selecting the file.
    QTemporaryDir docs;
    OpenEditor opened(dataWith({"A"}), docs.path());
    opened.ui.startsSucceed = false;
    QTest::mouseClick(opened.editor->pushButton, Qt::LeftButton);

    // The recorder lists the attempt even though it reports it as failed.
    QCOMPARE(opened.ui.started.size(), 1);
    QCOMPARE(opened.ui.notices.size(), 1);
    const QString notice = opened.ui.notices[0];
    // The notice gives the path with the platform's own separators, so the expected text is
    // converted as well.
    QVERIFY2(notice.contains(QDir::toNativeSeparators(docs.path())), qPrintable(notice));
    QVERIFY2(notice.contains(opened.ui.started[0].program), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("No such file or directory")), qPrintable(notice));
}

void TestFileTagEditor::fileManagerStartedForReal_data() {
    // These folders need not exist, since only the argument that reaches the started program is
    // examined.
    QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
    QTest::newRow("drive path") << "C:/Users/me/Docs";
    QTest::newRow("spaces and quotes") << "C:/My Docs/a \"b\" & c";
#else
    QTest::newRow("absolute path") << "/home/me/Docs";
    QTest::newRow("spaces and quotes") << "/tmp/my \"docs\" & 'more'; ls";
#endif
    QTest::newRow("non-ASCII") << QStringLiteral("/文档/照片 2026");
}

// The real seam starts the real program: what arrives is the folder as one
// argument (backslashes on Windows), whatever the path holds.
void TestFileTagEditor::fileManagerStartedForReal() {
    QFETCH(QString, path);
    TestProgramFolder folder;
    folder.writeData(dataWith({"A"}));
    auto editor = openEditor(kFile, path);
    const QStringList arrived = standInArguments(
        folder, [&] { QTest::mouseClick(editor->pushButton, Qt::LeftButton); });
#ifdef Q_OS_WIN
    QCOMPARE(arrived, QStringList{QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'))});
#else
    // One file: URL that leads back to the very folder.
    QCOMPARE(arrived.size(), 1);
    QVERIFY2(arrived[0].startsWith(QLatin1String("file:///")), qPrintable(arrived[0]));
    QCOMPARE(QUrl(arrived[0]).toLocalFile(), path);
#endif
}

void TestFileTagEditor::fileManagerCommandIsOneArgument_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("selects");          // a file to select, not a folder to open
    QTest::addColumn<QString>("program");       // empty: nothing started
    QTest::addColumn<QStringList>("arguments"); // Windows only; elsewhere one file: URL
    QTest::newRow("windows drive path")
        << "D:/Docs/Work" << true << false << "explorer.exe" << QStringList{"D:\\Docs\\Work"};
    QTest::newRow("windows leading dash")
        << "-x/y z" << true << false << "explorer.exe" << QStringList{"-x\\y z"};
    QTest::newRow("windows quotes")
        << "C:/a \"b\"/c" << true << false << "explorer.exe" << QStringList{"C:\\a \"b\"\\c"};
    QTest::newRow("windows empty") << "" << true << false << "explorer.exe" << QStringList();
    QTest::newRow("other absolute")
        << "/home/u/Docs" << false << false << "xdg-open" << QStringList();
    QTest::newRow("other leading dash") << "-rf /" << false << false << "xdg-open" << QStringList();
    QTest::newRow("other spaces and quotes")
        << "/tmp/my \"docs\" & 'x'; ls" << false << false << "xdg-open" << QStringList();
    QTest::newRow("other empty") << "" << false << false << "" << QStringList();
    // A file to select: Explorer splits at commas, so the path stands as an
    // argument of its own; elsewhere the desktop is asked over D-Bus instead.
    QTest::newRow("windows select") << "C:/My Docs/a, b.txt" << true << true << "explorer.exe"
                                    << QStringList{"/select,", "C:\\My Docs\\a, b.txt"};
    QTest::newRow("windows select, commas without spaces")
        << "C:/a,b/c,d.txt" << true << true << "explorer.exe"
        << QStringList{"/select,", "C:\\a,b\\c,d.txt"};
    QTest::newRow("windows select nothing") << "" << true << true << "" << QStringList();
    QTest::newRow("other select") << "/home/u/report.docx" << false << true << "" << QStringList();
}

void TestFileTagEditor::fileManagerCommandIsOneArgument() {
    QFETCH(QString, path);
    QFETCH(bool, windows);
    QFETCH(bool, selects);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const Desktop desktop = windows ? Desktop::Windows : Desktop::Other;

    const FileManagerCommand command =
        selects ? selectingCommand(path, desktop) : fileManagerCommand(path, desktop);

    QCOMPARE(command.program, program);
    // Explorer splits its command line at commas outside quotation marks:
    // the path to select stands quoted there, whatever it holds.
    QCOMPARE(command.windowsCommandLine,
             windows && selects && !path.isEmpty()
                 ? QStringLiteral("/select,\"%1\"").arg(arguments.value(1))
                 : QString());
    if (windows || path.isEmpty() || selects) {
        QCOMPARE(command.arguments, arguments);
        return;
    }
    QCOMPARE(command.arguments.size(), 1);
    const QString url = command.arguments.first();
    QVERIFY2(url.startsWith("file:"), qPrintable(url));
    QCOMPARE(QUrl(url).toLocalFile(), path);
}

// On Windows, Explorer itself receives the path to select whole, in
// quotation marks, commas and spaces and all.
void TestFileTagEditor::explorerReceivesThePathWhole() {
#ifndef Q_OS_WIN
    QSKIP("Explorer is started on Windows only");
#else
    QTemporaryDir parent;
    const QString docs = parent.filePath(QStringLiteral("a,b c, d"));
    QVERIFY(QDir().mkpath(docs));
    const QString name = QStringLiteral("x,y z.txt");
    QVERIFY(QFile(QDir(docs).filePath(name)).open(QIODevice::WriteOnly));
    TestProgramFolder folder;
    folder.writeData(dataWith({"A"}));
    const QString record = folder.filePath(QStringLiteral("arguments.txt"));
    qputenv("QUORVEL_RECORD_ARGUMENTS", record.toLocal8Bit());
    auto editor = openEditor(name, docs);

    QTest::mouseClick(editor->pushButton, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(!folder.readFile(QStringLiteral("arguments.txt")).isEmpty(), 20000);
    const QString commandLine =
        QString::fromUtf8(folder.readFile(QStringLiteral("arguments.txt.commandline")));
    const QString expected =
        QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(QDir(docs).filePath(name)));
    QVERIFY2(commandLine.endsWith(expected), qPrintable(commandLine));
#endif
}

// With files from several folders, "打开文件位置" asks which folder, as the
// search window does, and opens the one chosen with its file selected.
void TestFileTagEditor::severalFoldersOfferAChoice() {
    QTemporaryDir parent;
    const QString first = parent.filePath(QStringLiteral("first"));
    const QString second = parent.filePath(QStringLiteral("second"));
    for (const QString& folder : {first, second})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile(QDir(first).filePath("a.txt")).open(QIODevice::WriteOnly));
    QVERIFY(QFile(QDir(second).filePath("b.txt")).open(QIODevice::WriteOnly));
    TestProgramFolder folder(dataWith({"A"}));
    RecordingInteraction ui;
    ui.fileManagerShowsItems = true;
    ui.choice = 1;
    edit_file_window editor;
    editor.setFiles({{"a.txt", first}, {"b.txt", second}, {"c.txt", first}});

    QTest::mouseClick(editor.pushButton, Qt::LeftButton);

    QCOMPARE(ui.pathChoices, (QList<QStringList>{{QDir::toNativeSeparators(first),
                                                  QDir::toNativeSeparators(second)}}));
    const QString chosen = QDir(second).filePath("b.txt");
    if (kThisDesktop == Desktop::Windows) {
        QCOMPARE(ui.started.size(), 1);
        QCOMPARE(ui.started.first().arguments.value(1), QDir::toNativeSeparators(chosen));
    } else {
        QCOMPARE(ui.shownItems, QStringList{chosen});
    }

    ui.choice = -1; // cancelled: nothing opens
    ui.shownItems.clear();
    ui.started.clear();
    QTest::mouseClick(editor.pushButton, Qt::LeftButton);
    QCOMPARE(ui.shownItems, QStringList());
    QCOMPARE(ui.started.size(), 0);
}

void TestFileTagEditor::fileShownSelectedWhenItIsThere_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("desktopSelects"); // the desktop's file manager takes the request
    QTest::newRow("there, selected") << true << true;
    QTest::newRow("there, desktop cannot select") << true << false;
    // The desktop could select here, so this row shows that the missing file alone is enough to
    // fall back to the folder.
    QTest::newRow("gone") << false << true;
}

// "打开文件位置" selects the file in its folder when it is there; otherwise,
// or when the desktop cannot select, it opens the folder as before.
void TestFileTagEditor::fileShownSelectedWhenItIsThere() {
    QFETCH(bool, fileThere);
    QFETCH(bool, desktopSelects);
    QTemporaryDir folder;
    const QString file = folder.filePath(kFile);
    // Opening for writing creates an empty file, and the temporary QFile closes it again in the
    // same statement.
    if (fileThere)
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    OpenEditor opened(dataWith({"A"}), folder.path());
    opened.ui.fileManagerShowsItems = desktopSelects;

    QTest::mouseClick(opened.editor->pushButton, Qt::LeftButton);

    const FileManagerCommand folderOnly = fileManagerCommand(folder.path());
    // Each start is flattened into the program followed by its arguments, so one comparison covers
    // how many there were, which program and with what.
    QList<QStringList> started;
    for (const RecordingInteraction::Started& program : opened.ui.started)
        started << (QStringList{program.program} + program.arguments);
    // On Windows selecting is itself a start of explorer.exe, so desktopSelects makes no
    // difference and no request goes to the desktop.
    if (kThisDesktop == Desktop::Windows && fileThere) {
        QCOMPARE(started,
                 (QList<QStringList>{{QStringLiteral("explorer.exe"), QStringLiteral("/select,"),
                                      QDir::toNativeSeparators(file)}}));
        QVERIFY(opened.ui.shownItems.isEmpty());
        return;
    }
    // The desktop is asked whenever the file is there, even if it then declines, and is not asked
    // about a missing file.
    QCOMPARE(opened.ui.shownItems, fileThere ? QStringList{file} : QStringList());
    // Of the three rows only "there, selected" ends without a program being started; the other two
    // open the folder exactly once.
    if (fileThere && desktopSelects)
        QCOMPARE(started, QList<QStringList>());
    else
        QCOMPARE(started,
                 QList<QStringList>{QStringList{folderOnly.program} + folderOnly.arguments});
}

// The real seam reaches the real file manager: Explorer (a stand-in beside
// the test) with the file quoted after /select, which a program's own
// reading of its command line takes as one argument; elsewhere the file
// manager on the session bus, with the file's URL.
void TestFileTagEditor::fileSelectedForReal() {
    TestProgramFolder program;
    program.writeData(dataWith({"A"}));
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("照片 #1, 2026"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + kFile;
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
#ifdef Q_OS_WIN
    const QString record = program.filePath(QStringLiteral("arguments.txt"));
    qputenv("QUORVEL_RECORD_ARGUMENTS", record.toLocal8Bit());
    auto editor = openEditor(kFile, folder);
    QTest::mouseClick(editor->pushButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!program.readFile(QStringLiteral("arguments.txt")).isEmpty(), 20000);
    const QStringList arrived = QString::fromUtf8(program.readFile(QStringLiteral("arguments.txt")))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(arrived, QStringList{QStringLiteral("/select,") + QDir::toNativeSeparators(file)});
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "no session bus: the test runs under dbus-run-session");
    FakeFileManager fileManager;
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    auto editor = openEditor(kFile, folder);
    QTest::mouseClick(editor->pushButton, Qt::LeftButton);
    QTRY_COMPARE(fileManager.shown.size(), 1);
    QVERIFY2(fileManager.shown[0].startsWith(QLatin1String("file:///")),
             qPrintable(fileManager.shown[0]));
    QCOMPARE(QUrl(fileManager.shown[0]).toLocalFile(), file);
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
#endif
}

namespace {

// Shown and active with the keyboard where the editor puts it.
bool showActive(edit_file_window& editor) {
    editor.show();
    return activateSettled(&editor);
}

} // namespace

// The editor opens to its filter: typing narrows the tags, Down walks them,
// Return adds the one highlighted and empties the filter.
void TestFileTagEditor::typingNarrowsAndReturnAddsTheTag() {
    OpenEditor opened(dataWith({"work", "photo", "travel", "Photos"}));
    QVERIFY(showActive(*opened.editor));
    auto* filter = opened.editor->findChild<QLineEdit*>("tagFilter");
    QVERIFY(filter);
    QCOMPARE(QApplication::focusWidget(), filter);

    QTest::keyClicks(filter, QStringLiteral("PHO"));
    QCOMPARE(shownTexts(opened.editor->tableWidget), (QStringList{"photo", "Photos"}));
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(storedTags(opened.folder), QStringList{"photo"});
    QCOMPARE(filter->text(), QString());
    QCOMPARE(shownTexts(opened.editor->tableWidget), texts(opened.editor->tableWidget));

    QTest::keyClicks(filter, QStringLiteral("o"));
    QTest::keyClick(filter, Qt::Key_Down); // from "work" to "photo"
    QTest::keyClick(filter, Qt::Key_Down); // to "Photos"
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(storedTags(opened.folder), (QStringList{"photo", "Photos"}));
    QCOMPARE(opened.ui.notices, QStringList());
}

void TestFileTagEditor::returnDefinesATagThatIsNotThere_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notice"); // empty: defined and given
    QTest::newRow("new name") << QStringLiteral("新标签") << QString();
    QTest::newRow("spaced name") << "a b" << QStringLiteral("标签不能含有空格！");
}

// Return on a name that no tag holds defines it and gives it to the files
// in one write, undone by Ctrl+Z as one change; a name the tag window
// refuses is refused with its notice, and nothing is written.
void TestFileTagEditor::returnDefinesATagThatIsNotThere() {
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    const QByteArray opening = dataWith({"work", "photo", "travel"}, kThreeFiles);
    TestProgramFolder folder(opening);
    RecordingInteraction ui;
    const std::unique_ptr<edit_file_window> editor = openEditorFor(kThreeNames);
    QVERIFY(showActive(*editor));
    auto* filter = editor->findChild<QLineEdit*>("tagFilter");
    QVERIFY(filter);
    DataWrites writes(folder.path());
    // Chinese comes from the input method, committed whole.
    QInputMethodEvent typing;
    typing.setCommitString(typed);
    QApplication::sendEvent(filter, &typing);
    QCOMPARE(filter->text(), typed);
    QCOMPARE(shownTexts(editor->tableWidget), QStringList());
    QTest::keyClick(filter, Qt::Key_Return);

    if (!notice.isEmpty()) {
        QCOMPARE(ui.notices, QStringList{notice});
        QCOMPARE(folder.readData(), opening);
        return;
    }
    QCOMPARE(ui.notices, QStringList());
    if (writes.available())
        QCOMPARE(writes.count(), 1);
    QVERIFY(TagStore(folder.jsonPath()).tags().contains(typed));
    for (const QString& name : kThreeNames)
        QVERIFY(storedTags(folder, name).contains(typed));
    QVERIFY(texts(editor->tableWidget).contains(typed));
    QVERIFY(texts(editor->tableWidget_2).contains(typed));

    QVERIFY(pressKey(editor->tableWidget, Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(folder.readData(), opening);
    QVERIFY(!texts(editor->tableWidget).contains(typed));
}

// "打开文件" opens the file itself, for one file; what is not there, or
// what nothing opens, is told with its path.
void TestFileTagEditor::openFileOpensTheOneFile() {
    QTemporaryDir files;
    const QString path = QDir(files.path()).filePath(kFile);
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    OpenEditor opened(dataWith({"A"}), files.path());
    QVERIFY(opened.editor->openFileButton->isEnabled());
    QTest::mouseClick(opened.editor->openFileButton, Qt::LeftButton);
    QCOMPARE(opened.ui.openedFiles, QStringList{path});
    QCOMPARE(opened.ui.notices, QStringList());

    opened.ui.filesOpen = false;
    QTest::mouseClick(opened.editor->openFileButton, Qt::LeftButton);
    QCOMPARE(opened.ui.notices.size(), 1);
    QVERIFY2(opened.ui.notices[0].contains(QDir::toNativeSeparators(path)) &&
                 opened.ui.notices[0].contains("no program for it"),
             qPrintable(opened.ui.notices[0]));

    QFile::remove(path);
    QTest::mouseClick(opened.editor->openFileButton, Qt::LeftButton);
    QCOMPARE(opened.ui.openedFiles.size(), 2); // nothing more started
    QVERIFY(opened.ui.notices.last().startsWith(QStringLiteral("无法打开文件")));

    // Several files: one at a time only.
    opened.editor->setFiles({{"a.txt", files.path()}, {"b.txt", files.path()}});
    QVERIFY(!opened.editor->openFileButton->isEnabled());
}

// The real opener gets the file as one file: URL, never through a shell.
void TestFileTagEditor::openFileStartsTheDesktopsOpener() {
#ifdef Q_OS_WIN
    QSKIP("ShellExecute starts the program of the file's kind: nothing here records it");
#else
    TestProgramFolder folder;
    folder.writeData(dataWith({"A"}));
    const QString name = QStringLiteral("-rf 'a' \"b\"; ls.txt");
    QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
    auto editor = openEditor(name, folder.path());
    const QStringList arrived = standInArguments(
        folder, [&] { QTest::mouseClick(editor->openFileButton, Qt::LeftButton); });
    QCOMPARE(arrived.size(), 1);
    QVERIFY2(arrived[0].startsWith(QLatin1String("file:///")), qPrintable(arrived[0]));
    QCOMPARE(QUrl(arrived[0]).toLocalFile(), folder.filePath(name));
#endif
}

// A name that places.json saw in other folders: the editor says so under
// it, with those folders as its tooltip; the editor's own folder is not one.
void TestFileTagEditor::sameNameElsewhereIsTold() {
    QTemporaryDir here;
    QTemporaryDir there;
    QTemporaryDir yonder;
    for (const QTemporaryDir* folder : {&here, &there, &yonder})
        QVERIFY(QFile(QDir(folder->path()).filePath(kFile)).open(QIODevice::WriteOnly));
    OpenEditor alone(dataWith({"A"}), here.path());
    QTest::qWait(100);
    QVERIFY(!alone.editor->sameNameNote->isVisible());

    const TagStore store = TagStore::ofProgram();
    for (const QTemporaryDir* folder : {&here, &there, &yonder})
        store.recordPlaces(QStringList{kFile}, folder->path());
    auto editor = openEditor(kFile, here.path());
    editor->show();
    QTRY_VERIFY(editor->sameNameNote->isVisible());
    QCOMPARE(editor->sameNameNote->text(),
             QStringLiteral("同名文件还出现在另外 2 个文件夹中，标签对它们同样生效"));
    const QStringList tip = editor->sameNameNote->toolTip().split('\n');
    QCOMPARE(QSet<QString>(tip.begin(), tip.end()),
             (QSet<QString>{QDir::toNativeSeparators(there.path()),
                            QDir::toNativeSeparators(yonder.path())}));
}

// Creates the application object that widgets need and runs the slots of the class. The .moc file
// is included after it because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestFileTagEditor)
#include "tst_edit_file_window.moc"
