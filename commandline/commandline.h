#pragma once

#include <QCommandLineParser>
#include <QTranslator>

#include <optional>

// The command line of one of the programs: -h/--help, -v/--version, the
// program's own options and its arguments, parsed with QCommandLineParser.
// What is wrong with a command line is said in one line on stderr, and the
// program then ends with exit code 2.
class CommandLine
{
public:
    enum class Arity
    {
        Required,
        Optional,
        ZeroOrMore // for a program that checks their number itself
    };

    // description: the text that --help shows below the usage line.
    explicit CommandLine(const QString &description);

    void addOption(const QCommandLineOption &option) { m_parser.addOption(option); }
    // Arguments are taken in the order they are added; a ZeroOrMore one comes last.
    void addArgument(const QString &name, const QString &description,
                     Arity arity = Arity::Required);

    // Parses the application's arguments. Returns the exit code when the
    // program is to end now (after --help, --version or a wrong command line),
    // else nothing.
    std::optional<int> process();

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList arguments() const { return m_parser.positionalArguments(); }

    // Says on stderr, as "program: message", what is wrong with the command
    // line; returns the exit code 2 for it.
    int fail(const QString &message) const;

    // "program version", as --version prints it.
    static QString versionText();

private:
    struct Argument
    {
        QString name;
        Arity arity;
    };

    QTranslator m_translator;
    QCommandLineParser m_parser;
    QList<Argument> m_arguments;
};
