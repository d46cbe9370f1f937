#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;
class edit_file_window;
struct EditedFile;

// Files named on a command line, this start's or a later start's, which the
// running program was handed: each group opens the file tag editor for
// those files. A right-click verb starts the program once per selected
// file, so files that arrive within kGatherMs of each other go into one
// editor. A start without files brings the main window to the front.
class ArrivingFiles : public QObject {
    Q_OBJECT

public:
    static constexpr int kGatherMs = 500;

    // `mainWindow` is what a plain start shows; arrivals wait until start().
    explicit ArrivingFiles(QWidget* mainWindow, QObject* parent = nullptr);
    ~ArrivingFiles() override;

    // Takes what arrived so far, and from now on each arrival at once.
    void start();

    // The editors opened for arrivals, newest last, those still open.
    QList<edit_file_window*> editors() const;

    // Paths as a command line gives them, made absolute against `folder`
    // (the starting program's working folder) where they are relative;
    // an empty argument stays empty, to be refused.
    static QStringList absolutePaths(const QStringList& arguments, const QString& folder);

public slots:
    // A start's arguments: absolute paths of files and folders to tag.
    void arrive(const QStringList& paths);

private:
    void open(const QList<EditedFile>& files);
    void bringMainWindowForward();
    // Refusals of starts that arrive together share one notice, shown once
    // they have stopped arriving.
    void refuse(const QStringList& refused);
    void tellRefused();

    QWidget* mainWindow_;
    bool started_ = false;
    QList<QStringList> waiting_;
    QList<QPointer<edit_file_window>> editors_;
    QPointer<edit_file_window> gathering_; // the editor that takes files arriving now
    QElapsedTimer sinceLastArrival_;
    QStringList refused_;   // paths refused and not told yet, one line each
    bool telling_ = false;  // a notice of refusals is shown now
    bool tellSoon_ = false; // one is due
};
