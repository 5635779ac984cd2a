// Output files on Windows: the rules of outputfiles.h by Windows' means. A staging folder beside the target
// is kept open by its run from the moment it is made (without sharing deletion: no other run takes it for
// stale, and no other user can rename it away and put a junction at its name while it lives); a
// file is put in place by ReplaceFileW, which keeps the replaced file's attributes and rights, the old file
// kept as a backup in the staging folder until every output is in place; runs that commit to one folder take
// turns on a named mutex; console control events (Ctrl+C, the console closed, log-off, shut-down) remove what
// is staged.

#include "files/outputfiles.h"
#include "files/outputfiles_shared.h"
#include "files/systemerror_windows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

namespace files
{

namespace
{

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

const QString kStaging = QString::fromLatin1(kStagingPrefix);
const QString kPrevious = QString::fromLatin1(kPreviousPrefix);
const QString kMarkerName = QString::fromLatin1(kMarker);

// A staged file and its folder, as the console handler sees them: plain wide strings it may read at any
// moment, from its own thread.
struct Staged {
    std::array<wchar_t, 32768> file{};
    std::array<wchar_t, 32768> folder{};
};

constexpr int kSlots = 32;
std::array<std::atomic<Staged *>, kSlots> gStaged{};
// Held while a set is put in place, and while a staged record is freed: the console handler (on a thread of
// its own) waits, so that it never sees a set half committed nor reads a record that goes.
std::mutex gCommitting;

BOOL WINAPI onConsoleEvent(DWORD)
{
    const std::lock_guard<std::mutex> guard(gCommitting);
    for (auto &slot : gStaged)
        if (const Staged *s = slot.load()) {
            DeleteFileW(s->file.data());
            RemoveDirectoryW(s->folder.data());
        }
    return FALSE; // the next handler (the default one) ends the process as before
}

// False when every slot is taken: the set is then refused, never left unregistered.
bool registerStaged(Staged *staged)
{
    for (auto &slot : gStaged) {
        Staged *expected = nullptr;
        if (slot.compare_exchange_strong(expected, staged)) return true;
    }
    return false;
}

void unregisterStaged(Staged *staged)
{
    for (auto &slot : gStaged) {
        Staged *expected = staged;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

// An open handle, closed when it goes.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(Handle &&o) noexcept : h(o.h) { o.h = INVALID_HANDLE_VALUE; }
    Handle &operator=(Handle &&o) noexcept
    {
        std::swap(h, o.h);
        return *this;
    }
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
};

// Runs that stage in or commit to one folder take turns: a mutex named after the folder, for this user's
// session. Released when it goes.
class FolderTurn
{
public:
    explicit FolderTurn(const QString &folder)
    {
        const QByteArray key = QCryptographicHash::hash(QDir::toNativeSeparators(folder).toLower().toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex();
        mutex_ = Handle(CreateMutexW(nullptr, FALSE,
                                     (L"Local\\korva-" + QString::fromLatin1(key).toStdWString()).c_str()));
        if (mutex_.valid()) {
            DWORD got = WaitForSingleObject(mutex_.h, kSayWaitAfterMs);
            if (got == WAIT_TIMEOUT) {
                const QByteArray line =
                    (waitingForFolder(QDir::toNativeSeparators(folder)) + QLatin1Char('\n')).toUtf8();
                DWORD written = 0;
                WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.constData(), DWORD(line.size()), &written,
                          nullptr);
                got = WaitForSingleObject(mutex_.h, INFINITE);
            }
            held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED; // abandoned: its run was killed
        }
    }
    ~FolderTurn()
    {
        if (held_) ReleaseMutex(mutex_.h);
    }
    FolderTurn(const FolderTurn &) = delete;
    FolderTurn &operator=(const FolderTurn &) = delete;

private:
    Handle mutex_;
    bool held_ = false;
};

// A file as the file system knows it: its path with every link resolved, and, when it exists, its identity
// (volume and file index: two names of one file are one file).
struct Identity {
    QString path;
    bool exists = false;
    DWORD attributes = 0;
    DWORD volume = 0;
    quint64 index = 0;

    bool sameAs(const Identity &other) const
    {
        if (exists && other.exists) return volume == other.volume && index == other.index;
        return path.compare(other.path, Qt::CaseInsensitive) == 0;
    }
    QString folder() const { return QFileInfo(path).absolutePath(); }
    QString name() const { return QFileInfo(path).fileName(); }
};

// Resolves every link of a target; a missing target is resolved through its folder. Throws when the folder is
// missing or the target is a link to nothing.
Identity identify(const QString &target)
{
    const QFileInfo info(target);
    Identity id;
    if (info.isSymLink() || info.isJunction()) {
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            refuse(cannotWrite(target, QStringLiteral("é um atalho para um arquivo que não existe")));
        id.path = resolved;
    } else if (info.exists()) {
        id.path = info.canonicalFilePath();
    } else {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            refuse(cannotWrite(target, QStringLiteral("a pasta %1 não existe").arg(info.absolutePath())));
        id.path = folder + QLatin1Char('/') + info.fileName();
        return id;
    }
    // Opened for no access at all: it reads the file's identity and touches no lock of its readers.
    Handle file(CreateFileW(native(id.path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION about{};
    if (file.valid() && GetFileInformationByHandle(file.h, &about)) {
        id.exists = true;
        id.attributes = about.dwFileAttributes;
        id.volume = about.dwVolumeSerialNumber;
        id.index = (quint64(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
    }
    return id;
}

QString pathOf(const Identity &id)
{
    return id.path;
}

// Why a file in place cannot be replaced, or empty when it can.
QString whyNotReplaceable(const Identity &id)
{
    if (id.attributes & FILE_ATTRIBUTE_DIRECTORY) return QStringLiteral("é uma pasta");
    if (id.attributes & FILE_ATTRIBUTE_DEVICE)
        return QStringLiteral("não é um arquivo comum (é um dispositivo, uma fila ou um soquete)");
    if (id.attributes & FILE_ATTRIBUTE_READONLY) return QStringLiteral("o arquivo é somente leitura");
    return {};
}

// The marker's text for an open folder: its volume and file index.
QByteArray markerFor(HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(folder, &about)) return {};
    return markerText(about.dwVolumeSerialNumber,
                      (quint64(about.nFileIndexHigh) << 32) | about.nFileIndexLow);
}

// Whether an open folder (a real folder, not a junction) carries a run's marker naming it.
bool isMarked(HANDLE folder, const QString &path)
{
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(folder, &about) || !(about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    const QByteArray expected = markerFor(folder);
    Handle marker(CreateFileW(native(path + QLatin1Char('/') + kMarkerName).c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    char text[128] = {};
    DWORD n = 0;
    return !expected.isEmpty() && marker.valid() && ReadFile(marker.h, text, sizeof text, &n, nullptr) &&
           QByteArray(text, int(n)) == expected;
}

// Staging folders in a folder whose run is gone (no handle keeps them), proven a run's own by their marker:
// a file a killed run had taken aside goes back where it was if nothing took its place; the rest is removed.
// A folder of the user's named alike has no marker and stays. Call in the folder's turn.
void removeStaleStaging(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(
        {kStaging + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        // Its run, while it lives, keeps it open without sharing deletion: then this fails. A junction is
        // opened as itself, and is no run's. Held (so that no one renames it away) until it is empty.
        Handle probe(CreateFileW(native(path).c_str(), DELETE | GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!probe.valid() || !isMarked(probe.h, path)) continue;
        const QStringList previous =
            QDir(path).entryList({kPrevious + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &p : previous) {
            const QString target = folder + QLatin1Char('/') + p.mid(kPrevious.size());
            if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
                MoveFileExW(native(path + QLatin1Char('/') + p).c_str(), native(target).c_str(),
                            MOVEFILE_WRITE_THROUGH);
        }
        const QStringList inside = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &file : inside)
            DeleteFileW(native(path + QLatin1Char('/') + file).c_str());
        probe = Handle();
        RemoveDirectoryW(native(path).c_str());
    }
}

} // namespace

struct OutputSet::State {
    struct Output {
        QString target;
        Identity id;
        std::unique_ptr<Staged> staged;
        QString stagingFolder, stagedFile;
        Handle stagingKeep; // open while the staging folder lives: no other run takes it for stale
    };
    ProtectedFiles<Identity> protectedFiles;
    std::vector<Output> outputs;

    void removeStaged(Output &o)
    {
        if (!o.staged) return;
        {
            const std::lock_guard<std::mutex> guard(gCommitting);
            unregisterStaged(o.staged.get());
            o.staged.reset();
        }
        // The folder's files go while the folder is still held open (no one can put a junction at its name
        // meanwhile), then the folder itself, only when empty.
        const QStringList inside = QDir(o.stagingFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : inside)
            DeleteFileW(native(o.stagingFolder + QLatin1Char('/') + name).c_str());
        o.stagingKeep = Handle();
        RemoveDirectoryW(native(o.stagingFolder).c_str());
    }
};

OutputSet::OutputSet() : s_(std::make_unique<State>())
{
    for (const QString &path : pathsProtectedInEverySet())
        protect(path);
}

OutputSet::~OutputSet()
{
    for (auto &o : s_->outputs)
        s_->removeStaged(o);
}

void OutputSet::removeStagedOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(onConsoleEvent, TRUE); });
}

void OutputSet::protect(const QString &path)
{
    protectDatabase(s_->protectedFiles, path, identify, pathOf);
}

QString OutputSet::add(const QString &target)
{
    if (target.isEmpty()) refuse(noName());
    State::Output o;
    o.target = target;
    o.id = identify(target);
    std::vector<std::pair<QString, const Identity *>> earlier;
    for (const auto &other : s_->outputs)
        earlier.emplace_back(other.target, &other.id);
    refuseUnwritable(target, o.id, s_->protectedFiles, earlier, identify, pathOf);
    if (o.id.exists)
        if (const QString why = whyNotReplaceable(o.id); !why.isEmpty()) refuse(cannotWrite(target, why));

    const QString folder = o.id.folder();
    {
        const FolderTurn turn(folder);
        removeStaleStaging(folder);
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100 && o.stagingFolder.isEmpty(); ++attempt) {
            QString name = kStaging;
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
            const QString path = folder + QLatin1Char('/') + name;
            if (CreateDirectoryW(native(path).c_str(), nullptr)) {
                o.stagingFolder = path;
            } else if (const DWORD error = GetLastError(); error != ERROR_ALREADY_EXISTS) {
                refuse(cannotWrite(target, systemError(error)));
            }
        }
        if (o.stagingFolder.isEmpty()) refuse(cannotWrite(target, systemError(ERROR_ALREADY_EXISTS)));
        // Opened as itself (a junction put at its name meanwhile is not followed) and held without sharing
        // deletion: from here no one renames it away while the run lives.
        o.stagingKeep = Handle(CreateFileW(
            native(o.stagingFolder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION about{};
        if (!o.stagingKeep.valid() || !GetFileInformationByHandle(o.stagingKeep.h, &about) ||
            !(about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            refuse(
                cannotWrite(target, QStringLiteral("a pasta de preparo %1 foi trocada por outra enquanto era "
                                                   "criada; nada foi gravado")
                                        .arg(QFileInfo(o.stagingFolder).fileName())));
        SetFileAttributesW(native(o.stagingFolder).c_str(), FILE_ATTRIBUTE_HIDDEN);
        // The marker, right after: what proves the folder a run's own to a later run's clean-up.
        const QByteArray marker = markerFor(o.stagingKeep.h);
        Handle m(CreateFileW(native(o.stagingFolder + QLatin1Char('/') + kMarkerName).c_str(), GENERIC_WRITE,
                             0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        DWORD written = 0;
        if (marker.isEmpty() || !m.valid() ||
            !WriteFile(m.h, marker.constData(), DWORD(marker.size()), &written, nullptr) ||
            written != DWORD(marker.size())) {
            const DWORD error = GetLastError();
            m = Handle();
            DeleteFileW(native(o.stagingFolder + QLatin1Char('/') + kMarkerName).c_str());
            o.stagingKeep = Handle();
            RemoveDirectoryW(native(o.stagingFolder).c_str());
            refuse(cannotWrite(target, systemError(error)));
        }
    }
    o.stagedFile = o.stagingFolder + QLatin1Char('/') + o.id.name();
    const std::wstring file = native(o.stagedFile), stagingFolder = native(o.stagingFolder);
    o.staged = std::make_unique<Staged>();
    if (file.size() >= o.staged->file.size()) {
        o.stagingKeep = Handle();
        RemoveDirectoryW(stagingFolder.c_str());
        refuse(cannotWrite(target, systemError(ERROR_FILENAME_EXCED_RANGE)));
    }
    std::copy(file.begin(), file.end(), o.staged->file.begin());
    std::copy(stagingFolder.begin(), stagingFolder.end(), o.staged->folder.begin());
    if (!registerStaged(o.staged.get())) {
        o.staged.reset();
        o.stagingKeep = Handle();
        DeleteFileW(native(o.stagingFolder + QLatin1Char('/') + kMarkerName).c_str());
        RemoveDirectoryW(stagingFolder.c_str());
        refuse(cannotWrite(target, tooManyStaged(kSlots)));
    }
    const QString staged = o.stagedFile;
    s_->outputs.push_back(std::move(o));
    return staged;
}

void OutputSet::commit()
{
    for (auto &o : s_->outputs) {
        Handle f(CreateFileW(native(o.stagedFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f.valid())
            refuse(cannotWrite(
                o.target, QStringLiteral("o arquivo não foi escrito (%1)").arg(systemError(GetLastError()))));
        if (!FlushFileBuffers(f.h)) refuse(cannotWrite(o.target, systemError(GetLastError())));
    }

    // The target folders, each in its turn once, in one order for every run; then the console handler waits
    // until the set is whole (taken after the turns: a handler never waits on another run's turn).
    QStringList folders;
    for (const auto &o : s_->outputs)
        folders << o.id.folder().toLower();
    folders.sort();
    folders.removeDuplicates();
    std::vector<std::unique_ptr<FolderTurn>> turns;
    for (const QString &folder : folders)
        turns.push_back(std::make_unique<FolderTurn>(folder));
    std::unique_lock<std::mutex> held(gCommitting);

    // A target that exists is replaced with its old file kept as a backup in the staging folder; a new one is
    // moved in without replacing anything. Undone in reverse on the first failure.
    struct Step {
        bool placed = false;
        bool replaced = false;
        QString previous;
    };
    std::vector<Step> steps(s_->outputs.size());
    const auto undo = [&] {
        for (size_t i = steps.size(); i-- > 0;) {
            const std::wstring target = native(s_->outputs[i].id.path);
            if (!steps[i].placed) continue;
            if (steps[i].replaced)
                MoveFileExW(native(steps[i].previous).c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            else
                DeleteFileW(target.c_str());
        }
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        auto &o = s_->outputs[i];
        const std::wstring target = native(o.id.path), staged = native(o.stagedFile);
        // What is at the target now, not what was there when it was added: a folder made there meanwhile is
        // refused here (ReplaceFileW is not trusted to refuse it).
        QString failure;
        if (const DWORD attributes = GetFileAttributesW(target.c_str());
            attributes != INVALID_FILE_ATTRIBUTES) {
            Identity now = o.id;
            now.attributes = attributes;
            failure = whyNotReplaceable(now);
            if (failure.isEmpty()) {
                steps[i].previous = o.stagingFolder + QLatin1Char('/') + kPrevious + o.id.name();
                steps[i].replaced =
                    ReplaceFileW(target.c_str(), staged.c_str(), native(steps[i].previous).c_str(),
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
                if (!steps[i].replaced) failure = systemError(GetLastError());
            }
        } else if (!MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            failure = systemError(GetLastError());
        }
        if (!failure.isEmpty()) {
            // ReplaceFileW may stop after moving the old file to its backup: it goes back first.
            if (!steps[i].previous.isEmpty() && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
                MoveFileExW(native(steps[i].previous).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            undo();
            refuse(cannotWrite(o.target, failure + QStringLiteral("; nenhum arquivo foi alterado")));
        }
        steps[i].placed = true;
    }
    held.unlock();
    for (auto &o : s_->outputs)
        s_->removeStaged(o);
}

} // namespace files
