#pragma once

#include <QString>

// The fixed paths of the program, all beside the program file. Computed once at
// start-up; tests point them at a folder of their own.
struct AppPaths {
    QString curpath;   // the program folder
    QString cfgpath;   // the default style sheet, Qss/qss.css
    QString json_path; // the database, data.json
    QString icon_path; // the window icon, Qss/icon/tag.ico

    // The four paths for a program folder, written with the platform's separator.
    static AppPaths forFolder(const QString& folder);
};

const AppPaths& appPaths();
void setAppPaths(const AppPaths& paths);

// `relative` uses '/'; the result uses the platform's separator and has exactly
// one separator between the two parts.
QString joinPath(const QString& folder, const QString& relative);
