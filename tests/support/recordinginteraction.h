#pragma once

#include "interaction.h"

#include <QList>
#include <QStringList>
#include <functional>

// Stands in for the message boxes, the folder chooser and started programs:
// records what the program shows and answers from a script.
class RecordingInteraction : public Interaction {
public:
    struct Started {
        QString program;
        QStringList arguments;
        QString windowsCommandLine;
    };

    RecordingInteraction();           // installs itself
    ~RecordingInteraction() override; // puts the real boxes back

    void notice(QWidget* parent, const QString& text) override;
    void detailedNotice(QWidget* parent, const QString& text, const QString& details) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& buttons) override;
    QString chooseFolder(QWidget* parent, const QString& caption,
                         const QString& startFolder) override;
    int choosePath(QWidget* parent, const QString& title, const QString& text,
                   const QStringList& paths) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text,
                                   std::function<QString(const QString&)> hint = {}) override;
    bool startDetached(const QString& program, const QStringList& arguments, QString* whyNot,
                       const QString& windowsCommandLine) override;
    bool showItem(const QString& filePath) override;
    bool openFile(const QString& filePath, QString* whyNot) override;

    QStringList notices;        // texts of notice boxes, in order
    QStringList noticeDetails;  // the details of each, empty for a plain one
    QStringList questions;      // texts of question boxes
    QStringList folderStarts;   // start folders the chooser was opened at
    QStringList folderCaptions; // captions of the chooser
    QList<Started> started;     // programs started
    QStringList shownItems;     // files the desktop's file manager was asked to show
    QStringList openedFiles;    // files opened with their default program
    bool filesOpen = true;      // answer to openFile()
    bool fileManagerShowsItems = false; // answer to showItem()
    bool answerYes = true;      // answer to the next questions
    int choice = -1;            // answer to choose() and choosePath()
    QList<QStringList> pathChoices; // the paths each path list offered
    QStringList folderAnswers;  // answers of the chooser, first first; empty = cancel
    QStringList textPrompts;    // the texts the text boxes began with
    QStringList textAnswers;    // answers of the text boxes, first first; empty = cancel
    QStringList textHints;      // what each box's hint said of its answer
    bool startsSucceed = true;  // whether started programs start
    std::function<void(const QString&)> onNotice; // runs while a notice is "shown"

    // What was shown or started so far, one line each: notices, questions,
    // folder choosers, text boxes, programs, then files opened.
    QStringList everything() const;
};
