#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

namespace app
{

// The text a user sees for an exception: what() of std::exception (UTF-8), or a generic text.
QString exceptionMessage(std::exception_ptr error);

// The library's application object: every event handler runs through run(), so that a silent abort is
// dropped, any other exception goes to the installed handler (or a standard error box) and nothing reaches
// Qt's event loop.
class Application
{
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    static Application &instance();

    // An empty handler uninstalls the current one.
    void setExceptionHandler(ExceptionHandler handler);
    bool hasExceptionHandler() const { return static_cast<bool>(handler_); }
    ExceptionHandler exceptionHandler() const { return handler_; }

    // The title shown on the standard error box.
    void setTitle(const QString &title) { title_ = title; }
    QString title() const { return title_; }

    void handleException(std::exception_ptr error) noexcept;

    // The application object's own hidden top-level window; windows created with it as owner are freed
    // with it. Created on first use.
    QWidget *ownerWindow();
    bool hasOwnerWindow() const { return !owner_.isNull(); }
    // Frees the hidden window and every window it owns.
    void releaseOwnerWindow();

    // Runs a handler; false when it ended with an exception (already handled, or dropped when silent).
    template <typename F> bool run(F &&handler) noexcept
    {
        try {
            std::forward<F>(handler)();
            return true;
        } catch (...) {
            handleException(std::current_exception());
            return false;
        }
    }

private:
    Application() = default;
    void showStandardError(std::exception_ptr error) noexcept;

    ExceptionHandler handler_;
    QPointer<QWidget> owner_;
    QString title_ = QStringLiteral("PesagemConferenciaCarcaca");
};

// Wraps a handler for a Qt connection: connect(button, &QPushButton::clicked, this, guarded([this] {...})).
template <typename F> auto guarded(F handler)
{
    return [handler = std::move(handler)]() mutable { Application::instance().run(handler); };
}

} // namespace app
