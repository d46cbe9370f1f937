#pragma once

#include <exception>
#include <functional>

class QWidget;

// What a change throws when the user stopped its wait for another program's
// lock: nothing was written, and the user knows why, so nothing is told.
class ChangeCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the wait was cancelled"; }
};

// Runs `change`, a call of the store that writes, on a thread of its own, so
// that neither the change nor a wait for another program's lock freezes the
// program: the events go on meanwhile. The user's input is held back for
// the first 40 ms, and delivered once a change over by then has ended;
// after that `window` takes no input and shows the wait cursor, and the
// other windows stay usable. After half a second of waiting a small window says
// "正在等待其他程序释放 data.json…" with "取消", which stops the wait (the
// change then writes nothing and throws ChangeCancelled). Returns when the
// change has ended, throwing what it threw; meanwhile `window` ignores
// attempts to close it, and so does the program.
void changeOffTheWindow(QWidget* window, const std::function<void()>& change);

// Whether a change made so is under way: the program does not end then.
bool changeUnderWay();
// Whether `window` (or a window it holds) waits for its change: it may not
// be replaced meanwhile.
bool changeUnderWayIn(const QWidget* window);
