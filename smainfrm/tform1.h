#pragma once

#include "memocontent.h"

#include <memory>
#include <optional>
#include <QMainWindow>

class FunctionStore;
class StoreError;
class MenuShortcutFilter;
struct FunctionEntry;
class QPlainTextEdit;

namespace Ui {
class TForm1;
}

// The main window: the index, search and bookmark pages on the left, the
// detail area of one function entry on the right, the menu and the status
// line. Every action of the user reaches one of the handlers below.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // The database "lumidex.mdb" and the settings "lumidex.ini", which may
    // name a database on a server instead, are looked for in
    // databaseDirectory; empty means the program's own (DataLocation).
    explicit TForm1(const QString &databaseDirectory = QString(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The declaration a new entry starts with.
    static QString declarationTemplate();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Start-up.
    void FormCreate();
    void FormActivate();

    // Detail area.
    void ShowFunction(const QString &name);
    void LoadDetailFields(const FunctionEntry &entry);

    // Index page.
    void Edit1Change();
    void FindInIndex(const QString &text);
    void Button1Click();
    void ListBox1DblClick();

    // Search page.
    void Edit2KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Button3Click();
    void Button2Click();
    void ListBox2DblClick();
    void RunSearch();

    // Bookmarks page.
    void Button6Click();
    void Button4Click();
    void Button5Click();
    void ListBox3DblClick();

    // Editing.
    void Button7Click();
    void Button8Click();
    bool ValidateEntry();
    void StoreDetailFields();
    void switchMode();
    bool inAddMode() const;
    void setEditCaptions(bool adding);

    // Clipboard and help commands.
    void N7Click();
    void F1Click();
    void N2Click();
    void N12N1Click();
    void WebSite1Click();
    void N1Click();
    void copyMemo(QPlainTextEdit *memo, const QString &message);

    // Page commands.
    void N5Click();
    void S1Click();
    void I1Click();
    void switchPage(int position, const QString &message);

    void setupWindow();
    void bindEvents();
    // The handler, run so that a store error ends in the application's
    // default handler instead of unwinding through Qt's signal dispatch.
    template <typename... Args> auto guarded(void (TForm1::*handler)(Args...));
    void setStatus(const QString &text);
    // Tells the user of a write the store refused (the entry changed by
    // someone else, no right to change the database, a read-only server)
    // in an information box; false for other errors, which go on to the
    // default handler.
    bool refused(const StoreError &error);

    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<FunctionStore> m_store;
    MenuShortcutFilter *m_shortcuts;
    // What the four memos of the detail area were given, so that a
    // modification writes back unchanged what the user did not edit.
    MemoContent m_memo1Content, m_memo2Content, m_memo3Content, m_memo4Content;
    // Set while the detail area shows a name over texts that are not all that
    // entry's (showing it failed part way, at a field the file could not
    // give); a modification would write them into it.
    bool m_detailPartial = false;
    // The row version of the entry the detail area shows, where the store
    // keeps versions: a modification is written only over that version.
    std::optional<qint64> m_shownVersion;
};
