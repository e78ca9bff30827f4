#include "faultaction.h"

#include "databaseprobe.h"
#include "text.h"

#include <QPlainTextEdit>

namespace FaultActions {

WindowState stateOf(const WindowDriver &driver)
{
    return {driver.fields(), driver.indexNames(), driver.bookmarkNames(), driver.status(),
            driver.inAddMode()};
}

bool prepare(WindowDriver &driver, FaultAction action, const QString &description)
{
    switch (action) {
    case FaultAction::Save: {
        driver.startAdd();
        WindowDriver::Fields fields = WindowDriver::entry(QStringLiteral("Gamma"));
        fields.explain = description;
        driver.fill(fields);
        return true;
    }
    case FaultAction::Modify:
        if (!driver.showFromIndex(QStringLiteral("Beta")))
            return false;
        driver.child<QPlainTextEdit>(QStringLiteral("Memo4"))->setPlainText(description);
        return true;
    case FaultAction::Bookmark:
        return driver.showFromIndex(QStringLiteral("Beta"));
    case FaultAction::Search:
    case FaultAction::Show:
    case FaultAction::Unbookmark:
        return true;
    }
    return false;
}

bool perform(WindowDriver &driver, FaultAction action)
{
    switch (action) {
    case FaultAction::Search:
        driver.search(QStringLiteral("a"));
        return true;
    case FaultAction::Show: {
        const QStringList names = driver.indexNames();
        return names.isEmpty() || driver.showFromIndex(names.first());
    }
    case FaultAction::Save:
        driver.save();
        return true;
    case FaultAction::Modify:
        driver.modify();
        return true;
    case FaultAction::Bookmark:
        driver.addBookmark();
        return true;
    case FaultAction::Unbookmark:
        return driver.removeBookmark(QStringLiteral("Alpha"));
    }
    return false;
}

bool stored(const WindowDriver &driver, DatabaseProbe &probe, FaultAction action,
            const QString &description)
{
    const auto column = [&probe](const char *sql, const char *name) {
        return probe.value(QLatin1String(sql), {{QStringLiteral(":n"), QLatin1String(name)}});
    };
    const QString text = Text::toStoredLines(description);
    switch (action) {
    case FaultAction::Save:
        return driver.indexNames().count(QStringLiteral("Gamma")) == 1 &&
               column("SELECT count(*) FROM winfun WHERE name=:n", "Gamma").toInt() == 1 &&
               column("SELECT \"explain\" FROM winfun WHERE name=:n", "Gamma").toString() == text;
    case FaultAction::Modify:
        return column("SELECT \"explain\" FROM winfun WHERE name=:n", "Beta").toString() == text;
    case FaultAction::Bookmark:
        return driver.bookmarkNames() == QStringList{"Alpha", "Beta"} &&
               column("SELECT sign FROM winfun WHERE name=:n", "Beta").toInt() == 1;
    case FaultAction::Unbookmark:
        return driver.bookmarkNames().isEmpty() &&
               column("SELECT sign FROM winfun WHERE name=:n", "Alpha").toInt() == 0;
    case FaultAction::Search:
    case FaultAction::Show:
        return true;
    }
    return false;
}

} // namespace FaultActions
