#pragma once

#include "tablereader.h"

#include <memory>

// Reads tables of a Microsoft Access database file (Jet 3, Jet 4, and .accdb
// as far as libmdb reads it) through libmdb. Texts arrive as QString: Jet 4
// texts are Unicode in the file, Jet 3 texts are decoded from the code page
// given to the constructor. Values of any length are read whole, NUL
// characters included.
class MdbReader : public TableReader
{
public:
    static constexpr const char *DefaultJet3Charset = "CP936";

    // Throws ImportError when the file is missing, is not an Access database,
    // is damaged, or the charset is unknown.
    explicit MdbReader(const QString &path,
                       const QString &jet3Charset = QString::fromLatin1(DefaultJet3Charset));
    ~MdbReader() override;

    // A short description of the file format, such as "Jet 4 (Access 2000-2003)".
    QString formatName() const;

    // libmdb copies each value into a buffer of this many bytes. Numbers and
    // dates must fit; texts and memos are read whole from the file whatever
    // the size. Sizes below the default serve tests.
    void setBindSize(int bytes);

    static bool isKnownCharset(const QString &name);
    // The end of every message about a damaged file: how the user may mend it.
    static QString repairAdvice();

    QStringList tableNames() const override;
    void openTable(const QString &name) override;
    QStringList columnNames() const override;
    qint64 rowCount() const override;
    bool readRow(QVariantHash &row) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
