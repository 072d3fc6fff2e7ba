#pragma once
// Works the application's own file dialog as a user would: waits for it to
// open, chooses files in its name field and presses Open. Offscreen, Qt
// shows its own widget dialog, so the field is there to type into.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

// The file dialog shown as the active modal window, or null when none
// opened within `ms`.
inline QFileDialog *waitForFileDialog(int ms = 10000) {
    QFileDialog *found = nullptr;
    (void)QTest::qWaitFor(
        [&found] {
            found = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!found)
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
                        found = dialog;
            return found != nullptr;
        },
        ms);
    return found;
}

// Types the files' names (all in one folder) into the dialog's name field
// and presses Open. False when the dialog has no such field.
inline bool chooseInFileDialog(QFileDialog *dialog, const QStringList &paths) {
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name || paths.isEmpty())
        return false;
    dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
    if (paths.size() == 1) {
        dialog->selectFile(paths.first());
    } else {
        QStringList quoted;
        for (const QString &path : paths)
            quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
        name->setText(quoted.join(QLatin1Char(' ')));
    }
    // Open: the dialog's own accept, public as QDialog's.
    static_cast<QDialog *>(dialog)->accept();
    return true;
}
