#pragma once
// The population file: an XML description of a population (citizen count, adult and child model
// names, anchors, placement radius, worker definitions), written from the factory tables by the
// editor-side shipping step and read back when the world starts.
//
// Layout (names as the format spells them; a trailing ':' is written "_x003A_"):
//   populationDB (xmlns:xsi, xmlns:xsd)
//     Population
//       ActorData  Quantos: AnchorRadius: AnchorHeight:      (0..n)
//         Citizens   Adultos: (0..n, text)
//         Children   Criancas: (0..n, text)
//         Position:  Anchors: (0..n, x y z)
//         Trabalhador:  Workers: (0..n: tipo count nome posicao raioAtracao animacao delivery freedom
//         animacao2)
// Encoding: UTF-8 with a byte-order mark, declaration version "1.0" encoding "utf-8", two spaces per
// level, '\n' line ends; integers in decimal; floats in the shortest form that reads back the same,
// '.' as the point, "E-05"-style exponents up to 1e-5 and from 1e15 on, "INF", "-INF", "NaN"; a string
// that is none is left out; an empty list is its empty wrapper ("<Children />").
// Reading accepts children in any order, ignores what the format does not define and keeps defaults
// for what is missing. Values that do not parse keep their defaults (logged); counts outside
// [0, kMaxCount] are refused (logged) so a hostile file cannot make the world create agents without end.
// Limits on the whole file (a file past them is not read, with the reason):
//   kMaxTotal    citizens + workers + worker definitions + anchors + model names + entries, summed
//                over every ActorData;
//   kMaxDepth    element nesting.
// Positions (anchors, worker bases and deliveries) must be finite and within kMaxCoordinate metres of
// the origin: an anchor that is not is dropped, a worker definition that is not is dropped, both logged.
// Distances (raioAtracao, freedom) that are not finite keep their defaults (logged).

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

/// One worker definition of the file.
struct TrabalhadorData {
    int tipo = 0;                          ///< 0 One_State, 1 Two_States
    int count = 0;                         ///< number of workers
    std::optional<std::string> nome;       ///< resource name of the model
    hp::Vector3 posicao{0.0f};             ///< base position
    float raioAtracao = 0.0f;              ///< metres from the base
    std::optional<std::string> animacao;   ///< production clip name
    hp::Vector3 delivery{0.0f};            ///< delivery position
    float freedom = 0.0f;                  ///< metres around the delivery place
    std::optional<std::string> animacao2;  ///< transaction clip name
};

/// One population entry.
struct ActorData {
    int quantidade = 0;                   ///< "Quantos:": citizens
    std::vector<std::string> adults;      ///< "Citizens"/"Adultos:"
    std::vector<std::string> children;    ///< "Children"/"Criancas:"
    std::vector<hp::Vector3> anchors;     ///< "Position:"/"Anchors:"
    int anchorRadius = 0;                 ///< "AnchorRadius:"
    int anchorHeight = 0;                 ///< "AnchorHeight:" (written, not read)
    std::vector<TrabalhadorData> worker;  ///< "Trabalhador:"/"Workers:"
};

/// The document root.
struct populationDB {
    std::vector<ActorData> list;
};

namespace populationfile {
/// Largest citizen or worker count the reader accepts.
inline constexpr int kMaxCount = 100000;
/// Largest sum of everything one file asks the world to create (see the header comment).
inline constexpr long long kMaxTotal = 100000;
/// Deepest element nesting the reader accepts (the format itself nests six levels).
inline constexpr int kMaxDepth = 32;
/// Largest absolute coordinate of a position, in metres.
inline constexpr float kMaxCoordinate = 1.0e6f;
/// The text of a document, byte for byte (BOM included).
std::string write(const populationDB& db);
/// Parses a document; false with `error` set when it is not XML or has no populationDB root.
bool read(const std::string& bytes, populationDB& out, std::string& error);
/// "Anchors:" → "Anchors_x003A_": every character that cannot stand in an XML name is written
/// "_xHHHH_" (four upper-case hex digits).
std::string encodeName(const std::string& name);
/// The inverse of encodeName ("_x003A_" → ":"); malformed escapes stay as they are.
std::string decodeName(const std::string& name);
/// A float in the file's form (shortest round trip, "1E-05", "INF", "-INF", "NaN").
std::string formatFloat(float v);
/// Parses the file's float form; nullopt when it is not a number.
std::optional<float> parseFloat(const std::string& s);
}  // namespace populationfile

class XMLManager {};

/// Reads the text resource "Hivewalk/population" into the factory tables.
class XMLLoader : public XMLManager {
public:
    populationDB popDBFile;
    /// When set, readFile() reads this file from disk instead of the resource (the sandbox's
    /// --population).
    static std::string filePathOverride;

    /// readFile() then, when it succeeded, loadData(). A missing or broken file is logged and leaves
    /// the tables as they are.
    bool LoadItems();
    /// Loads and parses the resource; false (logged) when it is missing or does not parse.
    bool readFile();
    /// Parses `bytes` (for tests and tools); false (logged) when it does not parse.
    bool readText(const std::string& bytes);
    /// Transfers popDBFile into the factory tables.
    void loadData();
};

/// Writes the factory tables to the population file.
class XMLSaver {
public:
    populationDB popDBFile;

    /// Looks for the "Hivewalk", "Hive Walk" or "Hive-Walk" object; without one nothing is written.
    /// Returns true when a file was written.
    bool SaveItems();
    /// Where SaveItems writes: `outputPath` when set, else <data folder>/Resources/Hivewalk/population.xml.
    static std::string outputPath;
    static std::string filePath();
    /// The document the factory tables describe (errors logged for empty slots).
    static populationDB fromFactory();
};

/// The editor's hooks before shipping a build.
class ShippingHandler {
public:
    static void PrepareShipping();
    static void OnPrepareShipping();
    /// Creates an XMLSaver and saves; any failure is caught and logged. True when a file was written.
    static bool saveDataToXML();
};
