#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class TForm1;

// Drives the real main window the way a user does: it picks list items,
// fills the detail area, and clicks the buttons. Message boxes are answered
// by a BoxRecorder that the caller arms before it constructs the driver.
class WindowDriver
{
public:
    // What the detail area holds.
    struct Fields
    {
        QString name;
        int library = 9; // user32
        int category = 1;
        bool win95 = true;
        bool winnt = true;
        QString explain;
        QString declare;
        QString others;
        QString recode;
        bool operator==(const Fields &) const = default;
    };

    // Creates the window on the database directory; start-up runs here.
    explicit WindowDriver(const QString &directory);
    ~WindowDriver();

    TForm1 *window() const { return m_window.get(); }

    QStringList indexNames() const;
    QStringList bookmarkNames() const;
    QStringList searchResults() const;
    QString status() const;
    bool inAddMode() const;

    Fields fields() const;
    // Puts the fields into the detail area; the name only in add mode.
    void fill(const Fields &fields);
    // The ordinary new entry of the given name, declared in user32.
    static Fields entry(const QString &name);

    // Returns false when the name is not in the list.
    bool showFromIndex(const QString &name);
    void startAdd();     // "添加(&A)" in browse mode
    void save();         // "保存(&S)" in add mode
    void modify();       // "修改(&U)" in browse mode
    void addBookmark();  // "添加(&A)" of the bookmark page
    bool removeBookmark(const QString &name);
    void search(const QString &keyword);

    template<typename T>
    T *control(const char *name) const;

private:
    void click(const char *button);
    void showPage(int index);
    QStringList listItems(const char *list) const;

    std::unique_ptr<TForm1> m_window;
};
