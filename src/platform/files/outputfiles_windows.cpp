// The output sets' primitives on Windows (outputfiles_platform.h). Each folder a set works in is held open
// without sharing deletion from the moment it is opened (no other user can rename it away and put a junction
// at its name while it lives), so the files in it are named by the folder's path; a staging folder is
// removed by its own handle. A file is put in place by ReplaceFileW, which keeps the replaced file's
// attributes and access list; runs that stage in or commit to one folder take turns on a named mutex; console
// control events (Ctrl+C, the console closed, log-off, shut-down) remove what is staged.

#include "files/outputfiles_platform.h"
#include "files/systemerror_windows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

namespace files::sys
{

// A staged file and its folder, as the console handler sees them: plain wide strings it may read at any
// moment, from its own thread.
struct Registered {
    std::array<wchar_t, 32768> file{};
    std::array<wchar_t, 32768> folder{};
};

namespace
{

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A name in an open folder, by the folder's path (the folder is held: the path stays its own).
std::wstring in(const Folder &folder, const QString &name)
{
    return native(folder.shown() + QLatin1Char('/') + name);
}

constexpr int kSlots = 32;
std::array<std::atomic<Registered *>, kSlots> gStaged{};
// Held while a set is put in place, and while a staged record is freed: the console handler (on a thread of
// its own) waits, so that it never sees a set half committed nor reads a record that goes.
std::mutex gCommitting;

BOOL WINAPI onConsoleEvent(DWORD)
{
    const std::lock_guard<std::mutex> guard(gCommitting);
    for (auto &slot : gStaged)
        if (const Registered *s = slot.load()) {
            DeleteFileW(s->file.data());
            RemoveDirectoryW(s->folder.data());
        }
    return FALSE; // the next handler (the default one) ends the process as before
}

// An open handle, closed when it goes.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle()
    {
        if (valid()) CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
};

bool isRealFolder(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION about{};
    return GetFileInformationByHandle(h, &about) && (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

QString Identity::folder() const
{
    return QFileInfo(path).absolutePath();
}

QString Identity::name() const
{
    return QFileInfo(path).fileName();
}

Folder::~Folder()
{
    if (isOpen()) CloseHandle(h_);
}

Turn::~Turn()
{
    if (held_) ReleaseMutex(h_);
    if (exists()) CloseHandle(h_);
}

QString reason(Error error)
{
    return systemError(error);
}

bool isExists(Error error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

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
    const Handle file(CreateFileW(native(id.path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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

QString whyNotReplaceable(const Identity &id)
{
    if (id.attributes & FILE_ATTRIBUTE_DIRECTORY) return isAFolder();
    if (id.attributes & FILE_ATTRIBUTE_DEVICE) return notARegularFile();
    if (id.attributes & FILE_ATTRIBUTE_READONLY) return readOnlyFile();
    return {};
}

Error openTargetFolder(const QString &path, Folder &out)
{
    const HANDLE h = CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    out = Folder(h, path);
    return 0;
}

Error makeFolder(const Folder &in, const QString &name)
{
    const std::wstring path = sys::in(in, name);
    if (!CreateDirectoryW(path.c_str(), nullptr)) return GetLastError();
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return 0;
}

// Opened as itself (a junction at the name is not followed), with the right to delete it by its handle and
// without sharing deletion: a folder a live run holds so cannot be opened so, and no one renames it away.
Error openFolder(const Folder &in, const QString &name, Folder &out)
{
    const HANDLE h = CreateFileW(sys::in(in, name).c_str(), DELETE | GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    out = Folder(h, in.shown() + QLatin1Char('/') + name);
    return 0;
}

// The folder's access list is the one its parent gives (a user's own folder: the user's only).
bool isOwnFolder(const Folder &folder, bool)
{
    return isRealFolder(folder.handle());
}

bool tryLock(const Folder &)
{
    return true; // the open without sharing deletion is the lock
}

FileId identityOf(const Folder &folder)
{
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(folder.handle(), &about)) return {};
    return {about.dwVolumeSerialNumber, (quint64(about.nFileIndexHigh) << 32) | about.nFileIndexLow};
}

Kind kindAt(const Folder &folder, const QString &name, Error &error)
{
    const DWORD attributes = GetFileAttributesW(in(folder, name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::None : Kind::Failed;
    }
    error = 0;
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return Kind::Other;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::File;
}

QStringList namesIn(const Folder &folder, const QString &prefix)
{
    QStringList names;
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW(in(folder, prefix + QLatin1Char('*')).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

Error writeNew(const Folder &folder, const QString &name, const QByteArray &text)
{
    const Handle f(CreateFileW(in(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!f.valid()) return GetLastError();
    DWORD written = 0;
    if (!WriteFile(f.h, text.constData(), DWORD(text.size()), &written, nullptr)) return GetLastError();
    return written == DWORD(text.size()) ? 0 : ERROR_WRITE_FAULT;
}

bool readOwn(const Folder &folder, const QString &name, QByteArray &text)
{
    const Handle f(CreateFileW(in(folder, name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION about{};
    if (!f.valid() || !GetFileInformationByHandle(f.h, &about) ||
        (about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    char buffer[128];
    DWORD n = 0;
    if (!ReadFile(f.h, buffer, sizeof buffer, &n, nullptr)) return false;
    text = QByteArray(buffer, int(n));
    return true;
}

Error move(const Folder &from, const QString &name, const Folder &to, const QString &as, bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(in(from, name).c_str(), in(to, as).c_str(), flags) ? 0 : GetLastError();
}

Error unlink(const Folder &folder, const QString &name)
{
    return DeleteFileW(in(folder, name).c_str()) ? 0 : GetLastError();
}

// By its own handle (opened with the right to delete): whatever is at the name, only this folder goes, and
// only when it is empty.
void removeFolder(const Folder &, const QString &, Folder &folder)
{
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    SetFileInformationByHandle(folder.handle(), FileDispositionInfo, &remove, sizeof remove);
    folder = Folder();
}

Error replace(const Folder &folder, const QString &name, const Folder &staging, const QString &staged,
              const QString &previous)
{
    const std::wstring target = in(folder, name);
    if (ReplaceFileW(target.c_str(), in(staging, staged).c_str(), in(staging, previous).c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    const DWORD error = GetLastError();
    // ReplaceFileW may stop after moving the old file to its backup: it goes back.
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        MoveFileExW(in(staging, previous).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    return error;
}

// ReplaceFileW gives the new file the replaced one's attributes and access list when it puts it in place.
Error finish(const Folder &staging, const QString &name, const Identity &)
{
    const Handle f(CreateFileW(in(staging, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!f.valid()) return GetLastError();
    return FlushFileBuffers(f.h) ? 0 : GetLastError();
}

void syncFolder(const Folder &)
{
    // MOVEFILE_WRITE_THROUGH and ReplaceFileW have made the entries durable.
}

QString writerPath(const Folder &staging, const QString &name, QString &why)
{
    const QString path = staging.shown() + QLatin1Char('/') + name;
    if (path.size() >= 32767) {
        why = reason(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    return path;
}

// A mutex named after the folder, for this user's session.
Turn Turn::of(const Folder &folder)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir::toNativeSeparators(folder.shown()).toLower().toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex();
    Turn turn;
    turn.h_ =
        CreateMutexW(nullptr, FALSE, (L"Local\\korva-" + QString::fromLatin1(key).toStdWString()).c_str());
    if (!turn.exists()) turn.h_ = kNoHandle;
    return turn;
}

Turn::Wait Turn::take(int ms)
{
    const DWORD got = WaitForSingleObject(h_, ms < 0 ? INFINITE : DWORD(ms));
    if (got == WAIT_TIMEOUT) return Wait::TimedOut;
    held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED; // abandoned: its run was killed
    return held_ ? Wait::Got : Wait::Failed;
}

void sayLine(const QString &line)
{
    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.constData(), DWORD(text.size()), &written, nullptr);
}

Quiet::Quiet() = default;
Quiet::~Quiet() = default;

int mostStaged()
{
    return kSlots;
}

Registered *registerStaged(const Folder &, const QString &, const Folder &staging, const QString &file,
                           const QByteArray &)
{
    const std::wstring path = in(staging, file), folder = native(staging.shown());
    auto record = std::make_unique<Registered>();
    if (path.size() >= record->file.size()) return nullptr;
    std::copy(path.begin(), path.end(), record->file.begin());
    std::copy(folder.begin(), folder.end(), record->folder.begin());
    for (auto &slot : gStaged) {
        Registered *expected = nullptr;
        if (slot.compare_exchange_strong(expected, record.get())) return record.release();
    }
    return nullptr;
}

bool holdForCommit(Registered *const *, int)
{
    gCommitting.lock();
    return true;
}

void releaseFromCommit(Registered *const *, int, bool)
{
    gCommitting.unlock();
}

bool takeBack(Registered *record)
{
    const std::lock_guard<std::mutex> guard(gCommitting);
    for (auto &slot : gStaged) {
        Registered *expected = record;
        if (slot.compare_exchange_strong(expected, nullptr)) break;
    }
    return true;
}

void release(Registered *record)
{
    delete record;
}

void installHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(onConsoleEvent, TRUE); });
}

} // namespace files::sys
