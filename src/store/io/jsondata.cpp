/*
 * Reads a JSON file into a Database and replaces files with new text, turning failures into
 * StoreErrors that name the file and the cause. The read_file overloads all end in readFile, which
 * checks the path, feeds the file piece by piece to an ExactParser and, when that fails, works out
 * the place and cause from the bytes. The writers differ in how the text is supplied and share
 * throwIfFailed for the outcome. sort_data and del_mark edit a Database in memory only. No lock is
 * taken here: whoever reads, edits and writes back must hold it throughout.
 */
#include "jsondata.h"

#include "apppaths.h"
#include "atomicwrite.h"
#include "bigmemory.h"
#include "dbaccess.h"
#include "brokenlink.h"
#include "exactparser.h"
#include "jsontext.h"
#include "pieceparse.h"
#include "storeerror.h"
#include "storelimits.h"
#include "utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <boost/json/error.hpp>
#include <limits>

namespace {

// Gives the short cause that readFile puts after the position; a code with no case of its own is
// called a syntax error.
QString describeJsonError(const boost::system::error_code& code) {
    namespace je = boost::json;
    if (code == je::error::incomplete)
        return QStringLiteral("内容不完整");
    if (code == je::error::extra_data)
        return QStringLiteral("JSON 之后还有多余的内容");
    if (code == je::error::invalid_escape || code == je::error::expected_hex_digit ||
        code == je::error::illegal_leading_surrogate ||
        code == je::error::illegal_trailing_surrogate)
        return QStringLiteral("字符串中有非法的转义");
    if (code == je::error::too_deep)
        return QStringLiteral("嵌套层数过多");
    return QStringLiteral("语法错误");
}

} // namespace

Database JsonData::read_file(const QString& path) {
    // Its own arena, shared by the copies of the result.
    return read_file(path, databaseStorage(static_cast<std::size_t>(QFileInfo(path).size())));
}

Database JsonData::read_file(const QString& path, boost::json::storage_ptr storage) {
    return readFile(path, std::move(storage), nullptr);
}

// Also leaves the file's bytes in `text`; when parsing fails, it holds what was read up to then.
Database JsonData::read_file(const QString& path, QByteArray* text) {
    return readFile(path, databaseStorage(static_cast<std::size_t>(QFileInfo(path).size())), text);
}

Database JsonData::readFile(const QString& path, boost::json::storage_ptr storage,
                            QByteArray* text) {
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        // QFileInfo follows links, so a link whose target is gone also counts as not existing; it
        // is looked at first, before the plain message.
        refuseBrokenLink(path);
        throw StoreError(StoreError::Kind::Missing,
                         QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(path)));
    }
    // A pipe or a device would block the program or never end.
    if (!info.isFile())
        throw StoreError(
            StoreError::Kind::Unreadable,
            QStringLiteral("无法读取 %1：它不是普通文件。").arg(QDir::toNativeSeparators(path)));
    // Sees only the size at this moment; a file that grows past the limit during the read comes
    // back as End::TooLarge below.
    if (info.size() > kLargestDataFile)
        throw StoreError(StoreError::Kind::TooLarge,
                         QStringLiteral("文件 %1 太大（%2 字节），无法处理：最多约 2 GB。")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(info.size()));
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(StoreError::Kind::Unreadable,
                         QStringLiteral("无法打开文件 %1：%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QString shownPath = QDir::toNativeSeparators(path);
    if (text) {
        // Pieces are appended, so earlier content has to go first; the reserve spares regrowing
        // the array with each piece.
        text->clear();
        text->reserve(static_cast<int>(info.size()));
    }

    // The whole database lives in one arena, which makes parsing and dropping
    // it cheaper.
    boost::json::parse_options options;
    options.max_depth = kDeepestNesting;
    ExactParser parser(options, std::move(storage));

    const PieceParse read = parseInPieces(
        file,
        [&](const char* data, std::size_t size, boost::system::error_code& error) {
            // Kept before the parser sees it, so that the piece that fails is in `text` too and
            // the position of the error can be found there.
            if (text)
                text->append(data, static_cast<int>(size));
            return parser.write(data, size, error);
        },
        [&](boost::system::error_code& error) { parser.finish(error); });
    file.close();
    // Only Invalid goes on past this switch; the other ends return or throw.
    switch (read.end) {
    case PieceParse::End::Parsed:
        return parser.release();
    case PieceParse::End::Bom:
        throw StoreError(
            StoreError::Kind::BadEncoding,
            QStringLiteral("文件 %1 以字节顺序标记（BOM）开头，不是纯 UTF-8 的 JSON 文本。")
                .arg(shownPath));
    case PieceParse::End::TooLarge:
        throw StoreError(StoreError::Kind::TooLarge,
                         QStringLiteral("文件 %1 太大，无法处理：最多约 2 GB。").arg(shownPath));
    case PieceParse::End::ReadFailed:
        throw StoreError(StoreError::Kind::Unreadable,
                         QStringLiteral("无法读取文件 %1：%2").arg(shownPath, read.readError));
    case PieceParse::End::Invalid:
        break;
    }
    const boost::system::error_code& error = read.error;
    const std::size_t consumed = read.consumed;

    // Only a text that fails is held whole, to say where and why.
    const QByteArray bytes = [&] {
        if (text)
            return *text; // held already
        // Reads as many bytes again as the first reading took, since the pieces were not kept.
        QFile again(path);
        again.open(QIODevice::ReadOnly);
        return again.read(read.total);
    }();
    // Told first, because nesting is the parser's limit and not a mistake in the text's syntax or
    // encoding.
    if (error == boost::json::error::too_deep)
        throw StoreError(StoreError::Kind::TooDeep,
                         QStringLiteral("文件 %1 嵌套太深（%2：超过 %3 层），无法处理。")
                             .arg(shownPath, textPosition(bytes, int(consumed)))
                             .arg(kDeepestNesting));
    // A bad byte is taken as the cause only when it lies at most 4 past where the parser stopped;
    // a negative result means there is none. With `consumed` at 100, a bad byte at 104 is reported
    // as an encoding error, while one at 105 leaves the JSON error at 100 to be told.
    const int badByte = firstInvalidUtf8(bytes);
    if (badByte >= 0 && badByte <= static_cast<int>(consumed) + 4)
        throw StoreError(StoreError::Kind::BadEncoding,
                         QStringLiteral("文件 %1 不是有效的 UTF-8 文本（%2）。")
                             .arg(shownPath, textPosition(bytes, badByte)));
    throw StoreError(
        StoreError::Kind::Malformed,
        QStringLiteral("文件 %1 不是有效的 JSON（%2：%3）。")
            .arg(shownPath, textPosition(bytes, int(consumed)), describeJsonError(error)));
}

namespace {

// Turns a failed replace into the StoreError that tells the user why.
void throwIfFailed(const QString& path, const ReplaceFailure& failure, std::size_t size = 0) {
    if (!failure)
        return;
    const QString shown = QDir::toNativeSeparators(path);
    const QString reason = failure.reason;
    QString message;
    using Step = ReplaceFailure::Step;
    // Cases that break share the ending below, which adds that the file is unchanged. Those that
    // throw themselves carry their whole text, some with an English one.
    switch (failure.step) {
    case Step::None:
        return;
    case Step::NotRegular:
        message = QStringLiteral("无法写入 %1：它不是普通文件。").arg(shown);
        break;
    case Step::BrokenLink:
        // The message after this call serves only when it returns without throwing.
        refuseBrokenLink(path); // names the link's target
        message = QStringLiteral("无法写入 %1：它是找不到目标的符号链接（%2）。").arg(shown, reason);
        break;
    case Step::ReadOnly:
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("文件 %1 是只读的，或者当前用户没有权限写入它（%2）。"
                                        "文件保持原样；要保存修改，请先去掉它的只读属性。")
                             .arg(shown, reason),
                         QStringLiteral("the file is read-only, or this user may not write it; "
                                        "it was left as it was"));
    case Step::ReadOnlySystem:
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("无法写入文件 %1：它所在的文件系统是只读的（%2）。"
                                        "文件保持原样。")
                             .arg(shown, reason),
                         QStringLiteral("the file system is read-only; the file was left as it "
                                        "was"));
    case Step::TooLarge:
        message = QStringLiteral("无法写入文件 %1：内容太大（%2 字节）。").arg(shown).arg(size);
        break;
    case Step::CreateTemporary:
        message = QStringLiteral("无法写入文件 %1：无法在它所在的文件夹中创建临时文件（%2）。")
                      .arg(shown, reason);
        // Tells a user who can edit the file itself why saving it still fails.
        if (failure.fileItselfWritable)
            message += QStringLiteral("\n文件本身可以写入，但保存时要先在同一文件夹中写好临时文件，"
                                      "再用它替换原文件，这样原文件不会写到一半；"
                                      "请让这个文件夹可以写入。");
        break;
    case Step::Write:
        message = QStringLiteral("无法写入文件 %1：%2").arg(shown, reason);
        break;
    case Step::KeepAttributes:
        message = QStringLiteral("无法写入文件 %1：无法保留原文件的权限或所有者（%2）。")
                      .arg(shown, reason);
        break;
    case Step::Flush:
        message = QStringLiteral("无法把文件 %1 写入磁盘：%2").arg(shown, reason);
        break;
    case Step::Close:
        message = QStringLiteral("无法写完文件 %1：%2").arg(shown, reason);
        break;
    case Step::Replace:
        message = QStringLiteral("无法替换文件 %1：%2").arg(shown, reason);
        break;
    // Must not reach the shared ending, which says that the file is unchanged. The separate kind
    // lets a caller tell this from a write that failed.
    case Step::FlushFolder:
        // The new content is in place; only its durability is in doubt.
        throw StoreError(
            StoreError::Kind::NotDurable,
            QStringLiteral("修改已经写入文件 %1，但无法把它所在的文件夹写入磁盘（%2），"
                           "断电后这次修改可能丢失。")
                .arg(shown, reason));
    }
    message += QStringLiteral("\n文件保持原样。");
    throw StoreError(StoreError::Kind::WriteFailed, message);
}

} // namespace

// The size is passed a second time for the message about a text that is too large.
void JsonData::write_file(const QString& path, const std::string& text) {
    throwIfFailed(path, replaceFileContents(path, text.data(), text.size()), text.size());
}

void JsonData::write_pieces(const QString& path,
                            const std::function<bool(const PieceSink&)>& produce,
                            const std::function<void()>& beforeReplace) {
    throwIfFailed(path, replaceFileWith(path, produce, beforeReplace));
}

void JsonData::write_filled(const QString& path, std::size_t size,
                            const std::function<void(char* at)>& fill,
                            const std::function<void()>& beforeReplace, WrittenBytes* written) {
    throwIfFailed(path, replaceFileFilled(path, size, fill, beforeReplace, written), size);
}

void JsonData::write_database(const QString& path, const Database& database,
                              const std::function<void()>& beforeReplace) {
    // The text goes to the file as it is made: it is never held whole.
    write_pieces(
        path, [&](const PieceSink& write) { return serialiseTo(database, write); }, beforeReplace);
}

Database JsonData::read_data() {
    return read_file(appPaths().json_path);
}

void JsonData::write_data(const std::string& text) {
    write_file(appPaths().json_path, text);
}

// Sorts nothing: replaces "mark" with an empty list for each tag of "mark_all", in that order.
// ["a", "b"] gives {"a": [], "b": []}, and what "mark" held before is dropped. A tag listed twice
// gives one member, as emplace leaves an existing name alone.
Database& JsonData::sort_data(Database& database) {
    const boost::json::array& tags = dbaccess::list(database, "mark_all");
    // Uses the database's own storage, so that the move below hands the object over instead of
    // copying it element by element.
    boost::json::object mark(database.storage());
    mark.reserve(tags.size());
    for (const auto& tag : tags)
        mark.emplace(dbaccess::text(tag, "mark_all"), boost::json::array(database.storage()));
    // Done after the loop: adding "mark" to the root can move its members, which would leave
    // `tags` dangling.
    dbaccess::root(database)["mark"] = std::move(mark);
    return database;
}

// Takes a tag out of "mark_all", "mark" and every file's list, then drops the files left without
// tags. The second NotFound comes after "mark_all" has been edited, so a caller must discard the
// database on a throw; changeDataFile does, since an exception skips its write.
Database& JsonData::del_mark(const QString& name, Database& database) {
    const QByteArray key = name.toUtf8();
    // A view into `key`, not into the list, so it stays valid when the listed tag is erased.
    const boost::json::string_view tag(key.constData(), key.size());

    boost::json::array& tags = dbaccess::list(database, "mark_all");
    // get_string may be called only on a string, so is_string comes first; other items are passed
    // over.
    const auto listed = std::find_if(tags.begin(), tags.end(), [&](const boost::json::value& v) {
        return v.is_string() && v.get_string() == tag;
    });
    if (listed == tags.end())
        throw StoreError(StoreError::Kind::NotFound,
                         QStringLiteral("标签“%1”不在标签列表中。").arg(name));
    // Erases the first match only, as the loop over the files does.
    tags.erase(listed);

    boost::json::object& mark = dbaccess::map(database, "mark");
    if (!mark.contains(tag))
        throw StoreError(StoreError::Kind::NotFound,
                         QStringLiteral("标签“%1”不在“mark”中。").arg(name));
    // Boost.JSON's own erase moves the last member into the gap, which would change the order in
    // the written file.
    dbaccess::eraseKeepingOrder(
        mark, [&](const boost::json::key_value_pair& member) { return member.key() == tag; });

    boost::json::object& files = dbaccess::map(database, "file");
    for (auto& member : files) {
        auto& fileTags = dbaccess::fileTagList(member.value(), dbaccess::view(member.key()));
        const auto found =
            std::find_if(fileTags.begin(), fileTags.end(), [&](const boost::json::value& v) {
                return v.is_string() && v.get_string() == tag;
            });
        if (found != fileTags.end())
            fileTags.erase(found);
    }
    // A pass of its own, because erasing members during the loop above would upset its iteration.
    // It also drops files whose list was empty before: deleting "x" from {"a": ["x"], "b": ["x",
    // "y"], "c": []} leaves {"b": ["y"]}.
    dbaccess::eraseKeepingOrder(files, [](const boost::json::key_value_pair& member) {
        return member.value().is_array() && member.value().get_array().empty();
    });
    return database;
}
