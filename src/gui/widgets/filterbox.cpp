/*
 * A line edit that decides which names match its text, and puts itself into a layout above the
 * view it filters. Each change of the text refreshes a lower-case ASCII copy, which lets long
 * lists of UTF-8 names be searched bytewise; other filters go through QString. The box hides
 * nothing by itself: callers ask it again after a change.
 */
#include "filterbox.h"

#include "namelist.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableWidget>
#include <algorithm>

namespace {

char lowerAscii(char c) {
    // Bytes of multi-byte UTF-8 characters lie outside A to Z and pass unchanged, so an ASCII
    // filter cannot match inside one.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Puts `box` right above `view` in whatever layout holds the view.
void placeAbove(QWidget* box, QWidget* view) {
    QWidget* const parent = view->parentWidget();
    QLayout* const layout = parent ? parent->layout() : nullptr;
    if (!layout)
        return;
    if (auto* boxes = qobject_cast<QBoxLayout*>(layout)) {
        const int at = boxes->indexOf(view);
        if (at >= 0) {
            auto* column = new QVBoxLayout;
            column->setSpacing(4);
            // The stretch is read before the insertion shifts the view: a view at 2 with stretch 1
            // moves to 3, and the column takes place 2 with stretch 1.
            boxes->insertLayout(at, column, boxes->stretch(at));
            boxes->removeWidget(view);
            column->addWidget(box);
            column->addWidget(view);
            return;
        }
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const int at = grid->indexOf(view);
        if (at >= 0) {
            int row, column, rows, columns;
            // Read before the removal, after which the index no longer stands for the view; the
            // spans carry over to the stack.
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            grid->removeWidget(view);
            auto* stack = new QVBoxLayout;
            stack->setSpacing(4);
            stack->addWidget(box);
            stack->addWidget(view);
            grid->addLayout(stack, row, column, rows, columns);
        }
    }
}

} // namespace

FilterBox::FilterBox(QAbstractItemView* view, const QString& objectName)
    : FilterBox(view->parentWidget(), objectName) {
    placeAbove(this, view);
}

FilterBox::FilterBox(QWidget* parent, const QString& objectName) : QLineEdit(parent) {
    setObjectName(objectName);
    setPlaceholderText(QStringLiteral("筛选…（Ctrl+F）"));
    setClearButtonEnabled(true);
    // Connected first, so slots connected later find the copy up to date. Setting the text with
    // signals blocked would leave it stale.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        ascii_ = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        asciiLower_ = ascii_ ? text.toLatin1() : QByteArray();
        for (char& c : asciiLower_)
            c = lowerAscii(c);
    });
    // The first box of a window answers Ctrl+F.
    QWidget* const window = parent->window();
    // The window is looked up now, so the parent must already be inside its final one.
    if (!window->findChild<QShortcut*>(QStringLiteral("filterShortcut"))) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_F), window);
        shortcut->setObjectName(QStringLiteral("filterShortcut"));
        connect(shortcut, &QShortcut::activated, this, [this] {
            setFocus(Qt::ShortcutFocusReason);
            selectAll();
        });
    }
}

bool FilterBox::admits(const QString& text) const {
    return !isOn() || text.contains(this->text(), Qt::CaseInsensitive);
}

bool FilterBox::admitsUtf8(std::string_view name) const {
    if (!isOn())
        return true;
    if (!ascii_)
        return admits(QString::fromUtf8(name.data(), int(name.size())));
    // The filter is lowered already, so only the name's bytes are lowered: "Ab" is kept as "ab"
    // and is found in "xAB" at 1.
    const std::string_view wanted(asciiLower_.constData(), std::size_t(asciiLower_.size()));
    return std::search(name.begin(), name.end(), wanted.begin(), wanted.end(),
                       [](char a, char b) { return lowerAscii(a) == b; }) != name.end();
}

std::vector<std::uint32_t> FilterBox::admitted(const NameList& names) const {
    std::vector<std::uint32_t> which;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (admitsUtf8(names.at(i)))
            which.push_back(std::uint32_t(i));
    return which;
}

void FilterBox::keyPressEvent(QKeyEvent* event) {
    // Accepted here, Escape does not travel on to a dialog, which would close on it.
    if (event->key() == Qt::Key_Escape && isOn()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void hideRowsNotAdmitted(QTableWidget* table, const FilterBox& box, int column) {
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, column);
        // Set for shown rows as well, so rows hidden by an earlier filter come back.
        table->setRowHidden(row, box.isOn() && !(item && box.admits(item->text())));
    }
}
