/*
 * Turns exceptions that escape event handlers into a message or into silence. A caught exception
 * reaches handleException, which drops a SilentAbort, offers the rest to the installed handler and
 * otherwise shows a box through ui().
 */
#include "app/application.h"

#include "app/silentabort.h"
#include "app/uiservices.h"

namespace app
{

QString exceptionMessage(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so null skips to the generic text.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido.");
}

Application &Application::instance()
{
    static Application application;
    return application;
}

void Application::setExceptionHandler(ExceptionHandler handler)
{
    handler_ = std::move(handler);
}

void Application::handleException(std::exception_ptr error) noexcept
{
    try {
        // Rethrowing is how the type is found; error must not be null.
        std::rethrow_exception(error);
    } catch (const SilentAbort &) {
        return;
    } catch (...) {
    }
    if (handler_) {
        try {
            // A copy: the handler may uninstall itself while it runs.
            ExceptionHandler handler = handler_;
            handler(error);
            return;
        } catch (const SilentAbort &) {
            return;
        } catch (...) {
            // Shows the handler's own failure, not the original error.
            showStandardError(std::current_exception());
            return;
        }
    }
    showStandardError(error);
}

QWidget *Application::ownerWindow()
{
    if (!owner_) {
        owner_ = new QWidget(nullptr, Qt::Window);
        owner_->setObjectName(QStringLiteral("ApplicationWindow"));
        owner_->setAttribute(Qt::WA_QuitOnClose, false);
        owner_->setAttribute(Qt::WA_DontShowOnScreen, true);
    }
    return owner_;
}

void Application::releaseOwnerWindow()
{
    // The QPointer turns null by itself, so ownerWindow() can create a new window later.
    delete owner_.data();
}

void Application::showStandardError(std::exception_ptr error) noexcept
{
    try {
        QString text = exceptionMessage(error);
        // "Disk full" is shown as "Disk full."; empty text stays empty.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
        ui().messageBox(title_, text, MsgIcon::Critical, MsgButton::Ok);
    } catch (...) {
        // Nothing may leave the dispatcher.
    }
}

} // namespace app
