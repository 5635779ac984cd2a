// The output set, written once for every platform over its primitives (outputfiles_platform.h): the checks,
// the staging folder and its marker, the commit with its undo, the clean-up of a killed run's staging folder,
// the files protected in every set of the process, and the messages.
#include "files/outputfiles.h"
#include "files/outputfiles_platform.h"
#include "files/outputfiles_shared.h"

#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace files
{

namespace
{

std::mutex gEverySetLock;
QStringList &protectedInEverySet()
{
    static QStringList paths;
    return paths;
}

} // namespace

void OutputSet::protectInEverySet(const QString &path)
{
    const std::lock_guard<std::mutex> guard(gEverySetLock);
    if (!path.isEmpty() && !protectedInEverySet().contains(path)) protectedInEverySet() << path;
}

QStringList pathsProtectedInEverySet()
{
    const std::lock_guard<std::mutex> guard(gEverySetLock);
    return protectedInEverySet();
}

QByteArray markerText(quint64 volume, quint64 file)
{
    return "korva staging folder " + QByteArray::number(volume) + ' ' + QByteArray::number(file) + '\n';
}

QString waitingForFolder(const QString &folder)
{
    return QStringLiteral(
               "Aguardando a pasta %1: outra execução está gravando arquivos nela; esta segue quando "
               "aquela terminar.")
        .arg(folder);
}

void refuse(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

QString cannotWrite(const QString &target, const QString &why)
{
    return QStringLiteral("Não é possível gravar o arquivo %1: %2.").arg(target, why);
}

QString isTheDatabase(const QString &target)
{
    return QStringLiteral("O arquivo %1 é o banco de dados em uso ou um arquivo dele; nada foi gravado.")
        .arg(target);
}

QString namedTwice(const QString &target, const QString &first)
{
    return QStringLiteral("O arquivo %1 foi indicado para duas saídas (%2 e %1); nada foi gravado.")
        .arg(target, first);
}

QString noName()
{
    return QStringLiteral("Não é possível gravar um arquivo sem nome.");
}

QString tooManyStaged(int most)
{
    return QStringLiteral("há %1 arquivos preparados ao mesmo tempo neste programa, o máximo").arg(most);
}

QString isAFolder()
{
    return QStringLiteral("é uma pasta");
}

QString notARegularFile()
{
    return QStringLiteral("não é um arquivo comum (é um dispositivo, uma fila ou um soquete)");
}

QString readOnlyFile()
{
    return QStringLiteral("o arquivo é somente leitura");
}

QString companionOf(const QString &name)
{
    for (const QLatin1String suffix :
         {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        if (name.endsWith(suffix) && name.size() > suffix.size()) return name.chopped(suffix.size());
    return {};
}

void (*gBetweenRenamesForTests)() = nullptr;

namespace
{

using sys::Folder;

// A run's turn on a folder, waited for with the signals open; a long wait says in one line what it waits
// for. A folder without such turns (a drop folder that cannot be read, a file system without locks) goes on
// without one, as before there were turns.
sys::Turn takeTurn(const Folder &folder)
{
    sys::Turn turn = sys::Turn::of(folder);
    if (!turn.exists()) return turn;
    sys::Turn::Wait got = turn.take(kSayWaitAfterMs);
    if (got == sys::Turn::Wait::TimedOut) {
        sys::sayLine(waitingForFolder(folder.shown()));
        got = turn.take(-1);
    }
    return got == sys::Turn::Wait::Got ? std::move(turn) : sys::Turn();
}

QByteArray markerOf(const Folder &staging)
{
    const sys::FileId id = sys::identityOf(staging);
    return markerText(id.volume, id.file);
}

// Whether an open folder is a run's own: a real folder of this user's holding the marker that names it.
bool isMarked(const Folder &staging)
{
    QByteArray text;
    return sys::isOwnFolder(staging, false) && sys::readOwn(staging, QString::fromLatin1(kMarker), text) &&
           text == markerOf(staging);
}

// Everything in an open staging folder but folders: the staged file, the files taken aside, a writer's
// temporary file, and the marker last.
void emptyStaging(const Folder &staging)
{
    const QString marker = QString::fromLatin1(kMarker);
    for (const QString &name : sys::namesIn(staging, QString()))
        if (name != marker) sys::unlink(staging, name);
    sys::unlink(staging, marker);
}

// Staging folders in a folder whose run is gone: proven a run's own by their marker, their lock free. A file
// a killed run had taken aside goes back where it was if nothing took its place; the rest is removed. Call
// in the folder's turn, so that no run is between making its staging folder and marking it.
void removeStaleStaging(const Folder &folder)
{
    const QString previousPrefix = QString::fromLatin1(kPreviousPrefix);
    for (const QString &name : sys::namesIn(folder, QString::fromLatin1(kStagingPrefix))) {
        Folder staging;
        if (sys::openFolder(folder, name, staging) != 0) continue;
        if (!sys::isOwnFolder(staging, false) || !sys::tryLock(staging)) continue; // another's, or live
        if (!isMarked(staging)) continue;                                          // the user's own folder
        for (const QString &previous : sys::namesIn(staging, previousPrefix)) {
            const QString target = previous.mid(previousPrefix.size());
            sys::Error error = 0;
            if (sys::kindAt(folder, target, error) == sys::Kind::None)
                sys::move(staging, previous, folder, target, false);
        }
        emptyStaging(staging);
        sys::removeFolder(folder, name, staging);
    }
}

// A new staging folder in an open folder: a fresh random name, opened as itself and checked to be this
// user's (another user who swapped the name meanwhile has their own folder there), marked right after.
Folder makeStaging(const Folder &folder, QString &name, const QString &target)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QString::fromLatin1(kStagingPrefix);
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
        if (const sys::Error error = sys::makeFolder(folder, name); error != 0) {
            if (sys::isExists(error)) continue;
            refuse(cannotWrite(target, sys::reason(error)));
        }
        Folder staging;
        if (sys::openFolder(folder, name, staging) != 0 || !sys::isOwnFolder(staging, true))
            refuse(cannotWrite(target, QStringLiteral("a pasta de preparo %1 foi trocada por outra enquanto "
                                                      "era criada; nada foi gravado")
                                           .arg(name)));
        // Where the file system keeps no such lock, the folder counts as a live run's for ever: it is never
        // taken for stale, only left behind by a killed run.
        sys::tryLock(staging);
        if (const sys::Error error = sys::writeNew(staging, QString::fromLatin1(kMarker), markerOf(staging));
            error != 0) {
            sys::unlink(staging, QString::fromLatin1(kMarker));
            sys::removeFolder(folder, name, staging);
            refuse(cannotWrite(target, sys::reason(error)));
        }
        return staging;
    }
    refuse(cannotWrite(target, QStringLiteral("não foi possível criar uma pasta de preparo com nome novo")));
}

} // namespace

struct OutputSet::State {
    struct Output {
        QString target;
        sys::Identity id;
        QString name;        // the target's name in its folder, every link resolved
        Folder folder;       // the target's folder
        QString stagingName; // the staging folder's name in it
        Folder staging;      // locked by this run while it lives
        sys::Registered *record = nullptr;
    };
    ProtectedFiles<sys::Identity> protectedFiles;
    std::vector<Output> outputs;

    // The staged files and their folder go, unless a handler is removing them (the process is ending).
    static void removeStaged(Output &o)
    {
        if (!o.record) return;
        {
            const sys::Quiet quiet;
            if (!sys::takeBack(o.record)) return;
            emptyStaging(o.staging);
            sys::removeFolder(o.folder, o.stagingName, o.staging);
            sys::release(o.record);
        }
        o.record = nullptr;
        o.folder = Folder();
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
        State::removeStaged(o);
}

void OutputSet::removeStagedOnSignals()
{
    sys::installHandlers();
}

void OutputSet::protect(const QString &path)
{
    protectDatabase(s_->protectedFiles, path, sys::identify, sys::pathOf);
}

QString OutputSet::add(const QString &target)
{
    if (target.isEmpty()) refuse(noName());
    State::Output o;
    o.target = target;
    o.id = sys::identify(target);
    // Nothing here opens a protected file: opening and closing the database would drop SQLite's locks.
    std::vector<std::pair<QString, const sys::Identity *>> earlier;
    for (const auto &other : s_->outputs)
        earlier.emplace_back(other.target, &other.id);
    refuseUnwritable(target, o.id, s_->protectedFiles, earlier, sys::identify, sys::pathOf);
    if (o.id.exists)
        if (const QString why = sys::whyNotReplaceable(o.id); !why.isEmpty())
            refuse(cannotWrite(target, why));

    // From here on the folders are reached only by their handles, never by their paths again.
    if (const sys::Error error = sys::openTargetFolder(o.id.folder(), o.folder); error != 0)
        refuse(cannotWrite(target, sys::reason(error)));
    o.name = o.id.name();
    const sys::Turn turn = takeTurn(o.folder);
    {
        // A signal between making the folder and registering it would leave the folder behind: held back
        // until the handler can see it.
        const sys::Quiet quiet;
        removeStaleStaging(o.folder);
        o.staging = makeStaging(o.folder, o.stagingName, target);
        o.record = sys::registerStaged(o.folder, o.stagingName, o.staging, o.name, markerOf(o.staging));
        if (!o.record) {
            emptyStaging(o.staging);
            sys::removeFolder(o.folder, o.stagingName, o.staging);
            refuse(cannotWrite(target, tooManyStaged(sys::mostStaged())));
        }
    }
    QString why;
    const QString path = sys::writerPath(o.staging, o.name, why);
    if (path.isEmpty()) {
        State::removeStaged(o);
        refuse(cannotWrite(target, why));
    }
    s_->outputs.push_back(std::move(o));
    return path;
}

void OutputSet::commit()
{
    auto &outputs = s_->outputs;
    for (auto &o : outputs) {
        sys::Error error = 0;
        if (sys::kindAt(o.staging, o.name, error) != sys::Kind::File)
            refuse(cannotWrite(o.target,
                               QStringLiteral("o arquivo não foi escrito (%1)").arg(sys::reason(error))));
        if (const sys::Error e = sys::finish(o.staging, o.name, o.id); e != 0)
            refuse(cannotWrite(o.target, sys::reason(e)));
    }

    // The target folders, each in its turn once, in one order for every run; waited for with the signals
    // open, before the handler is held (a handler never waits on another run's turn).
    std::vector<std::pair<sys::FileId, size_t>> folders;
    for (size_t i = 0; i < outputs.size(); ++i)
        folders.emplace_back(sys::identityOf(outputs[i].folder), i);
    std::sort(folders.begin(), folders.end());
    std::vector<sys::Turn> turns;
    for (size_t k = 0; k < folders.size(); ++k)
        if (k == 0 || folders[k].first != folders[k - 1].first)
            turns.push_back(takeTurn(outputs[folders[k].second].folder));

    // Held back until the staging folders are gone as well: a signal taken on this thread between the two
    // would find records this thread holds, and its handler would wait for itself.
    const sys::Quiet quiet;
    putInPlace();
    for (auto &o : outputs)
        State::removeStaged(o);
}

// Called with the signals held back on this thread.
void OutputSet::putInPlace()
{
    auto &outputs = s_->outputs;
    std::vector<sys::Registered *> records;
    for (const auto &o : outputs)
        records.push_back(o.record);
    const int count = int(records.size());
    // From here a handler on another thread waits until the set is whole, put in place or put back.
    if (!sys::holdForCommit(records.data(), count))
        refuse(cannotWrite(outputs.front().target, QStringLiteral("o programa está sendo encerrado")));
    struct Held {
        std::vector<sys::Registered *> &records;
        bool placed = false;
        ~Held() { sys::releaseFromCommit(records.data(), int(records.size()), placed); }
    } held{records};

    // Each target in turn: a file in place is replaced with the old one kept aside in the staging folder, a
    // new one moved in where nothing is. On the first failure every step before is undone, last first.
    struct Step {
        bool placed = false;
        bool replaced = false;
        QString previous;
    };
    std::vector<Step> steps(outputs.size());
    const auto undo = [&] {
        for (size_t i = steps.size(); i-- > 0;) {
            const auto &o = outputs[i];
            if (!steps[i].placed) continue;
            if (steps[i].replaced)
                sys::move(o.staging, steps[i].previous, o.folder, o.name, true);
            else
                sys::unlink(o.folder, o.name);
        }
    };
    for (size_t i = 0; i < outputs.size(); ++i) {
        auto &o = outputs[i];
        if (i == 1 && gBetweenRenamesForTests) gBetweenRenamesForTests();
        // What is at the target now, not what was there when it was added.
        sys::Error error = 0;
        QString failure;
        switch (sys::kindAt(o.folder, o.name, error)) {
        case sys::Kind::None:
            if ((error = sys::move(o.staging, o.name, o.folder, o.name, false)) != 0)
                failure = sys::reason(error);
            break;
        case sys::Kind::File:
            steps[i].previous = QString::fromLatin1(kPreviousPrefix) + o.name;
            if ((error = sys::replace(o.folder, o.name, o.staging, o.name, steps[i].previous)) != 0)
                failure = sys::reason(error);
            steps[i].replaced = true;
            break;
        case sys::Kind::Folder:
            failure = isAFolder();
            break;
        case sys::Kind::Other:
            failure = notARegularFile();
            break;
        case sys::Kind::Failed:
            failure = sys::reason(error);
            break;
        }
        if (!failure.isEmpty()) {
            undo();
            refuse(cannotWrite(o.target, failure + QStringLiteral("; nenhum arquivo foi alterado")));
        }
        steps[i].placed = true;
    }
    for (const auto &o : outputs)
        sys::syncFolder(o.folder);
    held.placed = true; // the handler leaves the records: the staged folders go in commit()
}

} // namespace files
