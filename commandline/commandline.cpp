#include "commandline.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTextStream>

#include <cstdio>

namespace {

QString programName()
{
    return QFileInfo(QCoreApplication::arguments().value(0)).fileName();
}

} // namespace

CommandLine::CommandLine(const QString &description)
{
    // Every text of the programs is Chinese, Qt's own texts of the parser
    // ("Unknown option", "Usage") too.
    if (m_translator.load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_translator);
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
}

void CommandLine::addArgument(const QString &name, const QString &description, Arity arity)
{
    QString syntax = name;
    if (arity == Arity::Optional)
        syntax = QLatin1Char('[') + name + QLatin1Char(']');
    else if (arity == Arity::ZeroOrMore)
        syntax = QLatin1Char('[') + name + QStringLiteral("...]");
    m_parser.addPositionalArgument(name, description, syntax);
    m_arguments.append({name, arity});
}

std::optional<int> CommandLine::process()
{
    if (!m_parser.parse(QCoreApplication::arguments()))
        return fail(m_parser.errorText());
    // Qt's own options are known to the parser only in its process(), which
    // shows them and ends the program.
    if (m_parser.isSet(QStringLiteral("help-all")))
        m_parser.process(QCoreApplication::arguments());
    if (m_parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << m_parser.helpText();
        return 0;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << versionText() << '\n';
        return 0;
    }
    const QStringList given = m_parser.positionalArguments();
    qsizetype taken = 0;
    for (const Argument &argument : m_arguments) {
        if (taken < given.size())
            taken = argument.arity == Arity::ZeroOrMore ? given.size() : taken + 1;
        else if (argument.arity == Arity::Required)
            return fail(QStringLiteral("缺少参数 %1。").arg(argument.name));
    }
    if (taken < given.size())
        return fail(QStringLiteral("多余的参数 %1。").arg(given.at(taken)));
    return std::nullopt;
}

int CommandLine::fail(const QString &message) const
{
    QTextStream(stderr) << programName() << ": " << message << "（用法见 " << programName()
                        << " --help）\n";
    return 2;
}

QString CommandLine::versionText()
{
    return programName() + QLatin1Char(' ') + QStringLiteral(LUMIDEX_VERSION);
}
