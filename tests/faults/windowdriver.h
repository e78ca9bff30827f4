#pragma once

#include "formdriver.h"

#include <QString>
#include <QStringList>

// Drives the real main window the way a user does: it picks list items,
// fills the detail area, and clicks the buttons. Message boxes are answered
// by a BoxAnswerer that the caller arms before it constructs the driver.
class WindowDriver : public FormDriver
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
    explicit WindowDriver(const QString &directory) : FormDriver(directory) {}

    QStringList indexNames() const;
    QStringList bookmarkNames() const;
    QStringList searchResults() const;
    bool inAddMode() const;

    Fields fields() const;
    // Puts the fields into the detail area; the name only in add mode.
    void fill(const Fields &fields);
    // The ordinary new entry of the given name, declared in user32.
    static Fields entry(const QString &name);

    // Returns false when the name is not in the list.
    bool showFromIndex(const QString &name);
    void startAdd();    // "添加(&A)" in browse mode
    void save();        // "保存(&S)" in add mode
    void modify();      // "修改(&U)" in browse mode
    void addBookmark(); // "添加(&A)" of the bookmark page
    bool removeBookmark(const QString &name);
    void search(const QString &keyword);

private:
    // Clicks, and says so when the button is disabled: a case that clicks
    // one has lost its way.
    void press(const QString &button);
    void showPage(int index);
    QStringList listItems(const QString &list) const;
};
