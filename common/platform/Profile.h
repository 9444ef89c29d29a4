#pragma once
// The profile: the program's settings file in INI form, with the sections "Options",
// "DialogPreferences" and "Install". Tests point it elsewhere with ZRK_CONFIG_DIR, so no test
// touches a player's real settings.

#include <QString>

// The name of the profile's folder and file ("zrk" gives zrk/zrk.ini under the user's config
// folder); start-up sets it before any setting is read.
void SetProfileKey(const QString &key);
// The full path of the profile file in use.
QString ProfilePath();

int GetProfileInt(const QString &section, const QString &key, int default_value);
void WriteProfileInt(const QString &section, const QString &key, int value);
QString GetProfileString(const QString &section, const QString &key,
                         const QString &default_value = QString());
void WriteProfileString(const QString &section, const QString &key, const QString &value);
void DeleteProfileValue(const QString &section, const QString &key);
void DeleteProfileSection(const QString &section);
