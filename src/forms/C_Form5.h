#pragma once

#include <QWidget>

#include <memory>

class QMenu;
class QToolButton;

// The layout every single form inherits: the white toolbar strip on top.
class TF_Global_Form5 : public QWidget
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *owner = nullptr);

    QWidget *Panel_ToolBar;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    QWidget *Panel_Separator_1;
    QWidget *Bevel_Panel;

protected:
    // Adds a toolbar button of the strip (caption under the glyph, bold navy).
    QToolButton *addToolButton(const QString &name, const QString &caption, const QString &hint);
};

// The base of the library's simple windows: close button and Escape, Enter moves to the next field, and the
// library-wide notes of the form created and shown last.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *owner = nullptr);
    ~TF_Single_Form5() override;

    // Runs the creation handler; call once the form is built (see createForm).
    void DoCreate() { FormCreate(this); }
    // Runs the destruction handler once, while the derived form still exists: a destructor could only reach
    // the base's. destroyForm and a deferred delete (close with delete-on-close) call it before deleting.
    void DoDestroy();
    // Shows the form application-modal and returns when it is hidden (closed by B_Sair, Escape or the
    // window's close button) or destroyed.
    void showModal();

    QToolButton *B_Sair;
    QMenu *PopupMenu3;
    QAction *Sair1;

    virtual void B_SairClick(QObject *sender);
    virtual void FormCreate(QObject *sender);
    virtual void FormKeyPress(QObject *sender, QChar &key);
    virtual void Sair1Click(QObject *sender);
    virtual void FormShow(QObject *sender);
    virtual void FormDestroy(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool destroyed_ = false;
    class QEventLoop *modalLoop_ = nullptr;
};

// Runs a form's destruction handler (when it is one of ours) and deletes it.
void destroyForm(QWidget *form);
struct FormDeleter {
    void operator()(QWidget *form) const { destroyForm(form); }
};
template <typename Form> using OwnedForm = std::unique_ptr<Form, FormDeleter>;

// Creates a form and runs its creation handler, as the platform's form creation does. When the handler
// fails, the form is destroyed (its destruction handler runs) and the error goes on.
template <typename Form> Form *createForm(QWidget *owner = nullptr)
{
    OwnedForm<Form> f(new Form(owner));
    f->DoCreate();
    return f.release();
}
