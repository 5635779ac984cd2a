#pragma once

#include "db/database.h"
#include "lang/langdispatcher.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>

// A grid style of the style repository.
struct TGridStyle {
    QString name;
    QString fontFamily;
    int fontHeightPx = 11;
    bool bold = false;
    QColor background; // invalid: not set
    QColor text;       // invalid: the font's colour
};

struct TStyleSheet {
    QString name;
    QString caption;
    QList<QPair<QString, QString>> assignments; // grid view style -> style name
};

struct TImageList {
    QString name;
    QSize imageSize;
    bool transparent = true;
};

// The library's data module: the database component Database1 on "Data_Base", the language dispatcher, the
// localizer of the platform's own texts, and the grid styles and image lists that belong to it.
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    lang::LangDispatcher *siLangDispatcher_Main;
    db::Database *Database1;
    QList<TImageList> imageLists;
    QList<TGridStyle> styles;
    QList<TStyleSheet> styleSheets;

    // Makes a company current in the database session.
    void SetEmpresa(double codigo_empresa);

    // The captions and buttons of the standard message boxes ("Warning", "Yes" ...) in the dispatcher's
    // languages: every box of the session takes them from the dispatcher, whatever window is active.
    static const QList<std::pair<QString, QStringList>> &messageBoxTexts();

    // The design-time parameter list, with the deployment's server name, user name and password.
    static QStringList designTimeParams();
    // The localizer file's name beside the host program.
    static QString localizerFileName();
    // The folder of the host program; tests point it elsewhere. Empty: the running program's folder.
    static void setHostProgramDir(const QString &dir);

protected:
    void DataModuleCreate();
    void Database1AfterConnect(db::Database &sender);
};

extern TDataModule_Library *DataModule_Library;
