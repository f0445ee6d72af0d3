#pragma once
// Automation scripts: a line-by-line driver of a headless engine used by acceptance tests.
//
// Each line is one command; blank lines and lines starting with '#' are skipped. Expectations count as
// passed or failed; a line that cannot be run (unknown command, target or field) is an error and counts
// as failed. `run` prints one line per failure ("line N: ...") and the caller prints the summary.
//
// Targets: a component type name ("GameManager" = the first live component of that type, "GameManager#2"
// the second, inactive objects included), an object path ("@GamePlay:/Canvas/WinPanel", or "@/Canvas"
// in any loaded scene), or a type's statics ("CitizenFactory::listaGajos"). Field paths follow
// reflection through objects, components (by type name), records, lists (".count", ".N"), vectors
// (".x") and ".gameObject". See ScriptRunner::help() for the commands.

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Reflect.h"

namespace hp {

class Engine;

class ScriptRunner {
public:
    ScriptRunner(Engine& engine, std::ostream& out);

    /// Runs every line of a script file; false when the file cannot be read.
    bool runFile(const std::string& path);
    /// Runs the lines of `text`; `name` labels failure lines.
    void runText(const std::string& text, const std::string& name = "script");
    /// Runs one line (1-based number for messages).
    void runLine(const std::string& line, int number);

    int passed() const { return passed_; }
    int failed() const { return failed_; }

    /// Handler of an extension command: `args` are the line's tokens after the command word, `rest`
    /// the raw text after it. Return an error message to fail the line, or nullopt on success.
    using Command = std::function<std::optional<std::string>(
        ScriptRunner&, const std::vector<std::string>& args, const std::string& rest)>;
    /// Adds a command (process-wide; later modules add theirs) with its help line.
    static void addCommand(const std::string& name, const std::string& helpLine, Command fn);
    /// The commands and their syntax, for --help.
    static std::string help();

    // ---- helpers shared with extension commands ----
    Engine& engine() { return engine_; }
    /// Records a passed expectation, or a failed one with its message.
    void expectation(bool ok, const std::string& message);
    /// Text of the current line and its number.
    int lineNumber() const { return line_; }
    /// Resolves a target expression (with an optional field path) to a value; error text on failure.
    std::optional<Value> evaluate(const std::string& expr, std::string& error);
    /// Replaces $NAME variables (set by extensions, such as $HTTP) in a line.
    void setVariable(const std::string& name, std::string value) { variables_[name] = std::move(value); }
    /// Splits a line into tokens, keeping quoted strings (quotes removed) and parenthesised groups whole.
    static std::vector<std::string> tokenize(const std::string& line);
    /// Compares a value with its expected text: numbers within 1e-4 (1e-4 of the expected value when it
    /// is below 1, 1e-7 around 0) or "~V±T", vectors by component, booleans, names of enumerators and
    /// objects, "none".
    static bool matches(const Value& actual, const std::string& expected);

private:
    struct Path {
        Value base;
        std::vector<std::string> segments;
        const TypeInfo* staticType = nullptr;  // "Type::" statics
    };
    std::optional<Value> resolveTarget(const std::string& head, std::string& error);
    bool splitExpression(const std::string& expr, Path& path, std::string& error);
    std::optional<Value> step(const Value& v, const std::string& seg, std::string& error);
    std::optional<Value> parseArg(const std::string& text, std::string& error);
    std::optional<std::string> doCall(const std::string& rest);
    std::optional<std::string> doSet(const std::vector<std::string>& args, const std::string& rest);
    std::optional<std::string> doExpect(const std::vector<std::string>& args, const std::string& rest);
    std::optional<std::string> doPrefs(const std::vector<std::string>& args);
    void fail(const std::string& message);

    Engine& engine_;
    std::ostream& out_;
    int passed_ = 0;
    int failed_ = 0;
    int line_ = 0;
    std::string name_ = "script";
    std::map<std::string, std::string> variables_;
};

}  // namespace hp
