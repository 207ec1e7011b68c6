#include "qt/common/FormFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>

namespace {

bool HasTahoma()
{
    static const bool has = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
            return true;
        // The layout was drawn for Tahoma's metrics; wider fallbacks push labels under their fields.
        const QString wine = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        return QFile::exists(wine) && QFontDatabase::addApplicationFont(wine) >= 0;
    }();
    return has;
}

} // namespace

QFont FormFont()
{
    QFont font =
        HasTahoma() ? QFont(QStringLiteral("Tahoma")) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}
