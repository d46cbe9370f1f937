#include "startup.h"

#include "brokenlink.h"
#include "datacheck.h"
#include "datafilelock.h"
#include "jsondata.h"
#include "jsontext.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

template <typename Read> std::optional<Database> unlessMissing(const Read& read) {
    try {
        return read();
    } catch (const StoreError& error) {
        if (error.kind() != StoreError::Kind::Missing)
            throw;
    }
    return std::nullopt;
}

} // namespace

std::optional<Database> readMembersIfPresent(const QString& jsonPath, MemberNames members) {
    return unlessMissing([&] { return readMembers(jsonPath, members); });
}

namespace {

// Writes the empty database unless another program created the file first.
void createIfStillMissing(const QString& jsonPath) {
    DataFileLock lock(jsonPath);
    if (nothingAt(jsonPath))
        JsonData::write_file(jsonPath, kEmptyDatabaseText);
}

} // namespace

Database readOrCreateDatabase(const QString& jsonPath, MemberNames members) {
    if (auto database = readMembersIfPresent(jsonPath, members))
        return std::move(*database);
    createIfStillMissing(jsonPath);
    return readMembers(jsonPath, members);
}

// A text that parses but is not the database (a list, an object without the
// four members, or with one of another type) cannot be used either: every
// window would fail on it. What is inside the members is not looked at.
void requireDatabaseShape(const QString& jsonPath, const Database& shape) {
    const std::vector<DataProblem> problems = checkDatabase(shape);
    if (problems.empty())
        return;
    QStringList reasons;
    for (const DataProblem& problem : problems)
        reasons << (problem.where.isEmpty()
                        ? problem.chinese
                        : problem.where + QStringLiteral("：") + problem.chinese);
    throw StoreError(StoreError::Kind::BadShape,
                     QStringLiteral("%1 不是本程序的数据：%2")
                         .arg(QDir::toNativeSeparators(jsonPath), reasons.join(QLatin1Char(' '))));
}


namespace {

// The database with each member's value an empty one of the same kind: all
// that the check of the start looks at.
Database shapeOf(const Database& whole) {
    const auto empty = [](boost::json::kind kind) -> boost::json::value {
        switch (kind) {
        case boost::json::kind::object: return boost::json::object();
        case boost::json::kind::array: return boost::json::array();
        case boost::json::kind::string: return boost::json::string();
        case boost::json::kind::bool_: return false;
        case boost::json::kind::null: return nullptr;
        default: return 0;
        }
    };
    if (!whole.is_object())
        return empty(whole.kind());
    boost::json::object shape;
    for (const auto& member : whole.get_object())
        shape[member.key()] = empty(member.value().kind());
    return shape;
}

} // namespace

DataFileState checkDataFile(const QString& jsonPath) {
    if (const auto whole = unlessMissing([&] { return JsonData::read_file(jsonPath); })) {
        requireDatabaseShape(jsonPath, shapeOf(*whole));
        return DataFileState::Readable;
    }
    createIfStillMissing(jsonPath);
    return DataFileState::Created;
}

void replaceWithEmptyDatabase(const QString& jsonPath, const QDateTime& when, QString* movedTo) {
    DataFileLock lock(jsonPath);
    *movedTo = moveDataFileAside(jsonPath, when);
    JsonData::write_file(jsonPath, kEmptyDatabaseText);
}

QString moveDataFileAside(const QString& jsonPath, const QDateTime& when) {
    const QFileInfo info(jsonPath);
    const QString stem =
        QStringLiteral("data-broken-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = info.dir().filePath(stem + QStringLiteral(".json"));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = info.dir().filePath(QStringLiteral("%1-%2.json").arg(stem).arg(n));
    QFile file(jsonPath);
    if (!file.rename(target))
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("无法把 %1 改名为 %2：%3")
                             .arg(QDir::toNativeSeparators(jsonPath),
                                  QDir::toNativeSeparators(target), file.errorString()));
    return QDir::toNativeSeparators(target);
}
