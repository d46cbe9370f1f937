#include "recordinginteraction.h"

RecordingInteraction::RecordingInteraction() {
    setInteraction(this);
}

RecordingInteraction::~RecordingInteraction() {
    setInteraction(nullptr);
}

void RecordingInteraction::notice(QWidget*, const QString& text) {
    notices.append(text);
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
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

std::optional<QString> RecordingInteraction::askText(QWidget*, const QString&, const QString&,
                                                     const QString& text) {
    textPrompts.append(text);
    if (textAnswers.isEmpty())
        return std::nullopt;
    return textAnswers.takeFirst();
}

QStringList RecordingInteraction::everything() const {
    QStringList all = notices + questions + folderCaptions + textPrompts;
    for (const Started& program : started)
        all << program.program + QLatin1Char(' ') + program.arguments.join(QLatin1Char(' '));
    return all;
}

bool RecordingInteraction::showItem(const QString& filePath) {
    shownItems.append(filePath);
    return fileManagerShowsItems;
}

void RecordingInteraction::startDetached(const QString& program, const QStringList& arguments) {
    started.append({program, arguments});
}
