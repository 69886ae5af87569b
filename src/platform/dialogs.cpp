/*
 * Shows message boxes and picks file names, each through a replaceable hook with a modal Qt dialog
 * as the fallback. MessageBoxAt works out a position, MessageDlgPos turns its arguments into a
 * request, and ShowMessageBoxRequest decides between hook and box. TCommonFileDialog::Execute
 * makes the same choice for files, and both of its routes end in one cancel check and one
 * extension rule. The hooks are program-wide state, so an installed one stays in force until it is
 * replaced.
 */
#include "platform/dialogs.h"

#include "platform/application.h"
#include "platform/forms.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace {

// Built on first use, so a hook can be installed even while other static objects are still being
// initialised.
MessageBoxHook &messageHook()
{
    static MessageBoxHook hook;
    return hook;
}

FileDialogHook &fileHook()
{
    static FileDialogHook hook;
    return hook;
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    messageHook() = std::move(hook);
}

QString MessageBoxCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return Application ? Application->Title() : QString();
}

void ShowMessageBoxRequest(const MessageBoxRequest &request)
{
    if (messageHook()) {
        messageHook()(request);
        return;
    }
    // Widgets need a QApplication; without one the request is dropped silently. The hook is tried
    // first, so it works even then.
    if (!qApp)
        return;
    // A box belongs to the main window: the window manager keeps it above
    // that window, and it gets no task-bar entry of its own.
    QWidget *owner = Application && Application->MainForm() ? Application->MainForm() : QApplication::activeWindow();
    QMessageBox box(iconOf(request.type), request.caption, request.text, QMessageBox::Ok, owner);
    // By default QMessageBox guesses the format, and text that looks like HTML would be rendered
    // as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (request.positioned)
        box.move(request.position);
    box.exec();
}

int MessageDlgPos(const QString &text, TMsgDlgType type, int /*buttons*/, int /*helpContext*/, int x, int y)
{
    MessageBoxRequest request;
    request.text = text;
    request.type = type;
    request.caption = MessageBoxCaption(type);
    request.positioned = true;
    request.position = QPoint(x, y);
    ShowMessageBoxRequest(request);
    return mrOk;
}

void MessageBoxAt(const QWidget *mainWindow, const QString &text, TMsgDlgType type)
{
    QPoint corner(0, 0);
    // Without a main window the corner stays (0, 0) and the box lands at (100, 100); a window
    // frame at (200, 50) gives (300, 150).
    if (mainWindow)
        corner = mainWindow->frameGeometry().topLeft();
    MessageDlgPos(text, type, mbOK, 0, corner.x() + 100, corner.y() + 100);
}

void SetFileDialogHook(FileDialogHook hook)
{
    fileHook() = std::move(hook);
}

namespace pultara::platform {

QStringList QtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Reads description and patterns in pairs and ignores a last part without a partner, so an
    // empty filter gives an empty list. "Logs|*.txt;*.log" becomes "Logs (*.txt *.log)"; a
    // description that already has a parenthesis is kept, and Qt takes the patterns from there.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        result << description;
    }
    return result;
}

QString WithDefaultExtension(const QString &path, const QString &defaultExt)
{
    if (path.isEmpty() || defaultExt.isEmpty())
        return path;
    // Only the last path component counts: with "csv", "a.b/data" becomes "a.b/data.csv", but
    // "data.v1" stays unchanged.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path + QLatin1Char('.') + defaultExt;
    return path;
}

} // namespace pultara::platform

bool TCommonFileDialog::Execute()
{
    FileDialogRequest request;
    request.save = save_;
    request.title = title_;
    request.filter = filter_;
    request.fileName = fileName_;
    request.defaultExt = defaultExt_;

    std::optional<QString> chosen;
    if (fileHook()) {
        chosen = fileHook()(request);
    } else {
        QFileDialog dialog(QApplication::activeWindow(), title_);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        const QStringList filters = pultara::platform::QtNameFilters(filter_);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!defaultExt_.isEmpty())
            dialog.setDefaultSuffix(defaultExt_);
        if (!fileName_.isEmpty())
            dialog.selectFile(fileName_);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // A cancel leaves fileName_ as it was, so the proposed name survives.
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = pultara::platform::WithDefaultExtension(*chosen, defaultExt_);
    return true;
}
