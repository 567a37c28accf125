/*
 * Answers a lone help or version argument with text on the given stream and exit code 0, and
 * leaves everything else to the normal start.
 */
#include "app/CommandLine.h"

using namespace Qt::StringLiterals;

namespace kestrel {

std::optional<int> answerCommandLine(const QStringList& arguments, QTextStream& out)
{
    // Two arguments such as "--help DB" get no answer, not even the help text.
    if (arguments.size() != 1)
        return std::nullopt;
    const QString& a = arguments.first();
    if (a == QLatin1String("--version") || a == QLatin1String("-V")) {
        out << "Kestrel " << KESTREL_VERSION << "\n";
        return 0;
    }
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
        out << u"Использование: kestrel [ПАПКА]\n"
               "Kestrel — редактор платежных поручений.\n"
               "\n"
               "  ПАПКА          папка базы данных (по умолчанию DB в папке программы;\n"
               "                 установленная программа берет ~/.local/share/Kestrel/DB\n"
               "                 и создает ее при первом запуске)\n"
               "  -h, --help     эта справка\n"
               "  -V, --version  версия программы\n"
               "\n"
               "Пустую базу данных создает команда kestrel-cli init ПАПКА.\n"_s;
        return 0;
    }
    // The match is exact: "-v" is neither option and ends up here, to be taken as the folder.
    return std::nullopt;
}

} // namespace kestrel
