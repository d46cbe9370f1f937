#pragma once

#include <QString>

// Quorvel in Explorer, for the current user only: the verb "用 Quorvel 编辑标签"
// on the right-click menu of every file and folder, and a shortcut "Quorvel"
// in the "Send to" menu. The installer writes the same entries under the same
// names (installer/quorvel.nsi), so either can remove what the other added.
// Elsewhere there is no such thing here: scripts/install-desktop.sh serves the
// Linux file managers.

// The verb's key under *\shell and Directory\shell.
inline constexpr char shellVerbKey[] = "Quorvel.EditTags";
// The verb as the menu shows it.
QString shellVerbText();

// Where Explorer looks for them: the key under HKEY_CURRENT_USER that holds
// the classes (*\shell, Directory\shell), and the "Send to" folder.
struct ShellPlaces {
    QString classesKey;
    QString sendToFolder;
};

// What went wrong, for the user to read.
struct ShellFailure {
    enum class Step {
        None,           // it worked
        NotAvailable,   // this system has no such menus
        FindSendTo,     // the user's "Send to" folder could not be found
        WriteKey,       // a registry key or value could not be written
        RemoveKey,      // a registry key could not be removed
        WriteShortcut,  // the "Send to" shortcut could not be made
        RemoveShortcut, // the "Send to" shortcut could not be removed
    };
    Step step = Step::None;
    QString place;  // the registry key (below HKEY_CURRENT_USER) or the shortcut's path
    QString reason; // the system's own words

    explicit operator bool() const { return step != Step::None; }
    // What failed, where and why, in Chinese, e.g. "无法写入注册表：…：拒绝访问。"
    QString message() const;
};

// Whether this system has the menus at all (Windows).
bool shellIntegrationAvailable();

// The current user's places: HKEY_CURRENT_USER\Software\Classes and the
// known folder "Send to".
ShellFailure userShellPlaces(ShellPlaces* places);

// Adds the verb for files and folders and the "Send to" shortcut, all for
// `program`, replacing any that pointed elsewhere. The verb's command is the
// program as one quoted argument followed by "%1", also quoted; the shortcut
// passes Explorer's selection on as the program's arguments. Stops at the
// first failure, which it returns.
ShellFailure registerShellIntegration(const QString& program, const ShellPlaces& places);
// Removes the verb and the shortcut; what is already gone is no failure.
ShellFailure unregisterShellIntegration(const ShellPlaces& places);
// Both verbs and the shortcut are there and all three start `program`.
bool isShellIntegrationRegistered(const QString& program, const ShellPlaces& places);

// The same for the running program and the current user's places.
ShellFailure registerShellIntegration();
ShellFailure unregisterShellIntegration();
bool isShellIntegrationRegistered();
