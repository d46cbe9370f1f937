#pragma once

#include <QLineEdit>
#include <cstdint>
#include <string_view>
#include <vector>

class QAbstractItemView;
class QTableWidget;
struct NameList;

// The line above a list that narrows it as one types: a row stays when its
// text holds what was typed, in any case, anywhere. Escape empties it (and,
// once empty, goes on to the window as ever); Ctrl+F in its window gives it
// the focus, the first one a window has.
class FilterBox : public QLineEdit {
    Q_OBJECT

public:
    // Put above `view`, in the view's place in its layout.
    FilterBox(QAbstractItemView* view, const QString& objectName);
    // Placed by the caller, in `window` (or a widget of it).
    FilterBox(QWidget* parent, const QString& objectName);

    bool isOn() const { return !text().isEmpty(); }
    bool admits(const QString& text) const;
    // The same for a name as UTF-8, without making it a QString when the
    // filter is ASCII.
    bool admitsUtf8(std::string_view name) const;
    // The places of the names of `names` that it admits, in order.
    std::vector<std::uint32_t> admitted(const NameList& names) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QByteArray asciiLower_; // the filter in lower case, when it is all ASCII
    bool ascii_ = true;
};

// Hides the rows of `column` of `table` whose text `box` does not admit
// (an empty cell stays hidden while the filter is on): for tables of one
// column of tags, a thousand rows or so.
void hideRowsNotAdmitted(QTableWidget* table, const FilterBox& box, int column = 0);
