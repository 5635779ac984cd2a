#include "app/qtuiservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QUrl>

namespace app
{

namespace
{

struct ButtonMap {
    MsgButton ours;
    QMessageBox::StandardButton qt;
    const char *key;
};

constexpr ButtonMap kButtons[] = {
    {Ok, QMessageBox::Ok, "OK"},
    {Cancel, QMessageBox::Cancel, "Cancel"},
    {Yes, QMessageBox::Yes, "Yes"},
    {No, QMessageBox::No, "No"},
    {Abort, QMessageBox::Abort, "Abort"},
    {Retry, QMessageBox::Retry, "Retry"},
    {Ignore, QMessageBox::Ignore, "Ignore"},
};

// Icons and types of listed files from their names only. Qt's own provider reads a file whose name says
// nothing of its type (d.db) to guess it; opening and closing the open database that way drops every lock
// SQLite holds on it in this process, and another process may then remove its live log.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override
    {
        return icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir()) return QFileIconProvider::type(info);
        return mime_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase mime_;
};

NameOnlyIconProvider &nameOnlyIcons()
{
    static NameOnlyIconProvider provider;
    return provider;
}

// A listed file's date as the session's locale writes it (QLocale's default, which the language dispatcher
// sets): Qt's folder model writes it by the process's locale, whatever language the session speaks.
class SessionDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int dateModified = 3;
        if (role == Qt::DisplayRole && index.column() == dateModified)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's widget file dialog with the provider above (a native one would list the folder its own way).
QString fileDialog(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                   QFileDialog::AcceptMode mode, QFileDialog::Options options = {})
{
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&nameOnlyIcons());
    dialog.setProxyModel(new SessionDates(&dialog));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgButton QtUiServices::messageBox(const QString &caption, const QString &text, MsgIcon icon,
                                   MsgButtons buttons, MsgButton defaultButton)
{
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto &b : kButtons)
        if (buttons & b.ours) box.addButton(b.qt)->setText(messageText(QString::fromLatin1(b.key)));
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok)->setText(messageText(QStringLiteral("OK")));
    for (const auto &b : kButtons)
        if (b.ours == defaultButton) box.setDefaultButton(b.qt);
    // Wide enough that the window manager shows the title whole (".:: Processo Concluído ::.") beside its
    // buttons: a spacer across the box's grid.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + 140;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int chosen = box.exec();
    for (const auto &b : kButtons)
        if (b.qt == chosen) return b.ours;
    return NoButton;
}

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::pushCursor(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(QCursor(shape));
}

void QtUiServices::popCursor()
{
    QApplication::restoreOverrideCursor();
}

QString QtUiServices::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtUiServices::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString QtUiServices::saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter)
{
    return fileDialog(parent, caption, directory, filter, QFileDialog::AcceptSave);
}

QString QtUiServices::openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter)
{
    return fileDialog(parent, caption, directory, filter, QFileDialog::AcceptOpen);
}

bool QtUiServices::printDialog(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    // The dialog's output file box completes names from a folder model, and its browse button opens Qt's
    // file dialog: both list files with the provider above. The models list nothing before the event loop
    // runs, so the provider is in place before the first file is looked at.
    for (QFileSystemModel *model : dialog.findChildren<QFileSystemModel *>())
        model->setIconProvider(&nameOnlyIcons());
    auto *browse = dialog.findChild<QAbstractButton *>(QStringLiteral("fileBrowser"));
    auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
    if (browse && fileName) {
        QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&dialog, fileName, printers] {
            const QString chosen =
                fileDialog(&dialog, QPrintDialog::tr("Print To File ..."), fileName->text(), QString(),
                           QFileDialog::AcceptSave, QFileDialog::DontConfirmOverwrite);
            if (chosen.isEmpty()) return;
            fileName->setText(chosen);
            if (printers) printers->setCurrentIndex(printers->count() - 1); // printing to a file
        });
    }
    return dialog.exec() == QDialog::Accepted;
}

bool QtUiServices::openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtUiServices::startProgram(const QString &program, const QStringList &arguments)
{
    const QString found = QStandardPaths::findExecutable(program);
    return !found.isEmpty() && QProcess::startDetached(found, arguments);
}

} // namespace app
