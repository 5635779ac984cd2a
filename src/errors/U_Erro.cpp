/*
 * Shows an error to the user in a modal dialog and lets the technical details be copied.
 * Translate() is the entry: it takes the exception's message, and one containing CTB_ONLINE leads
 * to the form of accounting inconsistencies instead of this dialog. For other messages the
 * database is asked for a readable text, which showMessage() displays. The original message stays
 * in sMensagemTecnica, from which the popup menu's copy action builds the clipboard text together
 * with what the memo shows.
 */
#include "errors/U_Erro.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "db/query.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>

TF_Erro *F_Erro = nullptr;

namespace
{

// Navy colours the text of the memo and the button, blue the border and the side band.
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kBlue(0x1F, 0x4E, 0x9A);

// The dialog's background: a white panel with a blue border and a blue band down the left side that carries
// the product's name.
QPixmap background(int width, int height)
{
    QPixmap p(width, height);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, 140, height), kBlue);
    painter.setPen(QPen(kBlue, 2));
    // The pen is 2 wide and centred on the line, so the inset of 1 keeps the whole border inside
    // the pixmap.
    painter.drawRect(QRectF(1, 1, width - 2, height - 2));
    // The origin moves to the middle of the 140 pixel band and the axes turn, so the name reads
    // upwards. The text's rectangle is therefore as wide as the pixmap is high: for a height of
    // 208 it runs from -104 to 104.
    painter.translate(70, height / 2.0);
    painter.rotate(-90);
    QFont font(QStringLiteral("Arial"), 26, QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(-height / 2.0, -25, height, 50), Qt::AlignCenter, QStringLiteral("KORVA"));
    return p;
}

// An exclamation mark on a dark blue disc.
QPixmap exclamation(int width, int height)
{
    QPixmap p(width, height);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x0A, 0x24, 0x6A));
    painter.setPen(Qt::NoPen);
    // The half pixel inset keeps the smoothed edge from being cut off.
    painter.drawEllipse(QRectF(0.5, 0.5, width - 1, height - 1));
    painter.setBrush(Qt::white);
    const double cx = width / 2.0;
    // The bar and the dot share the centre cx. At 48 by 49 the bar spans 20.5 to 27.5 across and
    // ends near 30.9, and the dot starts near 33.7, which leaves a gap between them.
    painter.drawRoundedRect(QRectF(cx - 3.5, height * 0.18, 7, height * 0.45), 3, 3);
    painter.drawEllipse(QPointF(cx, height * 0.77), 4, 4);
    return p;
}

} // namespace

TF_Erro::TF_Erro(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // The size is fixed because the widgets below have absolute positions and the background is
    // painted for exactly these dimensions.
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // Created first on purpose: Qt stacks siblings in order of creation, so the background stays
    // beneath the icon, the memo and the button.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(background(479, 208));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(exclamation(48, 49));
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    QPalette navy = Memo1->palette();
    navy.setColor(QPalette::Text, kNavy);
    navy.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(navy);
    // Replaces the editor's built-in menu with PopupMenu1, which is opened by the connection
    // below.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette buttonText = SpeedButton1->palette();
    buttonText.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(buttonText);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    // Being in a popup menu is not enough for the shortcut to work while the menu is closed;
    // adding the action to the dialog lets Return close it.
    addAction(Fechar1);

    setTabOrder(Memo1, SpeedButton1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            app::guarded([this] { SpeedButton1Click(SpeedButton1); }));
    connect(Fechar1, &QAction::triggered, this, app::guarded([this] { SpeedButton1Click(Fechar1); }));
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            app::guarded([this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); }));
}

void TF_Erro::SpeedButton1Click(QObject *)
{
    // Ends the exec() in showMessage(), whether the button or the Fechar action was used.
    done(QDialog::Accepted);
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("****** Mensagem Exibida ******") + crlf;
    // The memo's lines: an empty memo has none, and a final line break ends the last line (it opens no new
    // one).
    QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    // split() gives at least one element, so constLast() is valid even for an empty memo. The text
    // "a\nb\n" splits into a, b and an empty string, and dropping the last leaves two lines.
    if (lines.constLast().isEmpty()) lines.removeLast();
    for (const QString &line : lines)
        text += line + crlf;
    // The technical text's own line breaks (bare LF, CR or CRLF) become CRLF like every other line.
    QString technical = sMensagemTecnica;
    // CRLF must be reduced first, or its CR and LF would count as two breaks. So "a\r\nb\rc"
    // becomes "a\nb\nc" here, and the next step makes each LF a CRLF.
    technical.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    technical.replace(QLatin1Char('\n'), crlf);
    text += crlf + QStringLiteral("****** Mensagem Técnica ******") + crlf + technical + crlf;
    app::ui().setClipboardText(text);
}

// Blocks until the dialog or the form is closed. Errors from the accounting path are not caught
// here and reach the caller, whereas a failed text lookup still ends in a message.
void TF_Erro::Translate(QObject *, std::exception_ptr e)
{
    const QString message = app::exceptionMessage(e);
    if (message.contains(QLatin1String("CTB_ONLINE"))) {
        accountingInconsistencies();
        return;
    }
    // Set before the lookup so the copy action has the original message, whichever text is shown.
    sMensagemTecnica = message;
    QString shown;
    try {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // Bound as a parameter, so quotes in the message cannot break the statement.
        q.paramByName(QStringLiteral("1")).setAsString(message);
        q.open();
        shown = q.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (const std::exception &lookup) {
        // Without the database's text the user still learns what went wrong: the technical message is shown,
        // and the lookup's own error joins it for the clipboard.
        shown = message;
        sMensagemTecnica = message + QStringLiteral("\r\n(Mensagem do banco indisponível: ") +
                           QString::fromUtf8(lookup.what()) + QLatin1Char(')');
    }
    showMessage(shown);
}

void TF_Erro::showMessage(const QString &text)
{
    Memo1->setPlainText(text);
    // Centres the dialog in the area left free by taskbars: with 1920 by 1040 available from 0,0
    // the corner lands at 720,416. Without a screen the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Memo1->setFocus();
    exec();
}

// Works in three steps: records the inconsistencies, shows them if there are any, then clears
// them. Once the recording has succeeded, the clearing is attempted on success and failure alike.
void TF_Erro::accountingInconsistencies()
{
    {
        db::Query record(QStringLiteral("Data_Base"));
        record.setSql(QStringLiteral("BEGIN") +
                      QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                      QStringLiteral("END;"));
        record.execSql(); // a failure here leaves everything as it was and reaches the caller
    }
    const auto cleanUp = [] {
        // The pointer is null if createForm() threw. It is reset before the database call, so a
        // failure there cannot leave it aimed at a form due for deletion, and deleteLater() lets
        // pending events of the form finish first.
        if (F_ProcessarContabilizacaoInconsistencia) {
            F_ProcessarContabilizacaoInconsistencia->deleteLater();
            F_ProcessarContabilizacaoInconsistencia = nullptr;
        }
        db::Query reset(QStringLiteral("Data_Base"));
        reset.setSql(QStringLiteral("BEGIN") +
                     QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                     QStringLiteral("  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;") +
                     QStringLiteral("END;"));
        reset.execSql();
    };
    try {
        F_ProcessarContabilizacaoInconsistencia =
            createForm<TF_ProcessarContabilizacaoInconsistencia>(app::Application::instance().ownerWindow());
        db::Query *list = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        list->close();
        list->open();
        // With no rows the form is never shown, and the user sees nothing.
        if (!list->isEmpty()) F_ProcessarContabilizacaoInconsistencia->showModal();
    } catch (...) {
        cleanUp();
        throw;
    }
    // Stands outside the try block, so that a failure in the clearing itself does not run it a
    // second time.
    cleanUp();
}
