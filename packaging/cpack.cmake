# The Debian package, built by `cpack -G DEB` in a build folder. Its shared
# library dependencies come from dpkg-shlibdeps over the installed programs;
# what they load at run time is named here.

set(CPACK_PACKAGE_NAME lumidex)
set(CPACK_PACKAGE_VENDOR "Lumidex developers")
set(CPACK_PACKAGE_CONTACT "Lumidex developers <maintainers@lumidex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and editor of a database of Windows API functions")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.lumidex.example/")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumidex is a desktop reader and editor of a database of Windows API
functions, for Chinese-speaking programmers; its whole user interface is
Simplified Chinese. Each entry gives a function's library, category, the
Windows versions that support it, a description, its declaration, notes on
its parameters and example code.
.
Functions are found through an alphabetical index with type-ahead, a keyword
search with library and category filters, and bookmarks. Declarations and
examples are copied to the clipboard; entries are corrected or added.
.
The package holds the window, lumidex, with a sample database that each user
starts from, the help, and the tools lumidex-import, which brings the
function table of a Microsoft Access file across, lumidex-builddb, and
lumidex-copydb, which copies a database to a PostgreSQL server and back for a
team that shares one.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plug-ins, so dpkg-shlibdeps cannot see them: the SQLite driver of
# Qt SQL (the database, the help) and a Song face for the window's "宋体".
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-arphic-gbsn00lp | fonts-arphic-uming")
# Qt's Chinese texts of the standard buttons (确定, 取消), and the PostgreSQL
# driver of Qt SQL, for a database on a server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")

include(CPack)
