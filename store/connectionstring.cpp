#include "connectionstring.h"

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), pos);
        if (eq < 0)
            break;
        const QString key = text.mid(pos, eq - pos).trimmed();
        QString value;
        qsizetype end;
        if (eq + 1 < text.size() && text.at(eq + 1) == QLatin1Char('{')) {
            // A braced value may hold semicolons; "}}" stands for one brace.
            end = eq + 2;
            while (end < text.size()) {
                if (text.at(end) == QLatin1Char('}')) {
                    if (end + 1 < text.size() && text.at(end + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                value += text.at(end++);
            }
            const qsizetype semi = text.indexOf(QLatin1Char(';'), end);
            end = semi < 0 ? text.size() : semi;
        } else if (key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
            // The password is the last attribute and may itself hold semicolons.
            end = text.size();
            value = text.mid(eq + 1);
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), eq + 1);
            end = semi < 0 ? text.size() : semi;
            value = text.mid(eq + 1, end - eq - 1);
        }
        result.m_attributes.append({key, value});
        pos = end + 1;
    }
    return result;
}

QString ConnectionString::value(const QString &key) const
{
    for (const auto &[k, v] : m_attributes) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}
