// The shared library's C entry points. Start-up runs when the library is loaded (on Windows, at the first
// call); no C++ exception leaves an export: the error's text waits in KorvaLastError() for the host.

#include "files/outputfiles.h"
#include "frame/BatchReport.h"
#include "frame/Library.h"
#include "frame/PesagemConferenciaCarcaca.h"
#include "report/parameters.h"
#include "text/dateformat.h"

#include <QStringDecoder>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

// The C header's limits are the library's.
static_assert(KORVA_LAYOUT_TREND == report::kTrendLayout);
static_assert(KORVA_TREND_MAX_DAYS == report::kMaxTrendDays);

namespace
{

// Function-local: start-up runs from the loader, possibly before namespace-scope objects are constructed.
// Per thread: a call refused on another thread must not overwrite the GUI thread's error.
// (A map, not thread_local storage: the leak checker cannot read the thread-local block of a loaded module.)
std::string &lastError()
{
    static std::mutex lock;
    static std::map<std::thread::id, std::string> texts;
    const std::lock_guard<std::mutex> guard(lock);
    return texts[std::this_thread::get_id()]; // a node that stays where it is for the thread's later calls
}
std::string &startUpError()
{
    static std::string text;
    return text;
}

template <typename F> void guarded(F body)
{
    lastError().clear();
    try {
        body();
    } catch (const std::exception &e) {
        lastError() = e.what();
    } catch (...) {
        lastError() = "Erro desconhecido.";
    }
}

// The exports belong to the host's GUI thread (the one that loaded the library): windows, the database
// connection and the library's state live there. A call from another thread is refused and changes nothing;
// the check touches no Qt object, so that a foreign thread gets no Qt state of its own.
std::thread::id &guiThread()
{
    static std::thread::id id;
    return id;
}

void requireGuiThread()
{
    if (guiThread() != std::thread::id() && std::this_thread::get_id() != guiThread())
        throw std::runtime_error(
            "A biblioteca de relatórios foi chamada de uma thread que não é a da janela principal do "
            "programa; nada foi feito.");
}

// The library stays mapped after the host unloads it (Qt's type registry points into it), so a later load
// runs no loader hook: a call after LibExit starts the library afresh, as a new load would.
void requireStarted()
{
    requireGuiThread();
    if (frame::isStarted()) return;
    if (!startUpError().empty()) throw std::runtime_error(startUpError());
    // Where no loader hook ran (Windows, where start-up under the loader's lock could deadlock), the first
    // call starts the library, and its thread is the GUI thread.
    if (guiThread() == std::thread::id()) guiThread() = std::this_thread::get_id();
    frame::startUp();
}

#ifndef _WIN32
__attribute__((constructor)) void onLoad()
{
    guiThread() = std::this_thread::get_id();
    guarded([] { frame::startUp(); });
    startUpError() = lastError();
    lastError().clear();
}
#endif

// UTF-8 as the header says; a name of other bytes would name another file.
QString utf8Argument(const char *s, const char *what)
{
    if (!s) return QString();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(s));
    if (utf8.hasError())
        throw std::runtime_error(
            QStringLiteral("O texto de %1 não é UTF-8.").arg(QLatin1String(what)).toStdString());
    return decoded;
}

QDate isoDateArgument(const char *s, const char *what, const QString &shown)
{
    const QString text = utf8Argument(s, what);
    const QDate date = text::isoDate(text);
    if (!date.isValid())
        throw std::runtime_error(
            QStringLiteral("%1 deve ser escrita AAAA-MM-DD, não '%2'.").arg(shown, text).toStdString());
    return date;
}

// A run without windows from a C request: read (a failure there is a refusal, 2), then run; 0 written, 3 no
// data, 1 failed.
template <typename Read> int32_t runToFiles(Read read)
{
    int32_t rc = 1;
    guarded([&] {
        requireStarted();
        rc = 2; // refused until the request is read
        frame::ReportRequest r;
        read(r);
#ifndef _WIN32
        // Progress for a person watching a long report on a terminal.
        if (isatty(STDERR_FILENO))
            r.progress = [](int pages) {
                if (pages >= 10 && pages % 10 == 0) std::fprintf(stderr, "\rPáginas: %d", pages);
            };
#endif
        frame::ReportOutcome outcome;
        try {
            rc = 1;
            outcome = frame::RelatorioArquivos(r);
        } catch (const frame::RequestRefused &) {
            rc = 2;
            throw;
        }
#ifndef _WIN32
        if (isatty(STDERR_FILENO)) std::fprintf(stderr, "\r");
#endif
        rc = outcome == frame::ReportOutcome::NoData ? 3 : 0;
    });
    return lastError().empty() || rc == 2 ? rc : 1;
}

} // namespace

extern "C" {

KORVA_API void KORVA_CALL DBSync(uint32_t, uint32_t handle, uint32_t)
{
    guarded([&] {
        requireStarted();
        frame::DBSync(handle);
    });
}

KORVA_API void KORVA_CALL Ex_F_RPesagemConferenciaCarcaca(uint32_t, uint8_t modal)
{
    guarded([&] {
        requireStarted();
        frame::Ex_F_RPesagemConferenciaCarcaca(modal != 0);
    });
}

KORVA_API void KORVA_CALL LibExit(void)
{
    guarded([] {
        requireGuiThread();
        frame::shutDown();
        startUpError().clear();
    });
}

KORVA_API int32_t KORVA_CALL KorvaRelatorioArquivos(const KorvaReportRequest *request)
{
    return runToFiles([&](frame::ReportRequest &r) {
        if (!request) throw std::runtime_error("Nenhum pedido de relatório foi passado (ponteiro nulo).");
        r.date = isoDateArgument(request->date, "date", QStringLiteral("A Data de Abate"));
        r.line = request->line;
        r.camara = request->camara;
        r.layout = request->layout;
        r.order = request->order;
        r.pdf = utf8Argument(request->pdf, "pdf");
        r.xlsx = utf8Argument(request->xlsx, "xlsx");
        r.csv = utf8Argument(request->csv, "csv");
    });
}

KORVA_API int32_t KORVA_CALL KorvaTendenciaArquivosSinais(const KorvaTrendRequest *request,
                                                          const char *signals)
{
    return runToFiles([&](frame::ReportRequest &r) {
        if (!request) throw std::runtime_error("Nenhum pedido de tendência foi passado (ponteiro nulo).");
        r.layout = report::kTrendLayout;
        r.from = isoDateArgument(request->from, "from", QStringLiteral("A data inicial"));
        r.to = isoDateArgument(request->to, "to", QStringLiteral("A data final"));
        r.line = request->line;
        r.camara = request->camara;
        r.pdf = utf8Argument(request->pdf, "pdf");
        r.xlsx = utf8Argument(request->xlsx, "xlsx");
        r.csv = utf8Argument(request->csv, "csv");
        r.signalsCsv = utf8Argument(signals, "signals");
    });
}

KORVA_API int32_t KORVA_CALL KorvaTendenciaArquivos(const KorvaTrendRequest *request)
{
    return KorvaTendenciaArquivosSinais(request, nullptr);
}

KORVA_API void KORVA_CALL KorvaLimparArquivosEmSinais(void)
{
    files::OutputSet::removeStagedOnSignals();
}

KORVA_API const char *KORVA_CALL KorvaLastError(void)
{
    return lastError().c_str();
}
}
