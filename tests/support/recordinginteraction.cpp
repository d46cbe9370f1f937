#include "recordinginteraction.h"

RecordingInteraction::RecordingInteraction() {
    setInteraction(this);
}

RecordingInteraction::~RecordingInteraction() {
    setInteraction(nullptr);
}

void RecordingInteraction::notice(QWidget*, const QString& text) {
    notices.append(text);
    noticeDetails.append(QString());
    if (onNotice)
        onNotice(text);
}

void RecordingInteraction::detailedNotice(QWidget*, const QString& text, const QString& details) {
    notices.append(text);
    noticeDetails.append(details);
    if (onNotice)
        onNotice(text);
}

bool RecordingInteraction::question(QWidget*, const QString&, const QString& text) {
    questions.append(text);
    return answerYes;
}

int RecordingInteraction::choose(QWidget*, const QString&, const QString& text,
                                 const QStringList&) {
    questions.append(text);
    return choice;
}

QString RecordingInteraction::chooseFolder(QWidget*, const QString& caption,
                                           const QString& startFolder) {
    folderCaptions.append(caption);
    folderStarts.append(startFolder);
    // Answers are used up from the front; once the list is empty the chooser reads as cancelled.
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

int RecordingInteraction::choosePath(QWidget*, const QString&, const QString& text,
                                     const QStringList& paths) {
    questions.append(text);
    pathChoices.append(paths);
    return choice;
}

std::optional<QString> RecordingInteraction::askText(QWidget*, const QString&, const QString&,
                                                     const QString& text,
                                                     std::function<QString(const QString&)> hint) {
    textPrompts.append(text);
    // A cancelled box leaves an entry in textPrompts but none in textHints.
    if (textAnswers.isEmpty())
        return std::nullopt;
    const QString answer = textAnswers.takeFirst();
    // As the box shows it once the answer is typed, before OK.
    textHints.append(hint ? hint(answer) : QString());
    return answer;
}

QStringList RecordingInteraction::everything() const {
    QStringList all = notices + questions + folderCaptions + textPrompts;
    for (const Started& program : started)
        all << program.program + QLatin1Char(' ') + program.arguments.join(QLatin1Char(' '));
    return all + openedFiles;
}

bool RecordingInteraction::showItem(const QString& filePath) {
    shownItems.append(filePath);
    return fileManagerShowsItems;
}

bool RecordingInteraction::openFile(const QString& filePath, QString* whyNot) {
    openedFiles.append(filePath);
    if (!filesOpen)
        *whyNot = QStringLiteral("no program for it");
    return filesOpen;
}

bool RecordingInteraction::startDetached(const QString& program, const QStringList& arguments,
                                         QString* whyNot, const QString& windowsCommandLine) {
    started.append({program, arguments, windowsCommandLine});
    if (!startsSucceed)
        *whyNot = QStringLiteral("No such file or directory");
    return startsSucceed;
}
