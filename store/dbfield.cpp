#include "dbfield.h"

#include "dbquery.h"
#include "storeerror.h"

#include <QMetaType>

#include <cmath>
#include <limits>

QString DbField::asString() const
{
    const QVariant v = m_query->value(m_index);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

qint64 DbField::asInteger() const
{
    const QVariant v = m_query->value(m_index);
    if (v.isNull())
        return 0;
    bool ok = false;
    qint64 number = 0;
    if (v.typeId() == QMetaType::Double) {
        // Rounding a number beyond the integers is undefined: such a number
        // reads as the nearest integer there is, which means no category.
        const double d = v.toDouble();
        constexpr double Limit = 9.2e18;
        ok = !std::isnan(d);
        if (d >= Limit)
            number = std::numeric_limits<qint64>::max();
        else if (d <= -Limit)
            number = std::numeric_limits<qint64>::min();
        else if (ok)
            number = qRound64(d);
    } else {
        number = v.toString().trimmed().toLongLong(&ok);
    }
    if (!ok)
        throw StoreError(QStringLiteral("'%1' 不是有效的整数值").arg(v.toString()));
    return number;
}

bool DbField::asBoolean() const
{
    const QVariant v = m_query->value(m_index);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text.isEmpty())
            return false;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (!ok)
            throw StoreError(QStringLiteral("'%1' 不是有效的布尔值").arg(text));
        return number != 0;
    }
    return v.toDouble() != 0;
}

bool DbField::isNull() const
{
    return m_query->value(m_index).isNull();
}

void DbField::setAsString(const QString &value)
{
    m_query->setValue(m_index, value);
}

void DbField::setAsBoolean(bool value)
{
    m_query->setValue(m_index, value ? 1 : 0);
}
