/*
 * Carries a population between an XML document and the CitizenFactory tables, in both directions.
 * On the way in, readFile() fetches the bytes, populationfile::read() turns them into a
 * populationDB, and loadData() creates marker objects and fills the tables, so popDBFile has to be
 * filled before loadData() runs. On the way out, fromFactory() gathers the tables into a
 * populationDB, write() renders it as text, and SaveItems() puts it on disk under the exception
 * guard of ShippingHandler. Names below the root are escaped on writing and unescaped on reading,
 * so the code can use plain names such as "Anchors:". A bad single value is logged and skipped,
 * while broken XML or an exceeded whole-file limit rejects the document.
 */
#include "population/world/PopulationFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "platform/anim/AnimationClip.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Visual.h"
#include "population/world/CitizenFactory.h"

using namespace hp;

namespace populationfile {

namespace {
// Accepts ASCII characters that may stand unescaped. Digits, '-' and '.' count only after the
// first position, so "2x" is written "_x0032_x". A ':' is not accepted, which is why the format's
// trailing colons turn into escapes.
bool nameChar(char c, bool first) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
    if (first) return false;
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}
// Takes both letter cases, although encodeName() writes upper case only; -1 marks a character that
// is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

// Works byte by byte, not by Unicode character, and passes the position on because the first
// character has the stricter rule.
std::string encodeName(const std::string& name) {
    std::string out;
    for (size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        if (nameChar(c, k == 0)) {
            out += c;
        } else {
            char buf[16];
            // The cast through unsigned char matters where char is signed: a byte such as 0xC3
            // would otherwise widen to a negative value and print as eight hex digits instead of
            // four.
            std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += buf;
        }
    }
    return out;
}

// Scans left to right and either consumes a whole seven-character escape or copies one character.
// In "Anchors_x003A_" the digits 003A give 58, which is ':'.
std::string decodeName(const std::string& name) {
    std::string out;
    for (size_t k = 0; k < name.size();) {
        // The length test comes before the look at k + 1 and k + 6, so a '_' near the end of the
        // name never causes a read past it.
        if (name[k] == '_' && k + 7 <= name.size() && name[k + 1] == 'x' && name[k + 6] == '_') {
            int v = 0;
            bool ok = true;
            for (size_t d = 2; d < 6; ++d) {
                int h = hexValue(name[k + d]);
                ok = ok && h >= 0;
                v = v * 16 + (h < 0 ? 0 : h);
            }
            // Only codes below 0x80 fit in a single UTF-8 byte, so others stay as written, as do
            // escapes with a non-hex digit. In those cases just the '_' is copied and scanning
            // resumes right behind it.
            if (ok && v < 0x80) {
                out += static_cast<char>(v);
                k += 7;
                continue;
            }
        }
        out += name[k++];
    }
    return out;
}

// Takes the shortest round-trip digits from to_chars in scientific form, then places the decimal
// point itself, because the file's notation differs from that of the library. NaN, infinities and
// zero leave early, so the code below sees a finite non-zero value.
std::string formatFloat(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    if (v == 0.0f) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    // Without a precision argument, to_chars yields the fewest digits that read back as the same
    // float, independent of the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci: [-]d[.ddd]e(+|-)XX
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    // Exponent notation covers values below 1e-4 and from 1e15 on: 1e-5 has exponent -5 and
    // becomes "1E-05", while 0.00012 has exponent -4 and stays in plain notation.
    if (exponent < -4 || exponent >= 15) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    } else if (exponent < 0) {
        // For 0.00012 the digits are "12" and the exponent is -4, so three zeros go in between and
        // give "0.00012".
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // An exponent of 3 means four digits before the point: 1234.5 has digits "12345" and
        // splits into "1234.5", while 1500 has digits "15" and is padded with two zeros.
        size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return negative ? "-" + out : out;
}

// Trims whitespace and matches the special words exactly before handing the rest to from_chars,
// which accepts neither leading whitespace nor a leading '+'.
std::optional<float> parseFloat(const std::string& raw) {
    std::string s = raw;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (s == "INF") return INFINITY;
    if (s == "-INF") return -INFINITY;
    if (s == "NaN") return NAN;
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    float v = 0.0f;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The end pointer has to reach the end of the string, so "1.5m" is refused rather than read as
    // 1.5. A number out of float range is refused through the error code.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

namespace {

// Follows the same steps as parseFloat(): "+12" gives 12, while "12.5", an empty string and a
// value too large for int give nullopt.
std::optional<int> parseInt(const std::string& raw) {
    std::string s = raw;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    int v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// ---- writing ----
pugi::xml_node child(pugi::xml_node parent, const char* name) {
    // Elements written through here get their names escaped, so callers pass the plain spelling
    // with its colon.
    return parent.append_child(encodeName(name).c_str());
}
void text(pugi::xml_node parent, const char* name, const std::string& value) {
    child(parent, name).text().set(value.c_str());
}
void vec(pugi::xml_node parent, const char* name, const Vector3& v) {
    pugi::xml_node n = child(parent, name);
    text(n, "x", formatFloat(v.x));
    text(n, "y", formatFloat(v.y));
    text(n, "z", formatFloat(v.z));
}

// ---- reading ----
std::string nameOf(pugi::xml_node n) {
    return decodeName(n.name());
}
// Compares decoded names, so callers search for "Anchors:" and match the element "Anchors_x003A_".
// Text, comments and unknown elements are passed over.
template <class Fn>
void forChildren(pugi::xml_node parent, const char* name, Fn&& fn) {
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && nameOf(n) == name) fn(n);
}
// Returns an empty node handle when nothing matches. Callers test it, or pass it to readFloat(),
// readVec() or readDistance(), which treat it as a value that is absent.
pugi::xml_node first(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && nameOf(n) == name) return n;
    return {};
}
// Leaves `out` untouched when the node is absent or its text does not parse, so the caller's
// initial value serves as the default.
void readFloat(pugi::xml_node n, float& out, const char* what) {
    if (!n) return;
    if (auto v = parseFloat(n.text().get()))
        out = *v;
    else
        log::Error("LoadXML: {} is not a number: \"{}\"", what, n.text().get());
}
void readInt(const char* text, int& out, const char* what, bool isCount) {
    auto v = parseInt(text);
    if (!v) {
        log::Error("LoadXML: {} is not an integer: \"{}\"", what, text);
        return;
    }
    // The range applies to counts only; other integers, such as the anchor radius, may be negative
    // or large.
    if (isCount && (*v < 0 || *v > kMaxCount)) {
        log::Error("LoadXML: {} {} is outside 0..{}; ignored", what, *v, kMaxCount);
        return;
    }
    out = *v;
}
// A position: false (logged) when a coordinate is not finite or beyond kMaxCoordinate, which the
// world cannot place (grid cells and navigation queries turn coordinates into integers).
bool readVec(pugi::xml_node n, Vector3& out, const char* what) {
    if (!n) return true;
    // Works on a copy that starts from the current value: a missing coordinate keeps its default,
    // and a refused position leaves `out` unchanged. An absent element counts as success.
    Vector3 v = out;
    readFloat(first(n, "x"), v.x, what);
    readFloat(first(n, "y"), v.y, what);
    readFloat(first(n, "z"), v.z, what);
    for (float c : {v.x, v.y, v.z}) {
        // The finite test is needed on its own because a NaN compares false with the limit and
        // would slip through the second condition. A coordinate of exactly kMaxCoordinate is
        // accepted.
        if (!std::isfinite(c) || std::fabs(c) > kMaxCoordinate) {
            log::Error("LoadXML: {} ({}, {}, {}) is not a finite position within {} m; refused", what, v.x,
                       v.y, v.z, kMaxCoordinate);
            return false;
        }
    }
    out = v;
    return true;
}
// A distance: non-finite values keep the default (logged).
void readDistance(pugi::xml_node n, float& out, const char* what) {
    // Reads into a copy first, because readFloat() stores INF and NaN as valid numbers and those
    // must not reach `out`.
    float v = out;
    readFloat(n, v, what);
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) {
        log::Error("LoadXML: {} {} is not a finite distance within {} m; ignored", what, v, kMaxCoordinate);
        return;
    }
    out = v;
}

// Depth of the element tree, walked without recursion; stops counting past `limit`.
bool deeperThan(const pugi::xml_node& root, int limit) {
    // Walks in document order using parent and sibling links. Text nodes take a level too: the
    // text of an anchor's x sits at depth 7, below populationDB, Population, ActorData, Position:,
    // Anchors: and x.
    int depth = 0;
    pugi::xml_node n = root.first_child();
    if (!n) return false;
    depth = 1;
    while (n) {
        if (depth > limit) return true;
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        // Climbs until an ancestor has a sibling left, lowering the depth by one per step.
        // Arriving back at the root means the whole tree was visited within the limit.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
            if (n == root) return false;
        }
        if (n) n = n.next_sibling();
    }
    return false;
}

}  // namespace

// Builds the tree in memory and then serializes it. The wrapper elements are created before their
// loops, so an empty list still leaves its wrapper in the file.
std::string write(const populationDB& db) {
    pugi::xml_document doc;
    // The declaration has to be the first node of the document, so it is appended before the root.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child("populationDB");
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    pugi::xml_node population = child(root, "Population");
    for (const ActorData& a : db.list) {
        pugi::xml_node actor = child(population, "ActorData");
        actor.append_attribute(encodeName("Quantos:").c_str()) = std::to_string(a.quantidade).c_str();
        actor.append_attribute(encodeName("AnchorRadius:").c_str()) = std::to_string(a.anchorRadius).c_str();
        actor.append_attribute(encodeName("AnchorHeight:").c_str()) = std::to_string(a.anchorHeight).c_str();
        pugi::xml_node citizens = child(actor, "Citizens");
        for (const auto& s : a.adults) text(citizens, "Adultos:", s);
        pugi::xml_node children = child(actor, "Children");
        for (const auto& s : a.children) text(children, "Criancas:", s);
        pugi::xml_node position = child(actor, "Position:");
        for (const auto& p : a.anchors) vec(position, "Anchors:", p);
        pugi::xml_node trabalhador = child(actor, "Trabalhador:");
        for (const TrabalhadorData& w : a.worker) {
            pugi::xml_node n = child(trabalhador, "Workers:");
            text(n, "tipo", std::to_string(w.tipo));
            text(n, "count", std::to_string(w.count));
            // An unset optional writes no element, and the reader then leaves it unset. An empty
            // string that is set does write one, which keeps the two cases distinct in the text.
            if (w.nome) text(n, "nome", *w.nome);
            vec(n, "posicao", w.posicao);
            text(n, "raioAtracao", formatFloat(w.raioAtracao));
            if (w.animacao) text(n, "animacao", *w.animacao);
            vec(n, "delivery", w.delivery);
            text(n, "freedom", formatFloat(w.freedom));
            if (w.animacao2) text(n, "animacao2", *w.animacao2);
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    return out.str();
}

// Checks syntax, depth and root element first and only then collects the entries, so failures up
// to that point leave `out` as the caller passed it. Running over the total limit empties it.
bool read(const std::string& bytes, populationDB& out, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result res =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) {
        error = std::string(res.description()) + " at byte " + std::to_string(res.offset);
        return false;
    }
    // The check runs on the parsed tree before any of its content is interpreted.
    if (deeperThan(doc, kMaxDepth)) {
        error = "elements nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    pugi::xml_node root = first(doc, "populationDB");
    if (!root) {
        error = "no populationDB element";
        return false;
    }
    out = populationDB{};
    // Everything the file asks the world to create, summed over all entries: citizens, workers, worker
    // definitions, anchors and model names. Reading stops at the first item past the limit.
    long long total = 0;
    bool over = false;
    // Charges n items to the budget and tells whether they still fit. Once the limit is passed
    // `over` stays set and later calls fail without adding, which turns the remaining callbacks
    // into no-ops.
    auto take = [&](long long n) {
        if (over) return false;
        total += n;
        over = total > kMaxTotal;
        return !over;
    };
    forChildren(root, "Population", [&](pugi::xml_node population) {
        forChildren(population, "ActorData", [&](pugi::xml_node actor) {
            ActorData a;
            for (pugi::xml_attribute attr : actor.attributes()) {
                std::string n = decodeName(attr.name());
                if (n == "Quantos:") readInt(attr.value(), a.quantidade, "Quantos:", true);
                if (n == "AnchorRadius:") readInt(attr.value(), a.anchorRadius, "AnchorRadius:", false);
                if (n == "AnchorHeight:") readInt(attr.value(), a.anchorHeight, "AnchorHeight:", false);
            }
            // Each entry costs one for itself plus its citizens, so 500 citizens with 3 anchors
            // and 2 adult names come to 1 + 500 + 3 + 2 = 506. The attributes must be read first,
            // since the citizen count comes from them.
            if (!take(1 + a.quantidade)) return;
            forChildren(actor, "Citizens", [&](pugi::xml_node c) {
                forChildren(c, "Adultos:", [&](pugi::xml_node n) {
                    if (take(1)) a.adults.emplace_back(n.text().get());
                });
            });
            forChildren(actor, "Children", [&](pugi::xml_node c) {
                forChildren(c, "Criancas:", [&](pugi::xml_node n) {
                    if (take(1)) a.children.emplace_back(n.text().get());
                });
            });
            forChildren(actor, "Position:", [&](pugi::xml_node c) {
                forChildren(c, "Anchors:", [&](pugi::xml_node n) {
                    Vector3 p(0.0f);
                    // The charge comes before the position check, so an anchor dropped for bad
                    // coordinates still counts towards the total.
                    if (take(1) && readVec(n, p, "anchor")) a.anchors.push_back(p);
                });
            });
            forChildren(actor, "Trabalhador:", [&](pugi::xml_node c) {
                forChildren(c, "Workers:", [&](pugi::xml_node n) {
                    // Skips parsing once the budget is spent, which also avoids logging errors for
                    // a document that is going to be rejected.
                    if (over) return;
                    TrabalhadorData w;
                    if (pugi::xml_node t = first(n, "tipo")) readInt(t.text().get(), w.tipo, "tipo", false);
                    if (pugi::xml_node t = first(n, "count")) readInt(t.text().get(), w.count, "count", true);
                    if (pugi::xml_node t = first(n, "nome")) w.nome = t.text().get();
                    bool placed = readVec(first(n, "posicao"), w.posicao, "posicao");
                    readDistance(first(n, "raioAtracao"), w.raioAtracao, "raioAtracao");
                    if (pugi::xml_node t = first(n, "animacao")) w.animacao = t.text().get();
                    // readVec() stands on the left of && so that the delivery place is read, and
                    // its error logged, even when the base position was already refused.
                    placed = readVec(first(n, "delivery"), w.delivery, "delivery") && placed;
                    readDistance(first(n, "freedom"), w.freedom, "freedom");
                    if (pugi::xml_node t = first(n, "animacao2")) w.animacao2 = t.text().get();
                    if (!placed) {
                        log::Error("LoadXML: worker definition {} refused: its places are not usable",
                                   a.worker.size());
                        return;
                    }
                    // Charged after the position check, so a refused definition costs nothing. A
                    // definition with count 10 costs 11.
                    if (take(1 + w.count)) a.worker.push_back(std::move(w));
                });
            });
            out.list.push_back(std::move(a));
        });
    });
    // The entries gathered before the limit was hit are thrown away, so a caller never receives
    // part of a population.
    if (over) {
        error = "it asks for more than " + std::to_string(kMaxTotal) +
                " citizens, workers, worker definitions, anchors and model names in all";
        out = populationDB{};
        return false;
    }
    return true;
}

}  // namespace populationfile

// ---------------------------------------------------------------------------------------------------
// XMLLoader

namespace {

// Models are found by resource name: the name itself as a path, else under "Hivewalk/Characters/".
GameObject* findModel(const std::string& name) {
    // An empty name stops here; otherwise the fallback would look up the bare folder path.
    if (name.empty()) return nullptr;
    ResourceCache& cache = Engine::current().resources();
    std::string err;
    if (GameObject* g = cache.loadTemplate(name, &err)) return g;
    return cache.loadTemplate("Hivewalk/Characters/" + name, &err);
}

// Loads a clip so that the LoadedClips() call in loadData() can list it. The path is resolved
// first, and a name that resolves to nothing is skipped without a message.
void preloadClip(const std::string& name) {
    std::string path = "Hivewalk/Animations/" + name;
    if (!Engine::current().resources().resolve(path, {".clip.json", ".json"}, true).empty())
        Resources::Load<AnimationClip>(path);
}

// Creates an object that exists for its transform: the cylinder gives it a shape, but the renderer
// starts disabled. The factory tables and worker definitions filled by loadData() refer to these
// objects.
GameObject& makeMarker(const std::string& name, const Vector3& position) {
    GameObject& marker = GameObject::Create(name);
    marker.transform().setPosition(position);
    MeshRenderer& r = marker.AddComponent<MeshRenderer>();
    r.shape = MeshShape::Cylinder;
    r.setEnabled(false);
    return marker;
}

}  // namespace

bool XMLLoader::LoadItems() {
    if (!readFile()) return false;
    loadData();
    return true;
}

std::string XMLLoader::filePathOverride;

bool XMLLoader::readFile() {
    // An override that cannot be opened is an error in its own right; there is no fallback to the
    // built-in resource.
    if (!filePathOverride.empty()) {
        // Binary mode keeps the bytes as stored, with no newline translation before the parser
        // sees them.
        std::ifstream in(filePathOverride, std::ios::binary);
        if (!in) {
            log::Error("LoadXML: the population file {} cannot be opened; the scene's settings are used",
                       filePathOverride);
            return false;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return readText(bytes.str());
    }
    const TextAsset* asset = Resources::LoadText("Hivewalk/population");
    if (!asset) {
        log::Error(
            "LoadXML: the population file \"Hivewalk/population\" is missing; the scene's settings are used");
        return false;
    }
    return readText(asset->text);
}

bool XMLLoader::readText(const std::string& bytes) {
    // Parses into a local object and moves it over only on success, so a failed read keeps the
    // previous popDBFile.
    populationDB db;
    std::string error;
    if (!populationfile::read(bytes, db, error)) {
        log::Error("LoadXML: the population file cannot be read ({}); the scene's settings are used", error);
        return false;
    }
    popDBFile = std::move(db);
    return true;
}

// Entries are applied in file order to the same tables. Citizen count, anchor radius and anchors
// are replaced by each entry, while model templates, key markers and worker definitions are
// appended, so a second call adds them again. The anchor height stays in popDBFile and is not
// transferred.
void XMLLoader::loadData() {
    for (const ActorData& a : popDBFile.list) {
        CitizenFactory::quantity_Production = a.quantidade;
        log::Info("LoadXML: quantity citizens " + std::to_string(a.quantidade));
        CitizenFactory::anchorRadius_Production = static_cast<float>(a.anchorRadius);
        log::Info("LoadXML: anchorRadius " + std::to_string(a.anchorRadius));
        CitizenFactory::anchors_Production.clear();
        for (size_t k = 0; k < a.anchors.size(); ++k)
            CitizenFactory::anchors_Production.push_back(
                &makeMarker("WalkerAnchor" + std::to_string(k), a.anchors[k]));
        log::Info("LoadXML:Carregou anchors " + std::to_string(a.anchors.size()));
        for (const auto& name : a.adults) {
            if (GameObject* g = findModel(name))
                CitizenFactory::listaTemplates_Adults_Production.push_back(g);
            else
                log::Error("Nao consegui encontrar a resource (GameObject) espcificada:" + name);
        }
        for (const auto& name : a.children) {
            if (GameObject* g = findModel(name))
                CitizenFactory::listaTemplates_Children_Production.push_back(g);
            else
                log::Error("Nao consegui encontrar a resource (GameObject) espcificada:" + name);
        }
        log::Info("LoadXML:Carregou templates Adult Citizens " +
                  std::to_string(CitizenFactory::listaTemplates_Adults_Production.size()));
        log::Info("LoadXML:Carregou templates Children " +
                  std::to_string(CitizenFactory::listaTemplates_Children_Production.size()));
        // Clip assets named by the file count as loaded clips (looked up under "Hivewalk/Animations/").
        for (const TrabalhadorData& w : a.worker) {
            for (const auto* name : {&w.animacao, &w.animacao2})
                if (*name && !(*name)->empty()) preloadClip(**name);
        }
        // Taken after the preloading loop, because the list must already contain the clips that
        // this entry names.
        std::vector<AnimationClip> clips = AnimationClip::LoadedClips();
        for (size_t k = 0; k < a.worker.size(); ++k) {
            const TrabalhadorData& w = a.worker[k];
            ClassWorkerProducao def;
            // Just the value 1 selects Two_States; other numbers, including negative ones, fall
            // back to One_State.
            def.tipo =
                w.tipo == 1 ? Profession::ProfessionType::Two_States : Profession::ProfessionType::One_State;
            def.count = w.count;
            if (w.nome) def.boneco = findModel(*w.nome);
            GameObject& base = makeMarker("KeyAnchor" + std::to_string(k), w.posicao);
            CitizenFactory::keys_Production.push_back(&base);
            // The loop does not stop at a match, so among loaded clips sharing a name the last one
            // is used. A name without a match leaves the definition's clip at its default.
            for (const AnimationClip& c : clips) {
                if (w.animacao && c.name == *w.animacao)
                    def.animacaoInicial = c;
                else if (w.animacao2 && c.name == *w.animacao2)
                    def.animacao2 = c;
            }
            // Each worker adds two markers to keys_Production, base first and delivery second.
            // Both carry the same name, so order tells them apart, not the name.
            GameObject& delivery = makeMarker("KeyAnchor" + std::to_string(k), w.delivery);
            CitizenFactory::keys_Production.push_back(&delivery);
            // The definition stores pointers to the markers' transforms, not copies of the
            // positions, so the markers have to outlive the definition.
            def.posicaoInicial = &base.transform();
            def.posicaoDelivery = &delivery.transform();
            def.raioAtracao = w.raioAtracao;
            def.freedom = w.freedom;
            CitizenFactory::listaDefinicaoWorkers.push_back(def);
        }
        log::Info("LoadXML:Carregou workers ");
    }
}

// ---------------------------------------------------------------------------------------------------
// XMLSaver

std::string XMLSaver::outputPath;

std::string XMLSaver::filePath() {
    if (!outputPath.empty()) return outputPath;
    return (std::filesystem::path(Application::dataPath()) / "Resources/Hivewalk/population.xml").string();
}

// Puts all tables into a single ActorData, even if they were filled from several entries. Empty
// slots are logged and left out, so later items move up in the saved list.
populationDB XMLSaver::fromFactory() {
    populationDB db;
    ActorData a;
    a.quantidade = CitizenFactory::quantity_Production;
    for (const auto& t : CitizenFactory::listaTemplates_Adults_Production) {
        if (t)
            a.adults.push_back(t->name());
        else
            log::Error("There is no associated 3d model (citizen)!");
    }
    for (const auto& t : CitizenFactory::listaTemplates_Children_Production) {
        if (t)
            a.children.push_back(t->name());
        else
            log::Error("There is no associated 3d model (children)!");
    }
    for (const auto& anchor : CitizenFactory::anchors_Production) {
        if (anchor)
            a.anchors.push_back(anchor->transform().position());
        else
            log::Error("There is no anchors (anchor)!");
    }
    // The file stores radius and height as integers, so the fraction is cut off: 2.9 is saved as
    // 2.
    a.anchorRadius = static_cast<int>(CitizenFactory::anchorRadius_Production);
    a.anchorHeight = static_cast<int>(CitizenFactory::anchorHeight_Production);
    for (const ClassWorkerProducao& def : CitizenFactory::listaDefinicaoWorkers) {
        TrabalhadorData w;
        // Writes the enumerator's numeric value, which ties the order of ProfessionType to the
        // file format: loadData() reads 1 as Two_States.
        w.tipo = static_cast<int>(def.tipo);
        w.count = def.count;
        if (def.boneco) w.nome = def.boneco->name();
        // A definition without a base transform is still saved, with the origin as its place; the
        // delivery place below is treated alike.
        w.posicao = def.posicaoInicial ? def.posicaoInicial->position() : Vector3(0.0f);
        w.raioAtracao = def.raioAtracao;
        if (def.animacaoInicial.isValid()) w.animacao = def.animacaoInicial.name;
        w.delivery = def.posicaoDelivery ? def.posicaoDelivery->position() : Vector3(0.0f);
        w.freedom = def.freedom;
        if (def.animacao2.isValid()) w.animacao2 = def.animacao2.name;
        a.worker.push_back(std::move(w));
    }
    db.list.push_back(std::move(a));
    return db;
}

// Returns false quietly when the scene has no matching object, but throws when the folder or the
// file cannot be written. saveDataToXML() turns those exceptions into log entries.
bool XMLSaver::SaveItems() {
    if (!GameObject::Find("Hivewalk") && !GameObject::Find("Hive Walk") && !GameObject::Find("Hive-Walk"))
        return false;
    popDBFile = fromFactory();
    std::filesystem::path path = filePath();
    std::filesystem::create_directories(path.parent_path());
    // Truncation empties an existing file as soon as it opens, so a failure later on does not
    // leave the old content in place. Binary mode keeps '\n' line ends on platforms that would
    // translate them.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot open " + path.string() + " for writing");
    file << populationfile::write(popDBFile);
    // Closing flushes the buffered text, so the stream is tested afterwards; a full disk may show
    // up only at this point.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
    return true;
}

// Both hooks discard the result, so a failed save does not stop the caller and shows up only in
// the log.
void ShippingHandler::PrepareShipping() {
    saveDataToXML();
}
void ShippingHandler::OnPrepareShipping() {
    saveDataToXML();
}

bool ShippingHandler::saveDataToXML() {
    // Catches everything, including exceptions not derived from std::exception, so nothing thrown
    // while saving reaches the code that called the hooks.
    try {
        XMLSaver saver;
        return saver.SaveItems();
    } catch (const std::exception& e) {
        log::Error("ShippingHandler: saving the population file failed: {}", e.what());
    } catch (...) {
        log::Error("ShippingHandler: saving the population file failed");
    }
    return false;
}

// The optional strings are exposed through getters that return a copy, with an empty string for an
// unset value. Readers of these properties therefore cannot tell unset from empty, unlike the XML,
// which omits the element.
HP_REFLECT(TrabalhadorData)
    .field("tipo", &TrabalhadorData::tipo)
    .field("count", &TrabalhadorData::count)
    .property("nome", [](TrabalhadorData& w) { return w.nome.value_or(""); })
    .field("posicao", &TrabalhadorData::posicao)
    .field("raioAtracao", &TrabalhadorData::raioAtracao)
    .property("animacao", [](TrabalhadorData& w) { return w.animacao.value_or(""); })
    .field("delivery", &TrabalhadorData::delivery)
    .field("freedom", &TrabalhadorData::freedom)
    .property("animacao2", [](TrabalhadorData& w) { return w.animacao2.value_or(""); });
HP_REFLECT(ActorData)
    .field("quantidade", &ActorData::quantidade)
    .field("adults", &ActorData::adults)
    .field("children", &ActorData::children)
    .field("anchors", &ActorData::anchors)
    .field("anchorRadius", &ActorData::anchorRadius)
    .field("anchorHeight", &ActorData::anchorHeight)
    .field("worker", &ActorData::worker);
HP_REFLECT(populationDB).field("list", &populationDB::list);
HP_REFLECT(XMLManager);
HP_REFLECT(ShippingHandler)
    .staticOp("PrepareShipping", &ShippingHandler::PrepareShipping)
    .staticOp("OnPrepareShipping", &ShippingHandler::OnPrepareShipping);
