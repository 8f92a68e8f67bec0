// relvoctl get, set and check: a configuration file's fields read, changed and checked by their path in the JSON
// view, through the setting pages' own rules (the registry of workflow/page_rules.h and the element edits). Every
// limit, conversion and message comes from there; this file only reads the command line and prints.
#include "cli/cli_args.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/config_open.h"
#include "cli/list_support.h"
#include "storage/config_file.h"
#include "storage/config_json.h"
#include "workflow/element_edits.h"
#include "workflow/page_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace relvo::cli {

namespace {

constexpr char kGet[] = "get";
constexpr char kSet[] = "set";
constexpr char kCheck[] = "check";
constexpr char kAddOption[] = "--add";
constexpr char kDeleteOption[] = "--delete";
constexpr int kExitTrouble = 2; // check: 1 means values the window would refuse

// A message of the window on one line: its line breaks become blanks, and a name from the file brings no control
// byte to the terminal.
QString oneLine(QString message)
{
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return printable(message);
}

// ---- get

// A field as get gives it: the page's text for a field of a page, the JSON view's value for any other path (the
// view is built the first time one asks for it).
std::optional<QJsonValue> fieldValue(const TConfigRecord& rec, std::optional<QJsonObject>& view, const QString& path)
{
    if (const std::optional<QString> shown = getField(rec, path))
        return QJsonValue(*shown);
    if (!view)
        view = configToJson(rec);
    return jsonViewValue(*view, path);
}

// One line per value: a text as it is (control bytes made harmless, so every value stays one line), anything else
// as one line of JSON.
QString plainValue(const QJsonValue& value)
{
    return value.isString() ? printable(value.toString()) : compactJson(value);
}

// ---- set

// One edit of set, in command-line order.
struct Edit {
    enum class Kind { Assign, Add, Delete } kind = Kind::Assign;
    QString word;                        // how the command line named it: the path, "--add users", "users[2]"
    QString value;                       // Assign
    const ElementEdit* added = nullptr;  // Add
    std::optional<ElementRef> deleted{}; // Delete
};

struct SetArgs {
    QString file;
    std::optional<QString> output;
    std::vector<Edit> edits;
};

QString sectionNames()
{
    QStringList names;
    for (const ElementEdit& e : elementEdits())
        names.append(QString::fromLatin1(e.section.data(), static_cast<qsizetype>(e.section.size())));
    return names.join(QStringLiteral(", "));
}

// The value of option at args[i] ("--add X" or "--add=X"), moving i past it; nothing when the word is another one.
// An option without its value gives an empty value.
std::optional<QString> optionAt(const QStringList& args, qsizetype& i, const char* option)
{
    const QLatin1String name(option);
    if (args[i] == name) {
        i += 2;
        return args.value(i - 1);
    }
    if (args[i].startsWith(name + QLatin1Char('='))) {
        ++i;
        return args[i - 1].mid(name.size() + 1);
    }
    return {};
}

// FILE, then PATH=VALUE, --add SECTION and --delete SECTION[N] in the order given; -o OUT anywhere. Nothing after
// one usage line when the line is malformed.
std::optional<SetArgs> parseSetArgs(QStringList args, CliIo& io)
{
    SetArgs parsed;
    if (!takeOptionValue(args, {"-o", "--output"}, parsed.output, io, kSet))
        return {};
    if (parsed.output && parsed.output->isEmpty()) {
        usageError(io, kSet, QStringLiteral("the output file name is empty"));
        return {};
    }
    std::optional<QString> file;
    bool operandsOnly = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString word = args[i];
        Edit edit;
        if (!operandsOnly && word == QLatin1String("--")) {
            operandsOnly = true;
            ++i;
            continue;
        }
        if (const std::optional<QString> section = operandsOnly ? std::nullopt : optionAt(args, i, kAddOption)) {
            edit.kind = Edit::Kind::Add;
            edit.word = QStringLiteral("%1 %2").arg(QLatin1String(kAddOption), *section);
            edit.added = elementEdit(*section);
            if (!edit.added) {
                optionError(io, kSet,
                            QStringLiteral("%1 takes one of %2, not \"%3\"")
                                .arg(QLatin1String(kAddOption), sectionNames(), *section));
                return {};
            }
        } else if (const std::optional<QString> element =
                       operandsOnly ? std::nullopt : optionAt(args, i, kDeleteOption)) {
            edit.kind = Edit::Kind::Delete;
            edit.word = *element;
            edit.deleted = elementRef(*element);
            if (!edit.deleted) {
                optionError(
                    io, kSet,
                    QStringLiteral("%1 takes %2, not \"%3\"")
                        .arg(QLatin1String(kDeleteOption), elementPathForms().join(QStringLiteral(" or ")), *element));
                return {};
            }
        } else if (!operandsOnly && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            usageError(io, kSet, QStringLiteral("unknown option \"%1\"").arg(word));
            return {};
        } else if (!file) {
            file = word;
            ++i;
            continue;
        } else {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            if (equals <= 0) {
                usageError(io, kSet, QStringLiteral("\"%1\" is not PATH=VALUE").arg(printable(word)));
                return {};
            }
            edit.word = word.left(equals);
            edit.value = word.mid(equals + 1);
            ++i;
        }
        parsed.edits.push_back(std::move(edit));
    }
    if (!file) {
        usageError(io, kSet, QStringLiteral("missing FILE"));
        return {};
    }
    if (parsed.edits.empty()) {
        usageError(io, kSet, QStringLiteral("nothing to set"));
        return {};
    }
    parsed.file = *file;
    return parsed;
}

// The element's name as its page shows it, for what set prints; empty when its page has no name field.
QString elementName(const TConfigRecord& rec, const QString& element)
{
    return printable(getField(rec, element + QStringLiteral(".name")).value_or(QString()));
}

// The slots that the edits of one set command added, by section: "users[+]" names the last one.
using AddedSlots = std::map<std::string_view, int>;

constexpr char kNewElement[] = "[+]";

QString addedLine(const TConfigRecord& rec, const ElementEdit& edit, int slot)
{
    const QString element = elementPath(edit.section, slot);
    return QStringLiteral("%1: added \"%2\"").arg(element, elementName(rec, element));
}

// A path as the registry knows it: "users[+].name" becomes the path of the user the last --add users added, after
// adding one when none was added yet (its line goes to done). Nothing, with the refusal in refused, when the section
// adds no elements or is full.
std::optional<QString> resolvedPath(TConfigRecord& rec, const QString& path, AddedSlots& added, QStringList& done,
                                    std::optional<QString>& refused)
{
    const qsizetype at = path.indexOf(QLatin1String(kNewElement));
    if (at < 0)
        return path;
    const ElementEdit* edit = elementEdit(QStringView(path).first(at));
    if (!edit) {
        refused = QStringLiteral("%1 names a new element only of %2").arg(QLatin1String(kNewElement), sectionNames());
        return std::nullopt;
    }
    auto slot = added.find(edit->section);
    if (slot == added.end()) {
        const AddResult result = edit->add(rec);
        if (result.refusal) {
            refused = result.refusal->message;
            return std::nullopt;
        }
        slot = added.emplace(edit->section, result.slot).first;
        done.append(addedLine(rec, *edit, result.slot));
    }
    return elementPath(edit->section, slot->second) + path.mid(at + static_cast<qsizetype>(std::strlen(kNewElement)));
}

// Applies one edit to rec; the refusal names what the command line named. A line for stdout goes to done, what the
// window's question would have said about a deletion to notes.
std::optional<QString> applyEdit(TConfigRecord& rec, const Edit& edit, AddedSlots& added, QStringList& done,
                                 QStringList& notes)
{
    switch (edit.kind) {
    case Edit::Kind::Assign: {
        std::optional<QString> refused;
        const std::optional<QString> path = resolvedPath(rec, edit.word, added, done, refused);
        if (!path)
            return refused;
        if (const Check refusal = setField(rec, *path, edit.value))
            return refusal->message;
        return {};
    }
    case Edit::Kind::Add: {
        const AddResult result = edit.added->add(rec);
        if (result.refusal)
            return result.refusal->message;
        added[edit.added->section] = result.slot;
        done.append(addedLine(rec, *edit.added, result.slot));
        return {};
    }
    case Edit::Kind::Delete: {
        const QString name = elementName(rec, edit.word);
        const QString note = deletionNote(rec, *edit.deleted);
        if (const Check refused = deleteElement(rec, *edit.deleted))
            return refused->message;
        // A slot added earlier on the line may have moved down, or gone.
        for (auto it = added.begin(); it != added.end();) {
            if (it->first != edit.deleted->edit->section || it->second < edit.deleted->slot) {
                ++it;
            } else if (it->second == edit.deleted->slot) {
                it = added.erase(it);
            } else {
                --it->second;
                ++it;
            }
        }
        done.append(QStringLiteral("%1: deleted \"%2\"").arg(edit.word, name));
        if (!note.isEmpty())
            notes.append(QStringLiteral("%1: %2: %3").arg(QLatin1String(kSet), edit.word, note));
        return {};
    }
    }
    return {};
}

// Whether the same problem (path and message) was in before, so the refusal can tell the file's own problems from
// the ones the command made.
bool hadProblem(const QList<FieldProblem>& before, const FieldProblem& p)
{
    return std::ranges::any_of(
        before, [&](const FieldProblem& b) { return b.path == p.path && b.refusal.message == p.refusal.message; });
}

} // namespace

int cmdGet(const QStringList& arguments, CliIo& io)
{
    QStringList args = arguments;
    const bool json = takeFlag(args, "--json");
    const auto operands = takeOperandsFrom(args, 2, io, kGet, QStringLiteral("give FILE and at least one PATH"));
    if (!operands)
        return kExitUsage;
    return runGuarded(io, kGet, [&] {
        const TConfigRecord rec = openConfigRecord(io, operands->first());
        std::optional<QJsonObject> view;
        QList<QPair<QString, QJsonValue>> values;
        for (const QString& path : operands->mid(1)) {
            const std::optional<QJsonValue> value = fieldValue(rec, view, path);
            if (!value)
                return fail(io, QStringLiteral("%1: %2: no such field (the paths are those of relvoctl show: "
                                               "device.deviceName, users[1].name)")
                                    .arg(QLatin1String(kGet), printable(path)));
            values.append({path, *value});
        }
        if (json) {
            QJsonObject out;
            for (const auto& [path, value] : values)
                out.insert(path, value);
            io.out << QJsonDocument(out).toJson(QJsonDocument::Indented);
        } else {
            for (const auto& [path, value] : values)
                io.out << plainValue(value) << '\n';
        }
        io.out.flush();
        return kExitOk;
    });
}

int cmdSet(const QStringList& arguments, CliIo& io)
{
    const std::optional<SetArgs> parsed = parseSetArgs(arguments, io);
    if (!parsed)
        return kExitUsage;
    return runGuarded(io, kSet, [&] {
        TConfigRecord rec = openConfigRecord(io, parsed->file);
        const QList<FieldProblem> before = checkRecord(rec);
        QStringList done;
        AddedSlots added;
        QStringList notes;
        for (const Edit& edit : parsed->edits)
            if (const std::optional<QString> refused = applyEdit(rec, edit, added, done, notes))
                return fail(
                    io, QStringLiteral("%1: %2: %3").arg(QLatin1String(kSet), printable(edit.word), oneLine(*refused)));
        // What set writes passes check: a user added without a password, or an old bad value left behind, is said
        // now rather than when the file is uploaded.
        if (const QList<FieldProblem> after = checkRecord(rec); !after.isEmpty()) {
            for (const FieldProblem& p : after)
                fail(io,
                     QStringLiteral("%1: %2: %3%4")
                         .arg(QLatin1String(kSet), p.path, oneLine(p.refusal.message),
                              hadProblem(before, p) ? QStringLiteral(" (so in %1 already)").arg(quoted(parsed->file))
                                                    : QString()));
            return fail(io, QStringLiteral("%1: nothing was written: the configuration would not pass relvoctl check "
                                           "(%2 value(s) above)")
                                .arg(QLatin1String(kSet))
                                .arg(after.size()));
        }
        const QString out = parsed->output.value_or(parsed->file);
        WriteConfigFile(out, rec);
        for (const QString& line : done)
            io.out << line << '\n';
        io.out << "wrote " << quoted(out) << Qt::endl;
        for (const QString& line : notes)
            note(io, line);
        return kExitOk;
    });
}

int cmdCheck(const QStringList& arguments, CliIo& io)
{
    QStringList args = arguments;
    const bool json = takeFlag(args, "--json");
    const auto operands = takeOperands(args, 1, io, kCheck, QStringLiteral("missing FILE"));
    if (!operands)
        return kExitUsage;
    return runGuarded(
        io, kCheck,
        [&] {
            const QList<FieldProblem> problems = checkRecord(openConfigRecord(io, operands->first()));
            if (json) {
                QJsonArray rows;
                for (const FieldProblem& p : problems)
                    rows.append(QJsonObject{{QStringLiteral("path"), p.path},
                                            {QStringLiteral("message"), p.refusal.message},
                                            {QStringLiteral("value"), p.value}});
                io.out << QJsonDocument(QJsonObject{{QStringLiteral("file"), operands->first()},
                                                    {QStringLiteral("valid"), problems.isEmpty()},
                                                    {QStringLiteral("problems"), rows}})
                              .toJson(QJsonDocument::Indented);
            } else {
                for (const FieldProblem& p : problems)
                    io.out << p.path << ": " << oneLine(p.refusal.message) << '\n';
            }
            io.out.flush();
            return problems.isEmpty() ? kExitOk : kExitFailed;
        },
        kExitTrouble);
}

} // namespace relvo::cli
