/*
 * Walks a parsed database and lists what is wrong with it, each problem with a code, a place and a
 * text in Chinese and in English. checkDatabase() lends its vector to a Checker, whose check()
 * fetches the four top-level members and then examines those that have the right type. The list
 * mark_all is checked itself and also handed to the checks of mark and file, which take the
 * defined tags from it. The name sets hold views, not copies, so the database must stay unchanged
 * while the check runs.
 */
#include "datacheck.h"

#include "dbaccess.h"
#include "utf8.h"

#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;
using Names = std::unordered_set<std::string_view>;

using dbaccess::view;

QString quoted(boost::json::string_view name) {
    return quotedName(dbaccess::toQString(name));
}

// Extends a place by an element's index, counted from 0: the third element of file_all is at
// file_all[2].
QString indexed(const QString& where, std::size_t index) {
    return QStringLiteral("%1[%2]").arg(where).arg(index);
}

// One JSON type in both languages, so that a message pair is filled from a single value.
struct TypeName {
    QString chinese;
    QString english;
};

// The three number kinds of Boost.JSON (signed, unsigned and double) share the default case, so a
// message does not tell them apart.
TypeName typeName(const value& v) {
    switch (v.kind()) {
    case boost::json::kind::string:
        return {QStringLiteral("文本"), QStringLiteral("a string")};
    case boost::json::kind::array:
        return {QStringLiteral("列表"), QStringLiteral("an array")};
    case boost::json::kind::object:
        return {QStringLiteral("对象"), QStringLiteral("an object")};
    case boost::json::kind::bool_:
        return {QStringLiteral("布尔值"), QStringLiteral("a boolean")};
    case boost::json::kind::null:
        return {QStringLiteral("null"), QStringLiteral("null")};
    default:
        return {QStringLiteral("数字"), QStringLiteral("a number")};
    }
}

class Checker {
public:
    explicit Checker(std::vector<DataProblem>& problems) : problems_(problems) {}

    void check(const value& database) {
        // Without an object there are no members to look up, so this is then the only problem
        // reported.
        if (!database.is_object()) {
            add("not-object", QString(), QStringLiteral("内容不是 JSON 对象。"),
                QStringLiteral("the content is not a JSON object"));
            return;
        }
        const object& root = database.get_object();
        // All four are fetched before any is examined, so a missing or mistyped top-level member
        // is listed ahead of problems inside the others. A null pointer means the problem is
        // already reported.
        const array* tags = member<array>(root, "mark_all");
        const array* recorded = member<array>(root, "file_all");
        const object* mark = member<object>(root, "mark");
        const object* files = member<object>(root, "file");

        if (tags)
            checkTags(*tags);
        if (recorded)
            checkNameList(*recorded, QStringLiteral("file_all"));
        // The texts of mark_all, when it is a list, are the defined tags.
        if (mark)
            checkMark(*mark, tags);
        if (files)
            checkFiles(*files, tags);
    }

private:
    // The code goes through fromLatin1, so it has to stay plain ASCII or Latin-1; texts in other
    // scripts belong in the QString arguments.
    void add(const char* code, const QString& where, const QString& chinese,
             const QString& english) {
        problems_.push_back({QString::fromLatin1(code), where, chinese, english});
    }

    void wrongType(const QString& where, const value& v, const TypeName& wanted) {
        const TypeName found = typeName(v);
        add("wrong-type", where,
            QStringLiteral("应为%1，实为%2。").arg(wanted.chinese, found.chinese),
            QStringLiteral("should be %1 but is %2").arg(wanted.english, found.english));
    }

    // Finds a top-level member of the wanted container type. An absent member and one of another
    // type are reported here and both give null, so callers skip it without reporting again. The
    // pointer refers into the database and is valid only as long as that is.
    template <class Container> const Container* member(const object& root, const char* key) {
        constexpr bool isArray = std::is_same_v<Container, array>;
        const boost::json::kind kind =
            isArray ? boost::json::kind::array : boost::json::kind::object;
        const QString where = QString::fromLatin1(key);
        const value* found = root.if_contains(key);
        if (!found) {
            add("missing-member", where, QStringLiteral("缺少这个成员。"),
                QStringLiteral("the member is missing"));
            return nullptr;
        }
        if (found->kind() != kind) {
            wrongType(where, *found,
                      isArray ? TypeName{QStringLiteral("列表"), QStringLiteral("an array")}
                              : TypeName{QStringLiteral("对象"), QStringLiteral("an object")});
            return nullptr;
        }
        // Needs to be decided at compile time: the two branches return different pointer types,
        // and only one of them converts to the return type.
        if constexpr (isArray)
            return &found->get_array();
        else
            return &found->get_object();
    }

    // A list of file names: texts, none twice.
    void checkNameList(const array& list, const QString& where) {
        Names seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // An element that is not text is reported and never enters `seen`, and the loop goes
            // on: ["a.jpg", 5, "a.jpg"] gives wrong-type at [1] and duplicate-file at [2].
            if (!list[i].is_string())
                wrongType(indexed(where, i), list[i],
                          {QStringLiteral("文本"), QStringLiteral("a string")});
            else if (!seen.insert(view(list[i].get_string())).second)
                add("duplicate-file", indexed(where, i),
                    QStringLiteral("文件名 %1 重复出现。").arg(quoted(list[i].get_string())),
                    QStringLiteral("the file name %1 occurs again")
                        .arg(quoted(list[i].get_string())));
        }
    }

    void checkTags(const array& tags) {
        const QString where = QStringLiteral("mark_all");
        Names seen;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (!tags[i].is_string()) {
                wrongType(indexed(where, i), tags[i],
                          {QStringLiteral("文本"), QStringLiteral("a string")});
                continue;
            }
            const boost::json::string_view name = tags[i].get_string();
            // An empty name cannot hold a space, so at most one of these two applies to a name.
            if (name.empty())
                add("empty-tag", indexed(where, i), QStringLiteral("标签名为空。"),
                    QStringLiteral("the tag name is empty"));
            else if (view(name).find(' ') != std::string_view::npos)
                add("spaced-tag", indexed(where, i),
                    QStringLiteral("标签名 %1 含有空格。").arg(quoted(name)),
                    QStringLiteral("the tag name %1 holds a space").arg(quoted(name)));
            // Tested apart from the checks above, so one element can have two problems: ["", ""]
            // gives empty-tag at [0], then empty-tag and duplicate-tag at [1].
            if (!seen.insert(view(name)).second)
                add("duplicate-tag", indexed(where, i),
                    QStringLiteral("标签名 %1 重复出现。").arg(quoted(name)),
                    QStringLiteral("the tag name %1 occurs again").arg(quoted(name)));
        }
    }

    // mark has one member per tag, in the order of mark_all, each a list of file names.
    void checkMark(const object& mark, const array* tags) {
        // The lists are checked first and on their own, so their problems are found even when
        // mark_all is unusable.
        for (const auto& entry : mark) {
            const QString where = QStringLiteral("mark[%1]").arg(quoted(entry.key()));
            if (entry.value().is_array())
                checkNameList(entry.value().get_array(), where);
            else
                wrongType(where, entry.value(),
                          {QStringLiteral("列表"), QStringLiteral("an array")});
        }
        if (!tags)
            return;
        // The names mark should have, in order: the text elements of mark_all, each at its first
        // occurrence. From ["a", "b", "a", 3] this gives a, b; the repeat and the number are
        // already reported by checkTags(). `defined` holds the same names for quick lookup.
        std::vector<std::string_view> expected;
        Names defined;
        for (const auto& tag : *tags)
            if (tag.is_string() && defined.insert(view(tag.get_string())).second)
                expected.push_back(view(tag.get_string()));
        // Names are unique on both sides, so when the sizes differ at least one of the two loops
        // below finds and reports a difference.
        bool sameMembers = mark.size() == expected.size();
        for (const auto& name : expected)
            if (!mark.contains(boost::json::string_view(name.data(), name.size()))) {
                const QString shown = quoted(boost::json::string_view(name.data(), name.size()));
                add("mark-missing-tag", QStringLiteral("mark"),
                    QStringLiteral("缺少标签 %1 的成员。").arg(shown),
                    QStringLiteral("has no member for the tag %1").arg(shown));
                sameMembers = false;
            }
        // The opposite direction: members whose name is not among the defined tags.
        for (const auto& entry : mark)
            if (!defined.count(view(entry.key()))) {
                add("mark-extra-tag", QStringLiteral("mark[%1]").arg(quoted(entry.key())),
                    QStringLiteral("这个标签不在 mark_all 中。"),
                    QStringLiteral("the tag is not in mark_all"));
                sameMembers = false;
            }
        // Order is compared only between equal sets of names. With a missing or extra member,
        // later positions would shift and the order problem would say nothing new.
        if (!sameMembers)
            return;
        // The index stays in range because both sides have the same number of names here.
        std::size_t i = 0;
        for (const auto& entry : mark)
            if (view(entry.key()) != expected[i++]) {
                // Reported once, at the first mismatch: for a, b, c in mark_all and b, a, c in
                // mark, the first position already differs and the rest is not compared.
                add("mark-order", QStringLiteral("mark"),
                    QStringLiteral("成员的顺序与 mark_all 不同。"),
                    QStringLiteral("the members are not in the order of mark_all"));
                return;
            }
    }

    // Each file's list holds defined tags, none twice.
    void checkFiles(const object& files, const array* tags) {
        // Stays empty when mark_all is missing or not a list; the test for undefined tags below is
        // then skipped, as it would otherwise report every tag.
        Names defined;
        if (tags)
            for (const auto& tag : *tags)
                if (tag.is_string())
                    defined.insert(view(tag.get_string()));
        for (const auto& entry : files) {
            // Most files have nothing to report: their place is spelt out only when needed.
            const auto where = [&] { return QStringLiteral("file[%1]").arg(quoted(entry.key())); };
            if (!entry.value().is_array()) {
                wrongType(where(), entry.value(),
                          {QStringLiteral("列表"), QStringLiteral("an array")});
                continue;
            }
            const array& list = entry.value().get_array();
            // A fresh set for each file, since the same tag may well stand on several files.
            Names seen;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!list[i].is_string()) {
                    wrongType(indexed(where(), i), list[i],
                              {QStringLiteral("文本"), QStringLiteral("a string")});
                    continue;
                }
                const boost::json::string_view tag = list[i].get_string();
                // Repetition is tested first, so an undefined tag is reported as undefined only
                // once per file: ["x", "x"] with x not defined gives undefined-tag at [0] and
                // repeated-tag at [1].
                if (!seen.insert(view(tag)).second)
                    add("repeated-tag", indexed(where(), i),
                        QStringLiteral("标签 %1 重复出现。").arg(quoted(tag)),
                        QStringLiteral("the tag %1 occurs again").arg(quoted(tag)));
                else if (tags && !defined.count(view(tag)))
                    add("undefined-tag", indexed(where(), i),
                        QStringLiteral("标签 %1 不在 mark_all 中。").arg(quoted(tag)),
                        QStringLiteral("the tag %1 is not in mark_all").arg(quoted(tag)));
            }
        }
    }

    // Owned by checkDatabase(), whose vector outlives the Checker.
    std::vector<DataProblem>& problems_;
};

} // namespace

std::vector<DataProblem> checkDatabase(const Database& database) {
    std::vector<DataProblem> problems;
    Checker(problems).check(database);
    return problems;
}
