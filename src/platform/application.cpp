#include "platform/application.h"

#include "platform/dialogs.h"
#include "platform/forms.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

TApplication *Application = nullptr;

namespace {

// Only the regular face is registered: the bold face of this package draws
// thin, wide letters at small sizes, while the bold that Qt derives from the
// regular face reads as bold.
const char *const TahomaRegular = "/usr/share/wine/fonts/tahoma.ttf";

} // namespace

void PrepareQtEnvironment()
{
    // Qt reads this when the application object is built: the window keeps
    // its pixel sizes on screens of any density.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
}

void PrepareProgramMemory()
{
#if defined(__GLIBC__)
    // Blocks below 4 MB come from the heap (glibc would otherwise map each
    // block from 128 KB up and unmap it when it is freed, until its own
    // threshold has grown past it). The heap grows 32 MB beyond what it needs
    // at a time (address room only: pages are taken as they are written) and
    // gives its end back once 64 MB of it is free.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TOP_PAD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

TQtApplication::TQtApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
}

bool TQtApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        pultara::platform::ShowCurrentException(receiver);
    }
    return false;
}

bool InstallProgramLook()
{
    const QString regular = QString::fromLatin1(TahomaRegular);
    const bool found = QFile::exists(regular) && QFontDatabase::addApplicationFont(regular) >= 0;
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    return found;
}

QFont PixelFont(const QString &family, int pixelHeight, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

TApplication::TApplication()
{
    Application = this;
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    terminated_ = false;
}

void TApplication::AfterFormCreated(TForm *form)
{
    pultara::platform::RunGuarded(form, [form] { form->DoCreate(); });
    if (form->VisibleAtCreation())
        form->ShowAtCreation();
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::Run()
{
    if (terminated_ || !mainForm_ || !qApp)
        return;
    running_ = true;
    QCoreApplication::exec();
    running_ = false;
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Ends the message loop (and any modal loop inside it); before Run the
    // flag alone makes Run return at once.
    if (qApp && running_)
        QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::exception *e)
{
    ShowExceptionMessage(e ? QString::fromUtf8(e->what()) : QString());
}

void TApplication::ShowExceptionMessage(const QString &message)
{
    MessageBoxRequest request;
    request.text = message;
    request.type = mtError;
    request.caption = title_;
    request.exceptionDisplay = true;
    ShowMessageBoxRequest(request);
}

QString TApplication::ExeName() const
{
    if (!exeName_.isEmpty())
        return exeName_;
    return QCoreApplication::applicationFilePath();
}

namespace pultara::platform {

void ShowCurrentException(TObject * /*sender*/)
{
    QString message;
    try {
        throw;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message.clear();
    }
    try {
        if (Application) {
            Application->ShowExceptionMessage(message);
        } else {
            MessageBoxRequest request;
            request.text = message;
            request.type = mtError;
            request.exceptionDisplay = true;
            ShowMessageBoxRequest(request);
        }
    } catch (...) {
        // The display itself failed: nothing more can be shown.
    }
}

void RunGuarded(TObject *sender, const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        ShowCurrentException(sender);
    }
}

} // namespace pultara::platform
