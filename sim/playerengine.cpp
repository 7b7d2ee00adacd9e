/*
 * Reads which decision engine a command line chooses and builds the arguments that choose one.
 * isChosenIn only checks whether the option appears in either form. chosenIn walks every argument,
 * so the last choice wins, and it checks each name as it meets it. quoted makes a refused name
 * printable in the error message.
 */
#include "sim/playerengine.h"

namespace {

// The joined form, "--engine=NAME"; the separate form is the bare option followed by the name as
// the next argument.
const QString optionWithValue = PlayerEngine::option + QLatin1Char('=');

bool isNameCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
        || c == QLatin1Char('_') || c == QLatin1Char('-');
}

bool isName(const QString &text)
{
    // A leading '-' is refused, so "--engine --port" fails here instead of taking "--port" as the
    // engine's name.
    if (text.isEmpty() || text.size() > PlayerEngine::maxNameSize
        || text.front() == QLatin1Char('-'))
        return false;
    for (const QChar c : text) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

// The text in quotes for a message, what the terminal would take as control
// shown as \xNN, a long one cut.
QString quoted(const QString &text)
{
    // At most this many characters are shown; a cut text gets "..." after them.
    constexpr int shown = 40;
    QString out;
    for (const QChar c : text.left(shown)) {
        // Control characters, DEL, the double quote and the backslash become two upper-case hex
        // digits, e.g. a tab becomes \x09 and '"' becomes \x22, so the quotes around the result
        // stay unambiguous.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('"')
            || c == QLatin1Char('\\'))
            out += QStringLiteral("\\x%1").arg(QString::number(c.unicode(), 16).toUpper(), 2,
                                               QLatin1Char('0'));
        else
            out += c;
    }
    if (text.size() > shown)
        out += QStringLiteral("...");
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

namespace PlayerEngine {

bool isChosenIn(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == option || argument.startsWith(optionWithValue))
            return true;
    }
    return false;
}

bool chosenIn(const QStringList &arguments, QString &name, QString &error)
{
    name.clear();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == option) {
            if (i + 1 == arguments.size()) {
                error = QStringLiteral("%1 without a name").arg(option);
                return false;
            }
            // The pre-increment consumes the name, so the loop does not examine it again as an
            // argument.
            name = arguments[++i];
        } else if (argument.startsWith(optionWithValue)) {
            // "--engine=" with nothing after it yields an empty name, which isName refuses.
            name = argument.mid(optionWithValue.size());
        } else {
            continue;
        }
        // Checking each choice as it is found means a bad early one fails the call even when a
        // valid one follows it.
        if (!isName(name)) {
            error = QStringLiteral("%1 %2, which is no engine's name").arg(option, quoted(name));
            name.clear();
            return false;
        }
    }
    // Reached with an empty name when no argument chooses an engine.
    return true;
}

QStringList argumentsFor(const QString &name)
{
    return { option, name };
}

} // namespace PlayerEngine
