/*
 * Finds the engine module in up to two fixed paths beside the program, resolves its registration
 * entry and calls it. loadModule() keeps the first outcome for the program's life, and
 * missingPart() builds the error for a module that loaded without registering the part asked for.
 */
#include "base/common/EngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <optional>

using namespace Qt::StringLiterals;

namespace posterak::engine {

namespace {

using Entry = void (*)();

Result<void> openModule()
{
    const QString name = QStringLiteral(POSTERAK_ENGINE_MODULE);
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList candidates{programFolder.filePath(name)};
    const QString installed =
        QDir::cleanPath(programFolder.filePath(QStringLiteral(POSTERAK_ENGINE_FOLDER) + u'/' + name));
    // When the install folder resolves to the program's own folder, that path is not tried twice;
    // the last candidate is the one the missing-file message names.
    if (installed != candidates.first()) {
        candidates.append(installed);
    }
    QString problem;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // The module stays loaded for the life of the program: its objects live as long.
        QLibrary module(path);
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        const auto entry = reinterpret_cast<Entry>(module.resolve("posterak_engine_register"));
        // A file that exists but fails to load or lacks the entry ends the search: its loader
        // message is reported and later paths are not tried.
        if (entry == nullptr) {
            problem = module.errorString();
            break;
        }
        entry();
        return Result<void>::success();
    }
    if (problem.isEmpty()) {
        problem = QCoreApplication::translate("EngineModule", "soubor %1 chybí")
                      .arg(QDir::toNativeSeparators(candidates.last()));
    }
    return Error{ErrorCode::FileUnreadable,
                 QCoreApplication::translate("EngineModule", "Nelze načíst modul programu %1: %2").arg(name, problem)};
}

} // namespace

Result<void> loadModule()
{
    // A function-local static, so the lambda runs on the first call only and a failed load is
    // never retried.
    static const std::optional<Error> failure = []() -> std::optional<Error> {
        const Result<void> loaded = openModule();
        return loaded.ok() ? std::nullopt : std::optional<Error>(loaded.error());
    }();
    if (failure) {
        return *failure;
    }
    return Result<void>::success();
}

Error missingPart()
{
    return Error{ErrorCode::FileUnreadable,
                 QCoreApplication::translate("EngineModule", "Nelze načíst modul programu %1: %2")
                     .arg(QStringLiteral(POSTERAK_ENGINE_MODULE),
                          QCoreApplication::translate("EngineModule", "modul je jiné verze než program"))};
}

} // namespace posterak::engine
