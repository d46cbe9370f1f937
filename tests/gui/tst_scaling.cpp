// Every window at the system's scale factor: the program scales with the
// system (the factor the windows get is the one the display asks for), and no
// text is clipped: every label, button, group title, header section and menu
// title holds its text, and every window fits the screen.
//
// Run by CTest at several scale factors: on Linux on a virtual X display whose
// Xft.dpi asks for the factor, under Wine with the prefix's LogPixels. The
// expected factor comes in QUORVEL_EXPECTED_SCALE.

#include "add_window.h"
#include "application.h"
#include "edit_file_window.h"
#include "edit_window.h"
#include "recordinginteraction.h"
#include "search_window.h"
#include "select_window.h"
#include "testdata.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// Drops each "&" that no other "&" follows, so "&File" becomes "File" and "A && B" becomes "A &
// B", which is what is drawn. Measuring the raw text would count a character that never reaches
// the screen.
QString withoutMnemonic(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// What the button's style leaves for its text, padding and border taken off.
QRect buttonTextArea(const QPushButton* button) {
    // QPushButton's own initStyleOption() is protected, so the option is filled by hand. Text,
    // icon and icon size must be set here because initFrom() copies only what all widgets share,
    // such as state, font metrics and rectangle.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // The button goes in as the last argument so that a style sheet can find the rules for this
    // very widget; its padding and border then come off the rectangle.
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// The style places the title from its text and alignment, so both are set before asking. No check
// box is among the sub-controls, so the answer is that for a box without one.
QRect groupTitleArea(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box->alignment();
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                        box);
}

// Whether one line of `text` in `font` fits `area`.
bool lineFits(const QString& text, const QFontMetrics& metrics, const QRect& area) {
    // Equality fits: a text 80 px wide passes in an area 80 px wide and fails in one of 79. Sizes
    // are in device-independent pixels on both sides, so the comparison holds at any scale factor.
    return metrics.horizontalAdvance(text) <= area.width() && metrics.height() <= area.height();
}

// Every text of `window` that a person reads, checked against its widget's
// rectangle; the failures, one line each.
QStringList clippedTexts(QWidget* window) {
    // An empty list means that nothing is clipped. The checks go on after a failure, so one run
    // names all the texts that do not fit instead of the first.
    QStringList clipped;
    const auto report = [&](const QWidget* widget, const QString& text, const QRect& area,
                            QSize needed) {
        clipped << QStringLiteral("%1 %2 \"%3\": %4×%5 px for %6×%7 px")
                       .arg(window->windowTitle(), widget->objectName(), text)
                       .arg(area.width())
                       .arg(area.height())
                       .arg(needed.width())
                       .arg(needed.height());
    };
    const auto lineSize = [](const QString& text, const QFontMetrics& metrics) {
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    };
    // isVisibleTo() leaves out what the window itself hides, such as the widgets of another mode,
    // whose geometry may never have been laid out.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QFontMetrics metrics(label->font());
        const QRect area = label->contentsRect();
        if (label->wordWrap()) {
            const QRect needed = metrics.boundingRect(
                area, int(label->alignment()) | Qt::TextWordWrap, label->text());
            if (needed.height() > area.height() || needed.width() > area.width())
                report(label, label->text(), area, needed.size());
        } else if (!lineFits(label->text(), metrics, area)) {
            report(label, label->text(), area, lineSize(label->text(), metrics));
        }
    }
    // A button without text is checked too: its width needs nothing, but a line's height must
    // still fit.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window))
            continue;
        const QString text = withoutMnemonic(button->text());
        const QFontMetrics metrics(button->font());
        const QRect area = buttonTextArea(button);
        if (!lineFits(text, metrics, area))
            report(button, text, area, lineSize(text, metrics));
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (!box->isVisibleTo(window) || box->title().isEmpty())
            continue;
        const QFontMetrics metrics(box->font());
        const QRect area = groupTitleArea(box);
        if (!lineFits(box->title(), metrics, area))
            report(box, box->title(), area, lineSize(box->title(), metrics));
    }
    for (QTableWidget* table : window->findChildren<QTableWidget*>()) {
        if (!table->isVisibleTo(window))
            continue;
        const QFontMetrics metrics(table->font());
        QHeaderView* header = table->horizontalHeader();
        // The header's visibility stands in the loop condition, so a table with a hidden header
        // has no column checked while its rows below still are.
        for (int column = 0; header->isVisibleTo(window) && column < table->columnCount();
             ++column) {
            const QTableWidgetItem* item = table->horizontalHeaderItem(column);
            // Without a header item the table has no text of its own for that column, and there is
            // nothing to measure.
            if (!item)
                continue;
            // The corner is left at 0,0 because lineFits() reads just the width and the height.
            const QRect section(0, 0, header->sectionSize(column), header->height());
            if (!lineFits(item->text(), QFontMetrics(header->font()), section))
                report(header, item->text(), section,
                       lineSize(item->text(), QFontMetrics(header->font())));
        }
        // Rows are checked by height alone, against the table's font. The report therefore gives
        // the needed width as 0 px, the advance of an empty string.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->rowHeight(row) < metrics.height())
                report(table, QStringLiteral("row %1").arg(row),
                       QRect(0, 0, table->columnWidth(0), table->rowHeight(row)),
                       lineSize(QString(), metrics));
    }
    // Dialogs fail the cast and skip this part. A main window without a menu bar gets an empty one
    // from menuBar(), so the loop has nothing to do.
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        QMenuBar* bar = main->menuBar();
        for (QAction* action : bar->actions()) {
            const QString text = withoutMnemonic(action->text());
            const QRect area = bar->actionGeometry(action);
            if (!lineFits(text, QFontMetrics(bar->font()), area))
                report(bar, text, area, lineSize(text, QFontMetrics(bar->font())));
        }
    }
    return clipped;
}

} // namespace

// The slots run in the order declared: the style sheet first, then the factor, then the texts.
// check() is shared by the windows of the last one.
class TestScaling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsScaleWithTheSystem();
    void everyWindowShowsItsTextsWhole();

private:
    // Shown as the program shows it, then checked.
    static void check(QWidget* window) {
        // A failing QVERIFY returns from check() alone, not from the test that called it, so a
        // caller that must not go on has to ask QTest::currentTestFailed().
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // As the user sees it: after the layouts have taken in the last change.
        QCoreApplication::processEvents();
        // The available geometry leaves out task bars and docks, and the frame geometry below
        // takes in the title bar and borders, so a window whose frame alone sticks out fails as
        // well.
        const QRect area = window->screen()->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4×%5 outside the screen's %6×%7")
                                .arg(window->windowTitle())
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
        // QUORVEL_SCREENSHOTS names a folder for pictures of what was checked.
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty()) {
            // The number goes on across calls, so a window checked twice, as the search window is,
            // gets two pictures. They are saved before the texts are checked, so a window with
            // clipped text has its picture too.
            static int shot = 0;
            window->grab().save(
                QStringLiteral("%1/%2-%3.png").arg(folder).arg(++shot).arg(window->objectName()));
        }
        const QStringList clipped = clippedTexts(window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }
};

// Runs once before the tests. The sheet is set on the application, so the windows made later take
// it; if it cannot be opened, Qt Test runs none of the test functions.
void TestScaling::initTestCase() {
    // The program's default look, with its fonts and paddings.
    QFile sheet(QStringLiteral(DEPLOYED_QSS_DIR "/qss.css"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void TestScaling::windowsScaleWithTheSystem() {
    // Unset, the variable counts as 1. A value that is no number becomes 0, which no window's
    // ratio equals, so a mistyped setting fails the test.
    const double expected = qEnvironmentVariable("QUORVEL_EXPECTED_SCALE", "1").toDouble();
    select_window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QCOMPARE compares doubles with a tolerance, so a factor such as 1.1 need not match to the
    // last bit.
    QCOMPARE(window.devicePixelRatioF(), expected);
}

void TestScaling::everyWindowShowsItsTextsWhole() {
    TestProgramFolder program(
        R"({"mark_all": ["旅行", "工作文档", "照片"], "file_all": ["报告 1.docx"], )"
        R"("mark": {"旅行": [], "工作文档": ["报告 1.docx"], "照片": []}, )"
        R"("file": {"报告 1.docx": ["工作文档"]}})");
    QTemporaryDir folder;
    // The files are empty, since names are all that the windows list. The first is the one the
    // database above gives a tag; the other two are unknown to it.
    for (const QString name : {"报告 1.docx", "旅行计划.xlsx", "a.txt"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    RecordingInteraction recorder;
    recorder.folderAnswers << folder.path();

    select_window main;
    main.show();
    check(&main);
    // Without this the dialogs would be opened and checked from a main window that has already
    // failed.
    if (QTest::currentTestFailed())
        return;

    // Each dialog opened from its button, as a person opens it.
    QTest::mouseClick(main.pushButton, Qt::LeftButton);
    // The main window holds the dialog it opened in `form`. The cast gives null when there is none
    // or it is of another type, and the next line stops before it is used.
    auto* search = qobject_cast<search_window*>(main.form.data());
    QVERIFY(search);
    check(search);
    // The tag mode shows widgets that the first mode hides, and clippedTexts() skips hidden ones,
    // so the same window is checked again.
    QTest::mouseClick(search->pushButton_2, Qt::LeftButton); // the tag mode
    check(search);

    QTest::mouseClick(main.pushButton_3, Qt::LeftButton);
    QVERIFY(qobject_cast<add_window*>(main.form.data()));
    check(main.form.data());

    QTest::mouseClick(main.pushButton_2, Qt::LeftButton);
    auto* folderWindow = qobject_cast<edit_window*>(main.form.data());
    QVERIFY(folderWindow);
    QTest::mouseClick(folderWindow->pushButton, Qt::LeftButton);
    // Three rows for the three files made above: untagged files are listed too.
    QCOMPARE(folderWindow->tableWidget->rowCount(), 3);
    check(folderWindow);
    folderWindow->waitForRecording();

    // The editor for the tagged file.
    const QTableWidgetItem* tagged = folderWindow->tableWidget->item(0, 0);
    // item() is null for an empty cell, and the click below needs the item's rectangle.
    QVERIFY(tagged);
    // Cells get their mouse events through the viewport, and visualItemRect() is in its
    // coordinates. Clicking the table itself would miss the row.
    QTest::mouseClick(folderWindow->tableWidget->viewport(), Qt::LeftButton, {},
                      folderWindow->tableWidget->visualItemRect(tagged).center());
    QTest::mouseClick(folderWindow->pushButton_2, Qt::LeftButton);
    // When no editor opens, the notices collected so far become the failure's message and tell
    // why.
    QVERIFY2(folderWindow->form, qPrintable(recorder.notices.join('|')));
    check(folderWindow->form.get());
    QVERIFY2(recorder.notices.isEmpty(), qPrintable(recorder.notices.join('|')));
}

// Written out instead of QTEST_MAIN because the scaling must be set up before the application
// object exists: Qt reads its high-DPI settings while that is built. The exit code is qExec's, 0
// when nothing failed.
int main(int argc, char* argv[]) {
    Application::scaleWithSystem();
    Application app(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scaling.moc"
