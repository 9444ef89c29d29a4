// Keeps the program's settings file, which holds the options and the dialogs' remembered places.

#include "common/platform/Profile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace
{

constexpr const char *ConfigDirVariable = "ZRK_CONFIG_DIR";

QString &ProfileKey()
{
    static QString key = QStringLiteral("zrk");
    return key;
}

// One short-lived QSettings per call: Qt shares their cache in the process, and each write is
// on disk once the object goes, so a crash loses no setting already written.
QSettings OpenProfile() { return QSettings(ProfilePath(), QSettings::IniFormat); }

} // namespace

void SetProfileKey(const QString &key)
{
    if (!key.isEmpty())
        ProfileKey() = key;
}

QString ProfilePath()
{
    const QString file = ProfileKey() + QStringLiteral(".ini");
    const QString override_dir = qEnvironmentVariable(ConfigDirVariable);
    if (!override_dir.isEmpty())
        return QDir(override_dir).filePath(file);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(ProfileKey() + QLatin1Char('/') + file);
}

int GetProfileInt(const QString &section, const QString &key, int default_value)
{
    const QSettings settings = OpenProfile();
    bool ok = false;
    const int value = settings.value(section + QLatin1Char('/') + key).toInt(&ok);
    return ok ? value : default_value;
}

void WriteProfileInt(const QString &section, const QString &key, int value)
{
    QSettings settings = OpenProfile();
    settings.setValue(section + QLatin1Char('/') + key, value);
}

QString GetProfileString(const QString &section, const QString &key, const QString &default_value)
{
    const QSettings settings = OpenProfile();
    return settings.value(section + QLatin1Char('/') + key, default_value).toString();
}

void WriteProfileString(const QString &section, const QString &key, const QString &value)
{
    QSettings settings = OpenProfile();
    settings.setValue(section + QLatin1Char('/') + key, value);
}

void DeleteProfileValue(const QString &section, const QString &key)
{
    QSettings settings = OpenProfile();
    settings.remove(section + QLatin1Char('/') + key);
}

void DeleteProfileSection(const QString &section)
{
    QSettings settings = OpenProfile();
    settings.remove(section);
}
