#pragma once

#include "forms/NumEdit.h"
#include "reportwriter/viewer.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;

// The print preview window: the report's pages on screen, with paging, zoom and printing.
class TF_Preview : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *owner = nullptr);

    // Shows the report modally; returns when the window closes.
    void Execute(rw::Report *report);

    QWidget *ToolBar1;
    QToolButton *B_Sair;
    QToolButton *B_Imprime;
    QWidget *Panel2;
    QLabel *Label2;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    TNumEdit *NumEdit1;
    QToolButton *SpeedButton5;
    QToolButton *SpeedButton6;
    QWidget *Panel3;
    QLabel *Label3;
    QComboBox *AdrockComboBox1;
    rw::Viewer *ppViewer1;
    QLabel *L_Status;
    QMenu *PopupMenu1;
    QAction *Imprime1;
    QAction *Irparapgina1;
    QAction *Zoom1;
    QAction *Sair1;

    // Aids beside the viewer: the outline of groups and pages, page thumbnails, and a text search.
    QToolButton *B_Painel;
    QTabWidget *SidePanel;
    QTreeWidget *Outline;
    QListWidget *Thumbnails;
    QWidget *Panel4;
    QLineEdit *E_Localizar;
    QLabel *L_Localizar;
    QAction *Localizar1;
    QAction *Proximo1;
    QAction *Anterior1;

    // Finds the text on every page and shows the first match from the shown page on; "n de m" or
    // "Texto não encontrado" beside the box.
    void findText(const QString &text);
    void findNext();
    void findPrevious();
    int matchCount() const { return static_cast<int>(matches_.size()); }

    bool executed() const { return Executed; }

protected:
    // Minimised, the modal preview minimises the windows it blocks; one of them back restores it.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    void FormShow();
    void B_SairClick();
    void B_ImprimeClick();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int &key, Qt::KeyboardModifiers shift);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();

private:
    static QMargins expectedFrame();
    void rebuildOutline();
    void widenSidePanel();
    void addThumbnails();
    void renderSomeThumbnails();
    void showMatch(int index);
    void markMatchesOnPage();

    bool Executed = false;
    std::vector<rw::TextMatch> matches_;
    int currentMatch_ = -1;
    QString searched_;
    QTimer *outlineTimer_;
    QTimer *thumbnailTimer_;
    int thumbnailsRendered_ = 0;
    int outlineWidth_ = 0; // what the outline's longest entry needs
    struct LeftWindow {
        QPointer<QWidget> window;
        bool wentAway; // the server has unmapped it since
    };
    std::vector<LeftWindow> leftWithMe_;
    bool wentAway_ = false; // the preview's own window unmapped since it took the others along
    // The preview and the windows it took along come back together, the preview on top.
    void comeBackWithTheLeft();
};

extern TF_Preview *F_Preview;
