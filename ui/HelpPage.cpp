/*
 * Finds a file path for the help page that a browser can open. It tries two copies beside the
 * program first, then falls back to the page compiled into the resources. That page is written
 * into the user's cache folder and the cache path is returned. An empty string means every route
 * failed.
 */
#include "ui/HelpPage.h"

#include "settings/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

// The resource lives in a static library: it must be registered by hand.
static void InitHelpResource() {
    Q_INIT_RESOURCE(Help);
}

namespace quorvel {

QString HelpPagePath() {
    return HelpPagePath(QCoreApplication::applicationDirPath());
}

QString HelpPagePath(const QString& programFolder) {
    for (const QString& installed : {programFolder + QStringLiteral("/help.html"),
                                     programFolder + QLatin1Char('/') + QLatin1String(InstalledHelpPage)})
        if (QFile::exists(installed)) return QDir::cleanPath(installed);

    // The resource is registered again each time the fallback is reached, before the embedded page
    // is read.
    InitHelpResource();
    QFile page(QStringLiteral(":/quorvel/help.html"));
    if (!page.open(QIODevice::ReadOnly)) return {};
    const QByteArray content = page.readAll();

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    const QString target = folder + QStringLiteral("/help.html");
    QFile existing(target);
    // A cached copy whose bytes already match is returned as it stands, so the cache file is
    // rewritten only when the embedded page differs.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return target;
    existing.close();
    QSaveFile out(target);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit returns empty rather than a half-written page.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) return {};
    return target;
}

} // namespace quorvel
