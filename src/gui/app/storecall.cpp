#include "storecall.h"

#include "filelock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <atomic>

namespace {

constexpr qint64 kBriefMs = 40;

int underWay = 0;

// Keeps a window open while its change is under way.
class KeepOpen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return false;
    }
};

// "正在等待…" with its "取消", a window of its own over `over`: `over`
// itself takes no input meanwhile.
QDialog* waitingBox(QWidget* over, std::atomic<bool>& cancel) {
    auto* box = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint);
    box->setObjectName(QStringLiteral("lockWaitBox"));
    box->setWindowTitle(QStringLiteral("请稍候"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(box);
    auto* text = new QLabel(QStringLiteral("正在等待其他程序释放 data.json…"), box);
    text->setObjectName(QStringLiteral("lockWaitText"));
    layout->addWidget(text);
    auto* stop = new QPushButton(QStringLiteral("取消"), box);
    stop->setObjectName(QStringLiteral("cancelWaitButton"));
    layout->addWidget(stop, 0, Qt::AlignRight);
    QObject::connect(stop, &QPushButton::clicked, box, [box, &cancel] {
        cancel = true;
        box->close();
    });
    // Closed by its title bar, it stops the wait too.
    QObject::connect(box, &QDialog::rejected, box, [&cancel] { cancel = true; });
    box->adjustSize();
    if (over)
        box->move(over->frameGeometry().center() - box->rect().center());
    box->show();
    return box;
}

} // namespace

constexpr const char* kWaiting = "quorvelChangeUnderWay";

bool changeUnderWay() {
    return underWay > 0;
}

bool changeUnderWayIn(const QWidget* window) {
    if (!window || underWay == 0)
        return false;
    if (window->property(kWaiting).toBool())
        return true;
    for (const QWidget* inner : window->findChildren<QWidget*>())
        if (inner->isWindow() && inner->property(kWaiting).toBool())
            return true;
    return false;
}

void changeOffTheWindow(QWidget* window, const std::function<void()>& change) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> done = QtConcurrent::run([change, cancel, failure] {
        cancelLockWaits(cancel.get());
        try {
            change();
        } catch (...) {
            *failure = std::current_exception();
        }
        cancelLockWaits(nullptr);
    });
    // A change that does not wait is over within a few dozen milliseconds:
    // it ends before the window would show that it is busy. Meanwhile the
    // events go on (a repaint, a timer), but the user's input is held back,
    // to be delivered once the change has ended, in the order given.
    ++underWay;
    const QPointer<QWidget> shown = window;
    const bool wasEnabled = window && window->isEnabled();
    KeepOpen keepOpen;
    if (window) {
        window->setProperty(kWaiting, true);
        window->installEventFilter(&keepOpen);
    }
    QEventLoop waiting;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
    watcher.setFuture(done);
    QTimer brief;
    brief.setSingleShot(true);
    QObject::connect(&brief, &QTimer::timeout, &waiting, &QEventLoop::quit);
    brief.start(int(kBriefMs));
    if (!done.isFinished())
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    brief.stop();
    if (!done.isFinished()) {
        // A window disabled lets go of the keyboard focus, and the system may
        // take its activation too: both are given back after, unless the
        // user went on in another window meanwhile.
        QPointer<QWidget> focused = shown ? shown->focusWidget() : nullptr;
        const bool wasActive = shown && shown->isActiveWindow();
        if (shown) {
            shown->setEnabled(false);
            shown->setCursor(Qt::WaitCursor);
        }
        QPointer<QDialog> box;
        QTimer slow;
        slow.setSingleShot(true);
        QObject::connect(&slow, &QTimer::timeout, [&] { box = waitingBox(shown, *cancel); });
        slow.start(500 - int(kBriefMs));
        if (!done.isFinished())
            waiting.exec();
        slow.stop();
        if (box)
            box->close();
        if (shown) {
            shown->unsetCursor();
            shown->setEnabled(wasEnabled);
            QWidget* const active = QApplication::activeWindow();
            if (wasActive && (!active || active == shown))
                shown->activateWindow();
            if (focused && focused->window() == shown && !shown->focusWidget())
                focused->setFocus(Qt::OtherFocusReason);
        }
    }
    if (shown) {
        shown->setProperty(kWaiting, false);
        shown->removeEventFilter(&keepOpen);
    }
    --underWay;
    done.waitForFinished();
    // What the change told this thread on its way (the history's new state,
    // above all) is known before the caller looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (*cancel && *failure)
        throw ChangeCancelled();
    if (*failure)
        std::rethrow_exception(*failure);
}
