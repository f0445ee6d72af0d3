#include "platform/script/ScriptRunner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Clickable.h"
#include "platform/core/Engine.h"
#include "platform/core/EventList.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"

namespace hp {

namespace {

struct Extension {
    std::string help;
    ScriptRunner::Command fn;
};
std::map<std::string, Extension>& extensions() {
    static std::map<std::string, Extension> e;
    return e;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string unquote(const std::string& s) {
    std::string t = trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
    return t;
}

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0') return std::nullopt;
    return d;
}

// True when d is a whole number in [lo, hi] (NaN and infinities are not), so a cast to an integer
// type holding that range is defined.
bool wholeIn(double d, double lo, double hi) {
    return d >= lo && d <= hi && d == std::floor(d);
}

// "(1, 2, 3)" or "1,2,3" → numbers.
std::optional<std::vector<double>> parseTuple(const std::string& text) {
    std::string t = trim(text);
    if (t.rfind("RGBA", 0) == 0) t = t.substr(4);
    if (!t.empty() && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    std::vector<double> out;
    std::stringstream ss(t);
    std::string part;
    while (std::getline(ss, part, ',')) {
        auto n = parseNumber(trim(part));
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Default tolerance of a number compared without "~V±T": 1e-4 for magnitudes of 1 and above, 1e-4 of
// the expected value below that (so 0.00001 and 0.0001 stay apart), and 1e-7 around an expected 0.
double defaultTolerance(double expected) {
    double m = std::fabs(expected);
    if (m >= 1.0) return 1e-4;
    return std::max(m * 1e-4, 1e-7);
}

bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@';
}

const char* kHelp =
    "Script commands (one per line; '#' starts a comment line):\n"
    "  seed N                                  reseed the random generator\n"
    "  prefs set KEY int|float|string VALUE    write a preference\n"
    "  prefs clear                             delete every preference\n"
    "  load SCENE [additive]                   load a scene now (as the only scene, or added)\n"
    "  advance SECONDS                         run frames until SECONDS of real time have passed\n"
    "  frames N                                run N frames\n"
    "  timescale V                             set the time scale\n"
    "  call TARGET.op(ARGS)                    call a reflected op (static: Type::op(ARGS))\n"
    "  set TARGET.field VALUE                  write a reflected field or property\n"
    "  click TARGET                            click a button (or any clickable widget)\n"
    "  key down|up KEY                         press or release a key (W, Escape, LeftArrow, ...)\n"
    "  axis NAME VALUE                         hold a virtual axis at VALUE (\"Horizontal\", ...)\n"
    "  say \"TEXT\"                              write TEXT to the log (narration)\n"
    "  expect prefs KEY VALUE                  a stored preference\n"
    "  expect TARGET.field[.sub...] VALUE      a reflected value (numbers within 1e-4, relative 1e-4\n"
    "                                          below 1, or ~V±T for an explicit tolerance T)\n"
    "  expect active TARGET true|false         whether an object is active in the hierarchy\n"
    "  expect loaded SCENE true|false          whether a scene is loaded\n"
    "  expect log \"TEXT\"                       a line containing TEXT was logged since the start\n"
    "  expect nolog \"TEXT\"                     no such line was logged\n"
    "  expect timescale V                      the current time scale (compared as numbers are)\n"
    "  expect speed TARGET SECONDS VALUE       runs SECONDS of real time and checks the mean speed of\n"
    "                                          TARGET's object over it: metres walked on the ground\n"
    "                                          plane, summed frame by frame, per game second\n"
    "  expect unchanged TARGET.field SECONDS   runs SECONDS of real time; the value stays as it was\n"
    "  expect url-opened \"TEXT\"                a URL containing TEXT was opened\n"
    "Targets: a component type (first live one; Type#2 the second), an object path\n"
    "(@Scene:/Root/Child or @/Root/Child), or Type::static. Paths read fields and properties,\n"
    "components by type name, .gameObject, lists (.count, .N) and vectors (.x .y .z .w).\n";

}  // namespace

ScriptRunner::ScriptRunner(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}

void ScriptRunner::addCommand(const std::string& name, const std::string& helpLine, Command fn) {
    extensions()[name] = Extension{helpLine, std::move(fn)};
}

std::string ScriptRunner::help() {
    std::string h = kHelp;
    if (!extensions().empty()) {
        h += "More commands:\n";
        for (auto& [name, e] : extensions()) h += "  " + e.help + "\n";
    }
    return h;
}

bool ScriptRunner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        out_ << path << ": cannot be read\n";
        ++failed_;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    runText(ss.str(), path);
    return true;
}

void ScriptRunner::runText(const std::string& text, const std::string& name) {
    name_ = name;
    std::stringstream ss(text);
    std::string line;
    int n = 0;
    while (std::getline(ss, line)) runLine(line, ++n);
}

void ScriptRunner::fail(const std::string& message) {
    ++failed_;
    out_ << fmt::format("{}:{}: {}\n", name_, line_, message);
}

void ScriptRunner::expectation(bool ok, const std::string& message) {
    if (ok) {
        ++passed_;
    } else {
        fail(message);
    }
}

std::vector<std::string> ScriptRunner::tokenize(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                tok += line[i++];
            }
            ++i;
        } else {
            int depth = 0;
            bool quoted = false;
            while (i < line.size() &&
                   (depth > 0 || quoted || !std::isspace(static_cast<unsigned char>(line[i])))) {
                char c = line[i];
                if (c == '"') quoted = !quoted;
                if (!quoted && c == '(') ++depth;
                if (!quoted && c == ')') --depth;
                tok += c;
                ++i;
            }
        }
        out.push_back(tok);
    }
    return out;
}

void ScriptRunner::runLine(const std::string& rawLine, int number) {
    line_ = number;
    std::string line = trim(rawLine);
    if (line.empty() || line[0] == '#') return;
    for (auto& [k, v] : variables_) {
        std::string key = "$" + k;
        for (size_t p = line.find(key); p != std::string::npos; p = line.find(key, p + v.size()))
            line.replace(p, key.size(), v);
    }
    auto tokens = tokenize(line);
    if (tokens.empty()) return;
    const std::string cmd = tokens[0];
    std::vector<std::string> args(tokens.begin() + 1, tokens.end());
    std::string rest = trim(line.substr(cmd.size()));
    std::optional<std::string> err;
    try {
        if (cmd == "seed") {
            auto n = args.empty() ? std::nullopt : parseNumber(args[0]);
            if (!n || !wholeIn(*n, 0, 4294967295.0))
                err = "seed needs a whole number from 0 to 4294967295";
            else
                Random::InitState(static_cast<uint32_t>(*n));
        } else if (cmd == "prefs") {
            err = doPrefs(args);
        } else if (cmd == "load") {
            if (args.empty()) {
                err = "load needs a scene name";
            } else {
                bool additive = args.size() > 1 && args[1] == "additive";
                if (!engine_.scenes().load(args[0],
                                           additive ? LoadSceneMode::Additive : LoadSceneMode::Single))
                    err = "scene '" + args[0] + "' could not be loaded (see the log)";
            }
        } else if (cmd == "advance") {
            auto s = args.empty() ? std::nullopt : parseNumber(args[0]);
            if (!s || *s < 0)
                err = "advance needs a number of seconds";
            else
                engine_.advance(*s);
        } else if (cmd == "frames") {
            auto n = args.empty() ? std::nullopt : parseNumber(args[0]);
            if (!n || !wholeIn(*n, 0, INT32_MAX))
                err = "frames needs a count";
            else
                engine_.frames(static_cast<int>(*n));
        } else if (cmd == "timescale") {
            auto v = args.empty() ? std::nullopt : parseNumber(args[0]);
            if (!v)
                err = "timescale needs a number";
            else
                Time::setTimeScale(static_cast<float>(*v));
        } else if (cmd == "call") {
            err = doCall(rest);
        } else if (cmd == "set") {
            err = doSet(args, rest);
        } else if (cmd == "click") {
            if (args.empty()) {
                err = "click needs a target";
            } else {
                std::string e;
                auto v = evaluate(args[0], e);
                Object* o = v ? v->toObject() : nullptr;
                if (!v) {
                    err = e;
                } else if (!o) {
                    err = "click: '" + args[0] + "' is none";
                } else {
                    auto* go = dynamic_cast<GameObject*>(o);
                    if (!go) go = &static_cast<Component*>(o)->gameObject();
                    Clickable* target = dynamic_cast<Clickable*>(o);
                    for (size_t i = 0; !target && i < go->componentCount(); ++i)
                        target = dynamic_cast<Clickable*>(&go->componentAt(i));
                    std::string why;
                    if (!target)
                        err = "click: '" + go->name() + "' has nothing clickable";
                    else if (!target->Click(why))
                        err = "click on '" + go->name() + "' refused: " + why;
                }
            }
        } else if (cmd == "key") {
            auto key = args.size() == 2 ? keyFromName(args[1]) : std::nullopt;
            if (args.size() != 2 || (args[0] != "down" && args[0] != "up"))
                err = "usage: key down|up KEY";
            else if (!key)
                err = "unknown key '" + args[1] + "'";
            else
                engine_.input().keyEvent(*key, args[0] == "down");
        } else if (cmd == "axis") {
            auto v = args.size() == 2 ? parseNumber(args[1]) : std::nullopt;
            if (!v)
                err = "usage: axis NAME VALUE";
            else
                engine_.input().setAxisOverride(args[0], static_cast<float>(*v));
        } else if (cmd == "say") {
            log::Info("{}", unquote(rest));
        } else if (cmd == "expect") {
            err = doExpect(args, rest);
        } else if (auto it = extensions().find(cmd); it != extensions().end()) {
            err = it->second.fn(*this, args, rest);
        } else {
            err = "unknown command '" + cmd + "'";
        }
    } catch (const std::exception& e) {
        err = std::string("command failed: ") + e.what();
    }
    if (err) fail("error: " + *err + "  [" + line + "]");
}

std::optional<std::string> ScriptRunner::doPrefs(const std::vector<std::string>& args) {
    PrefsStore& p = engine_.prefs();
    if (args.size() == 1 && args[0] == "clear") {
        p.deleteAll();
        return std::nullopt;
    }
    if (args.size() != 4 || args[0] != "set")
        return "usage: prefs set KEY int|float|string VALUE | prefs clear";
    const std::string& key = args[1];
    const std::string& kind = args[2];
    const std::string& val = args[3];
    if (kind == "string") {
        p.setString(key, val);
        return std::nullopt;
    }
    auto n = parseNumber(val);
    if (!n) return "prefs value '" + val + "' is not a number";
    if (kind == "int") {
        if (!wholeIn(*n, INT32_MIN, INT32_MAX)) return "prefs int value '" + val + "' is not a whole int";
        const int v = static_cast<int>(*n);
        p.setInt(key, v);
        // Each write commits on its own; the line says it is in the store (the crash tests read it).
        if (p.getInt(key, v == 0 ? 1 : 0) == v) log::Info("script: prefs {} = {} stored", key, v);
    } else if (kind == "float") {
        p.setFloat(key, static_cast<float>(*n));
    } else {
        return "prefs kind must be int, float or string";
    }
    return std::nullopt;
}

// ---- targets and paths ----

std::optional<Value> ScriptRunner::resolveTarget(const std::string& head, std::string& error) {
    if (head.empty()) {
        error = "empty target";
        return std::nullopt;
    }
    if (head[0] == '@') {
        std::string where = head.substr(1);
        std::string sceneName;
        auto colon = where.find(":/");
        std::string path;
        if (colon != std::string::npos) {
            sceneName = where.substr(0, colon);
            path = where.substr(colon + 2);
        } else if (!where.empty() && where[0] == '/') {
            path = where.substr(1);
        } else {
            error = "object paths look like @Scene:/Root/Child or @/Root/Child";
            return std::nullopt;
        }
        Scene* scene = nullptr;
        if (!sceneName.empty()) {
            scene = engine_.scenes().byName(sceneName);
            if (!scene && sceneName == "DontDestroyOnLoad") scene = &engine_.scenes().survivors();
            if (!scene) {
                error = "scene '" + sceneName + "' is not loaded";
                return std::nullopt;
            }
        }
        auto slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (GameObject* o : engine_.objects()) {
            if (!o || o->isAsset() || o->pendingDestroy() || o->transform().parent() || o->name() != rootName)
                continue;
            if (scene && o->scene().handle() != scene->handle()) continue;
            if (slash == std::string::npos) return Value::object(o);
            if (Transform* t = o->transform().Find(path.substr(slash + 1)))
                return Value::object(&t->gameObject());
        }
        error = "no object at '" + head + "'";
        return std::nullopt;
    }
    std::string typeName = head;
    int nth = 1;
    if (auto hash = head.find('#'); hash != std::string::npos) {
        typeName = head.substr(0, hash);
        auto n = parseNumber(head.substr(hash + 1));
        if (!n || !wholeIn(*n, 1, INT32_MAX)) {
            error = "bad index in '" + head + "'";
            return std::nullopt;
        }
        nth = static_cast<int>(*n);
    }
    const TypeInfo* t = reflect::find(typeName);
    if (!t) {
        error = "unknown type '" + typeName + "'";
        return std::nullopt;
    }
    if (!t->isComponentType()) {
        error = "'" + typeName + "' is not a component type";
        return std::nullopt;
    }
    int seen = 0;
    for (Component* c : engine_.components()) {
        if (!c || c->pendingDestroy()) continue;
        if (t->fromObject(c) && ++seen == nth) return Value::object(c);
    }
    error = nth == 1 ? "no live " + typeName : fmt::format("no live {} number {}", typeName, nth);
    return std::nullopt;
}

bool ScriptRunner::splitExpression(const std::string& expr, Path& path, std::string& error) {
    std::string head;
    std::string tail;
    auto statics = expr.find("::");
    if (expr[0] != '@' && statics != std::string::npos) {
        std::string typeName = expr.substr(0, statics);
        path.staticType = reflect::find(typeName);
        if (!path.staticType) {
            error = "unknown type '" + typeName + "'";
            return false;
        }
        tail = expr.substr(statics + 2);
    } else {
        auto dot = expr.find('.');
        head = expr.substr(0, dot);
        if (dot != std::string::npos) tail = expr.substr(dot + 1);
        auto base = resolveTarget(head, error);
        if (!base) return false;
        path.base = *base;
    }
    std::stringstream ss(tail);
    std::string seg;
    while (std::getline(ss, seg, '.')) {
        if (seg.empty()) {
            error = "empty segment in '" + expr + "'";
            return false;
        }
        path.segments.push_back(seg);
    }
    return true;
}

namespace {
std::optional<Value> fieldValue(const FieldInfo& f, void* inst) {
    if (f.getter) return f.getter(inst);
    void* addr = f.address(inst);
    switch (f.type->kind) {
        case TypeKind::Record:
        case TypeKind::List:
        case TypeKind::EventList:
            return Value(RecordPtr{f.type, addr});
        default:
            return f.type->read ? std::optional<Value>(f.type->read(addr)) : std::nullopt;
    }
}

std::optional<Value> elementValue(const TypeInfo& t, void* addr) {
    switch (t.kind) {
        case TypeKind::Record:
        case TypeKind::List:
        case TypeKind::EventList:
            return Value(RecordPtr{&t, addr});
        default:
            return t.read ? std::optional<Value>(t.read(addr)) : std::nullopt;
    }
}
}  // namespace

std::optional<Value> ScriptRunner::step(const Value& v, const std::string& seg, std::string& error) {
    if (v.is<ObjectValue>()) {
        Object* o = v.toObject();
        if (!o) return Value();  // an empty reference reads none all the way down
        if (seg == "gameObject") {
            if (auto* c = dynamic_cast<Component*>(o)) return Value::object(&c->gameObject());
            return Value::object(o);
        }
        const TypeInfo* t = reflect::typeOf(*o);
        void* inst = t->fromObject(o);
        if (const FieldInfo* f = t->findField(seg, inst)) {
            auto r = fieldValue(*f, inst);
            if (!r) error = "field '" + seg + "' cannot be read";
            return r;
        }
        {
            void* dinst = t->fromObject(o);
            for (const TypeInfo* dt = t; dt; dt = dt->base) {
                if (dt->dynamicGet) {
                    if (auto v = dt->dynamicGet(dinst, seg)) return v;
                }
                if (dt->base) dinst = dt->toBase(dinst);
            }
        }
        if (const TypeInfo* ct = reflect::find(seg); ct && ct->isComponentType()) {
            GameObject* go = dynamic_cast<GameObject*>(o);
            if (!go) go = &static_cast<Component*>(o)->gameObject();
            return Value::object(go->GetComponent(*ct));
        }
        error = "no field '" + seg + "' on " + t->name + " '" + o->name() + "'";
        return std::nullopt;
    }
    if (v.is<RecordPtr>()) {
        const RecordPtr& r = v.get<RecordPtr>();
        if (!r.ptr) return Value();
        if (r.type->kind == TypeKind::List) {
            size_t n = r.type->listSize(r.ptr);
            if (seg == "count" || seg == "Count" || seg == "Length") return Value(static_cast<int64_t>(n));
            auto idx = parseNumber(seg);
            if (!idx || *idx < 0 || *idx != std::floor(*idx)) {
                error = "a list reads .count or .N, not ." + seg;
                return std::nullopt;
            }
            if (static_cast<size_t>(*idx) >= n) {
                error = fmt::format("index {} is out of range (count {})", seg, n);
                return std::nullopt;
            }
            void* e = r.type->listAt(r.ptr, static_cast<size_t>(*idx));
            if (!e) {
                error = "elements of this list cannot be read one by one";
                return std::nullopt;
            }
            return elementValue(*r.type->element, e);
        }
        if (r.type->kind == TypeKind::EventList) {
            if (seg == "count")
                return Value(static_cast<int64_t>(static_cast<EventList*>(r.ptr)->calls.size()));
            error = "an event list reads .count only";
            return std::nullopt;
        }
        void* inst = r.ptr;
        if (const FieldInfo* f = r.type->findField(seg, inst)) return fieldValue(*f, inst);
        error = "no field '" + seg + "' on " + r.type->name;
        return std::nullopt;
    }
    auto comp = [&](const float* data, int n, const char* names) -> std::optional<Value> {
        for (int i = 0; i < n; ++i)
            if (seg.size() == 1 && seg[0] == names[i]) return Value(static_cast<double>(data[i]));
        error = "no component '" + seg + "'";
        return std::nullopt;
    };
    if (v.is<Vector2>()) return comp(&v.get<Vector2>().x, 2, "xy");
    if (v.is<Vector3>()) return comp(&v.get<Vector3>().x, 3, "xyz");
    if (v.is<Vector4>()) return comp(&v.get<Vector4>().x, 4, "xyzw");
    if (v.is<Quaternion>()) return comp(&v.get<Quaternion>().x, 4, "xyzw");
    if (v.is<Color>()) return comp(&v.get<Color>().r, 4, "rgba");
    if (v.is<std::string>() && (seg == "Length" || seg == "length"))
        return Value(static_cast<int64_t>(v.get<std::string>().size()));
    if (v.isNone()) return Value();
    error = "cannot read ." + seg + " of " + v.toString();
    return std::nullopt;
}

std::optional<Value> ScriptRunner::evaluate(const std::string& expr, std::string& error) {
    Path path;
    if (expr.empty()) {
        error = "empty expression";
        return std::nullopt;
    }
    if (!splitExpression(expr, path, error)) return std::nullopt;
    Value cur = path.base;
    size_t i = 0;
    if (path.staticType) {
        if (path.segments.empty()) {
            error = "a static needs a name";
            return std::nullopt;
        }
        const FieldInfo* f = path.staticType->findStaticField(path.segments[0]);
        if (!f) {
            error = "no static '" + path.segments[0] + "' on " + path.staticType->name;
            return std::nullopt;
        }
        auto v = fieldValue(*f, nullptr);
        if (!v) {
            error = "static '" + path.segments[0] + "' cannot be read";
            return std::nullopt;
        }
        cur = *v;
        i = 1;
    }
    for (; i < path.segments.size(); ++i) {
        auto next = step(cur, path.segments[i], error);
        if (!next) return std::nullopt;
        cur = *next;
    }
    return cur;
}

std::optional<Value> ScriptRunner::parseArg(const std::string& raw, std::string& error) {
    std::string text = trim(raw);
    if (text.empty()) {
        error = "empty argument";
        return std::nullopt;
    }
    if (text.front() == '"') return Value(unquote(text));
    if (text == "true") return Value(true);
    if (text == "false") return Value(false);
    if (text == "none" || text == "null") return Value(ObjectValue{});
    if (auto n = parseNumber(text)) {
        if (text.find_first_of(".eE") == std::string::npos) return Value(static_cast<int64_t>(*n));
        return Value(*n);
    }
    if (text.front() == '(') {
        auto t = parseTuple(text);
        if (t && t->size() == 3) return Value(Vector3((*t)[0], (*t)[1], (*t)[2]));
        if (t && t->size() == 2) return Value(Vector2((*t)[0], (*t)[1]));
        if (t && t->size() == 4) return Value(Vector4((*t)[0], (*t)[1], (*t)[2], (*t)[3]));
    }
    if (isIdentifierStart(text.front())) {
        std::string e;
        if (auto v = evaluate(text, e)) return v;
        // Not a target: an enumerator name, coerced by the parameter type.
        if (text.front() != '@' && text.find_first_of(".:#") == std::string::npos) return Value(text);
        error = e;
        return std::nullopt;
    }
    error = "cannot read argument '" + text + "'";
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::doCall(const std::string& rest) {
    std::string expr = trim(rest);
    auto open = expr.find('(');
    if (open == std::string::npos || expr.back() != ')') return "usage: call TARGET.op(ARGS)";
    std::string callee = expr.substr(0, open);
    std::string argText = trim(expr.substr(open + 1, expr.size() - open - 2));
    std::optional<Value> arg;
    if (!argText.empty()) {
        std::string e;
        arg = parseArg(argText, e);
        if (!arg) return e;
    }
    std::string error;
    const OpInfo* op = nullptr;
    void* inst = nullptr;
    std::string opName;
    if (auto statics = callee.find("::"); callee[0] != '@' && statics != std::string::npos) {
        std::string typeName = callee.substr(0, statics);
        opName = callee.substr(statics + 2);
        const TypeInfo* t = reflect::find(typeName);
        if (!t) return "unknown type '" + typeName + "'";
        op = t->findStaticOp(opName, arg ? 1 : 0);
        if (!op) op = t->findStaticOp(opName);
        if (!op) return "no static op '" + opName + "' on " + typeName;
    } else {
        auto dot = callee.rfind('.');
        if (dot == std::string::npos) return "usage: call TARGET.op(ARGS)";
        opName = callee.substr(dot + 1);
        auto target = evaluate(callee.substr(0, dot), error);
        if (!target) return error;
        Object* o = target->toObject();
        if (!o) return "call target '" + callee.substr(0, dot) + "' is none";
        const TypeInfo* t = reflect::typeOf(*o);
        inst = t->fromObject(o);
        void* base = inst;
        op = arg ? t->findOp(opName, inst, *arg) : t->findOp(opName, inst, 0);
        if (!op) {
            inst = base;
            op = t->findOp(opName, inst);
        }
        if (!op) return "no op '" + opName + "' on " + t->name;
    }
    if (op->param && !arg) return "op '" + opName + "' needs an argument of type " + op->param->name;
    if (!op->param && arg) return "op '" + opName + "' takes no argument";
    auto r = op->invoke(inst, arg ? &*arg : nullptr);
    if (!r) return "argument " + argText + " does not fit op '" + opName + "' (" + op->param->name + ")";
    return std::nullopt;
}

namespace {
// Text → Value for a field of type t (scripts write values as they read them).
std::optional<Value> parseTyped(const TypeInfo& t, const std::string& text, ScriptRunner& runner,
                                std::string& error) {
    std::string s = unquote(text);
    switch (t.kind) {
        case TypeKind::Bool:
            if (s == "true") return Value(true);
            if (s == "false") return Value(false);
            break;
        case TypeKind::Int:
            if (auto n = parseNumber(s); n && *n == std::floor(*n)) return Value(static_cast<int64_t>(*n));
            break;
        case TypeKind::Float:
            if (auto n = parseNumber(s)) return Value(*n);
            break;
        case TypeKind::String:
            return Value(s);
        case TypeKind::Enum:
            if (auto e = t.enumValue(s)) return Value(EnumValue{&t, *e});
            break;
        case TypeKind::Vec2:
        case TypeKind::Vec3:
        case TypeKind::Vec4:
        case TypeKind::Quat:
        case TypeKind::Color: {
            auto tup = parseTuple(s);
            if (!tup) break;
            auto& v = *tup;
            if (t.kind == TypeKind::Vec2 && v.size() == 2) return Value(Vector2(v[0], v[1]));
            if (t.kind == TypeKind::Vec3 && v.size() == 3) return Value(Vector3(v[0], v[1], v[2]));
            if (t.kind == TypeKind::Vec4 && v.size() == 4) return Value(Vector4(v[0], v[1], v[2], v[3]));
            if (t.kind == TypeKind::Quat && v.size() == 3) return Value(Euler(v[0], v[1], v[2]));
            if (t.kind == TypeKind::Quat && v.size() == 4) return Value(Quaternion(v[3], v[0], v[1], v[2]));
            if (t.kind == TypeKind::Color && (v.size() == 3 || v.size() == 4))
                return Value(
                    Color{float(v[0]), float(v[1]), float(v[2]), v.size() == 4 ? float(v[3]) : 1.0f});
            break;
        }
        case TypeKind::Ref: {
            if (s == "none" || s == "null") return Value(ObjectValue{});
            return runner.evaluate(s, error);
        }
        default:
            error = "values of type " + t.name + " cannot be written";
            return std::nullopt;
    }
    error = "'" + s + "' is not a " + t.name;
    return std::nullopt;
}
}  // namespace

std::optional<std::string> ScriptRunner::doSet(const std::vector<std::string>& args,
                                               const std::string& rest) {
    if (args.size() < 2) return "usage: set TARGET.field VALUE";
    std::string expr = args[0];
    std::string valueText = trim(rest.substr(rest.find(expr) + expr.size()));
    auto dot = expr.rfind('.');
    auto statics = expr.find("::");
    std::string error;
    const FieldInfo* f = nullptr;
    void* inst = nullptr;
    std::string fieldName;
    if (expr[0] != '@' && statics != std::string::npos && (dot == std::string::npos || dot < statics)) {
        std::string typeName = expr.substr(0, statics);
        fieldName = expr.substr(statics + 2);
        const TypeInfo* t = reflect::find(typeName);
        if (!t) return "unknown type '" + typeName + "'";
        f = t->findStaticField(fieldName);
        if (!f) return "no static '" + fieldName + "' on " + typeName;
    } else {
        if (dot == std::string::npos) return "usage: set TARGET.field VALUE";
        fieldName = expr.substr(dot + 1);
        auto container = evaluate(expr.substr(0, dot), error);
        if (!container) return error;
        if (container->is<ObjectValue>()) {
            Object* o = container->toObject();
            if (!o) return "'" + expr.substr(0, dot) + "' is none";
            const TypeInfo* t = reflect::typeOf(*o);
            inst = t->fromObject(o);
            f = t->findField(fieldName, inst);
            if (!f) return "no field '" + fieldName + "' on " + t->name;
        } else if (container->is<RecordPtr>() && container->get<RecordPtr>().type->kind == TypeKind::Record) {
            auto r = container->get<RecordPtr>();
            inst = r.ptr;
            f = r.type->findField(fieldName, inst);
            if (!f) return "no field '" + fieldName + "' on " + r.type->name;
        } else {
            return "'" + expr.substr(0, dot) + "' has no settable fields";
        }
    }
    auto v = parseTyped(*f->type, valueText, *this, error);
    if (!v) return error;
    if (f->setter) {
        if (!f->setter(inst, *v)) return "value '" + valueText + "' does not fit '" + fieldName + "'";
        return std::nullopt;
    }
    if (!f->address) return "'" + fieldName + "' is read-only";
    void* addr = f->address(inst);
    if (!f->type->write || !f->type->write(addr, *v))
        return "value '" + valueText + "' does not fit '" + fieldName + "'";
    return std::nullopt;
}

bool ScriptRunner::matches(const Value& actual, const std::string& expectedRaw) {
    std::string expected = unquote(expectedRaw);
    std::optional<double> tol;
    std::string num = expected;
    if (!num.empty() && num[0] == '~') {
        num = num.substr(1);
        std::string pm = "\u00b1";
        auto p = num.find(pm);
        size_t plen = pm.size();
        if (p == std::string::npos) {
            p = num.find("+-");
            plen = 2;
        }
        if (p != std::string::npos) {
            auto t = parseNumber(trim(num.substr(p + plen)));
            if (!t) return false;
            tol = *t;
            num = trim(num.substr(0, p));
        }
    }
    if (actual.is<double>() || actual.is<int64_t>()) {
        auto e = parseNumber(num);
        if (!e) return false;
        double a = *actual.toFloat();
        if (actual.is<int64_t>() && expected[0] != '~')
            return std::fabs(a - *e) < 0.5 && *e == std::floor(*e);
        return std::fabs(a - *e) <= tol.value_or(defaultTolerance(*e));
    }
    auto tuple = [&](const float* data, int n) {
        auto t = parseTuple(num);
        if (!t || static_cast<int>(t->size()) != n) return false;
        for (int i = 0; i < n; ++i)
            if (std::fabs(data[i] - (*t)[i]) > tol.value_or(defaultTolerance((*t)[i]))) return false;
        return true;
    };
    if (actual.is<Vector2>()) return tuple(&actual.get<Vector2>().x, 2);
    if (actual.is<Vector3>()) return tuple(&actual.get<Vector3>().x, 3);
    if (actual.is<Vector4>()) return tuple(&actual.get<Vector4>().x, 4);
    if (actual.is<Quaternion>()) return tuple(&actual.get<Quaternion>().x, 4);
    if (actual.is<Color>()) return tuple(&actual.get<Color>().r, 4);
    if (actual.is<EnumValue>()) {
        const auto& ev = actual.get<EnumValue>();
        if (auto n = parseNumber(expected)) return *n == static_cast<double>(ev.value);
        return actual.toString() == expected;
    }
    return actual.toString() == expected;
}

std::optional<std::string> ScriptRunner::doExpect(const std::vector<std::string>& args,
                                                  const std::string& rest) {
    if (args.empty()) return "expect needs something to check";
    const std::string& what = args[0];
    auto restAfter = [&](size_t skipTokens) {
        std::string r = rest;
        for (size_t i = 0; i < skipTokens; ++i) {
            r = trim(r);
            size_t p = r.find(args[i]);
            r = r.substr(p + args[i].size());
        }
        return trim(r);
    };
    if (what == "prefs") {
        if (args.size() < 3) return "usage: expect prefs KEY VALUE";
        const std::string& key = args[1];
        std::string expected = restAfter(2);
        PrefsStore& p = engine_.prefs();
        Value actual;
        switch (p.kindOf(key)) {
            case PrefsStore::Kind::Int:
                actual = Value(p.getInt(key));
                break;
            case PrefsStore::Kind::Float:
                actual = Value(p.getFloat(key));
                break;
            case PrefsStore::Kind::Text:
                actual = Value(p.getString(key));
                break;
            case PrefsStore::Kind::None:
                actual = Value();
                break;
        }
        expectation(matches(actual, expected),
                    fmt::format("expected prefs {} = {}, got {}", key, expected, actual.toString()));
        return std::nullopt;
    }
    if (what == "active") {
        if (args.size() != 3) return "usage: expect active TARGET true|false";
        std::string e;
        auto v = evaluate(args[1], e);
        if (!v) return e;
        Object* o = v->toObject();
        bool active = false;
        if (auto* go = dynamic_cast<GameObject*>(o))
            active = go->activeInHierarchy();
        else if (auto* c = dynamic_cast<Component*>(o))
            active = c->gameObject().activeInHierarchy();
        bool want = args[2] == "true";
        expectation(active == want, fmt::format("expected {} active {}, got {}", args[1], args[2],
                                                active ? "true" : "false"));
        return std::nullopt;
    }
    if (what == "loaded") {
        if (args.size() != 3) return "usage: expect loaded SCENE true|false";
        bool loaded = engine_.scenes().byName(args[1]) != nullptr;
        bool want = args[2] == "true";
        expectation(loaded == want, fmt::format("expected scene {} loaded {}, got {}", args[1], args[2],
                                                loaded ? "true" : "false"));
        return std::nullopt;
    }
    if (what == "log" || what == "nolog") {
        std::string text = unquote(restAfter(1));
        bool found = engine_.capturedLog().contains(text);
        expectation(found == (what == "log"), what == "log"
                                                  ? "expected a log line containing \"" + text + "\""
                                                  : "expected no log line containing \"" + text + "\"");
        return std::nullopt;
    }
    if (what == "timescale") {
        if (args.size() != 2) return "usage: expect timescale V";
        Value actual(static_cast<double>(Time::timeScale()));
        expectation(matches(actual, args[1]),
                    fmt::format("expected timescale {}, got {}", args[1], actual.toString()));
        return std::nullopt;
    }
    if (what == "speed") {
        if (args.size() != 4) return "usage: expect speed TARGET SECONDS VALUE";
        std::string e;
        auto v = evaluate(args[1], e);
        if (!v) return e;
        Object* o = v->toObject();
        auto* obj = dynamic_cast<GameObject*>(o);
        if (!obj)
            if (auto* c = dynamic_cast<Component*>(o)) obj = &c->gameObject();
        if (!obj) return "expect speed: '" + args[1] + "' is none";
        auto seconds = parseNumber(args[2]);
        if (!seconds || *seconds <= 0) return "expect speed: SECONDS must be a positive number";
        Ref<GameObject> target(obj);
        const double end = engine_.time().unscaledTime + *seconds - 1e-9;
        const double start = engine_.time().time;
        Vector3 last = target->transform().position();
        double walked = 0.0;
        while (engine_.time().unscaledTime < end) {
            engine_.step();
            if (!target) return "expect speed: '" + args[1] + "' was destroyed while measured";
            Vector3 p = target->transform().position();
            walked += std::hypot(p.x - last.x, p.z - last.z);
            last = p;
        }
        double gameSeconds = engine_.time().time - start;
        if (gameSeconds <= 0.0) return "expect speed: no game time passed (time scale 0?)";
        Value speed(walked / gameSeconds);
        expectation(
            matches(speed, args[3]),
            fmt::format("expected the speed of {} over {} s = {}, got {:.4f} m/s ({:.3f} m in {:.3f} s)",
                        args[1], args[2], args[3], walked / gameSeconds, walked, gameSeconds));
        return std::nullopt;
    }
    if (what == "unchanged") {
        if (args.size() != 3) return "usage: expect unchanged TARGET.field SECONDS";
        auto seconds = parseNumber(args[2]);
        if (!seconds || *seconds <= 0) return "expect unchanged: SECONDS must be a positive number";
        std::string e;
        auto before = evaluate(args[1], e);
        if (!before) return e;
        const std::string was = before->toString();
        const double end = engine_.time().unscaledTime + *seconds - 1e-9;
        while (engine_.time().unscaledTime < end) engine_.step();
        auto after = evaluate(args[1], e);
        if (!after) return e;
        expectation(after->toString() == was, fmt::format("expected {} to stay {} for {} s, got {}", args[1],
                                                          was, args[2], after->toString()));
        return std::nullopt;
    }
    if (what == "url-opened") {
        std::string text = unquote(restAfter(1));
        bool found = false;
        for (auto& u : engine_.app().openedUrls()) found = found || u.find(text) != std::string::npos;
        expectation(found, "expected an opened URL containing \"" + text + "\"");
        return std::nullopt;
    }
    if (auto it = extensions().find("expect " + what); it != extensions().end()) {
        std::vector<std::string> sub(args.begin() + 1, args.end());
        return it->second.fn(*this, sub, restAfter(1));
    }
    // expect TARGET.path VALUE
    if (args.size() < 2) return "usage: expect TARGET.field VALUE";
    std::string expected = restAfter(1);
    std::string e;
    auto v = evaluate(what, e);
    if (!v) return e;
    expectation(matches(*v, expected),
                fmt::format("expected {} = {}, got {}", what, expected, v->toString()));
    return std::nullopt;
}

}  // namespace hp
